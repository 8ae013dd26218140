#pragma once
#include <csignal>
#include <string>
#include <vector>

// The one file that talks to MPI: the processes of an mpirun job as numbered islands that send
// each other texts. Every wait polls, so that an island that is gone is named instead of
// waited for: once giveUp is raised (mpirun tearing the job down), a wait ends and
// failedIsland() names an island of this machine whose process has ended (failureSeen) or, when
// none has, the first island whose message is still missing.
class MpiLink {
public:
    MpiLink(int& argc, char**& argv);
    // Closes MPI with every island, unless abandon() was called.
    ~MpiLink();
    MpiLink(const MpiLink&) = delete;
    MpiLink& operator=(const MpiLink&) = delete;

    int island() const { return _island; }
    int islands() const { return _islands; }
    // Sends out to island `to` and receives the text of island `from`.
    bool exchange(int to, const std::string& out, int from, std::string& in);
    // One number from every island, in island order, on every island.
    bool allValues(long mine, std::vector<long>& all);
    // Island 0 receives the text of every island (its own included) in island order; the others
    // send theirs to island 0 and wait for every island too, so that none goes on without
    // knowing that all are still there.
    bool gather(const std::string& mine, std::vector<std::string>& all);
    int failedIsland() const { return _failed; }
    bool failureSeen() const { return _failureSeen; }
    // Ends without the closing handshake, which would wait for an island that is gone.
    void abandon() { _abandoned = true; }

    static volatile sig_atomic_t giveUp;

private:
    // Sends every text of `out` to its island and receives one text from each island of `from`.
    bool _transfer(const std::vector<std::pair<int, const std::string*>>& out, const std::vector<int>& from,
                   std::vector<std::string>& in, int tag);

    int _island = 0;
    int _islands = 1;
    int _failed = -1;
    bool _failureSeen = false;
    // Every island's process and machine, to tell an island that is gone from one that is busy.
    std::vector<long> _pids;
    std::vector<std::string> _hosts;
    // Sets _failed after a wait was given up; missing is the first island not heard from.
    void _nameFailure(int missing);
    bool _abandoned = false;
};
