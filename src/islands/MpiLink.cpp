/*
 * Moves texts between the processes of one MPI job. The constructor shares host names and process
 * ids; exchange, allValues and gather then build a list of sends and a list of senders and hand
 * both to _transfer, the polling loop. A false result leaves the island to blame in _failed, set
 * after an MPI error or by _nameFailure. The islands must take these steps in the same order,
 * since a text is matched by sender and tag alone.
 */
#include "islands/MpiLink.h"

#include <mpi.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <sys/types.h>
#include <unistd.h>

// A signal handler may write this type while the polling loop reads it. Nothing here lowers it
// again.
volatile sig_atomic_t MpiLink::giveUp = 0;

namespace {

enum Tag { TAG_EXCHANGE = 1, TAG_VALUES = 2, TAG_GATHER = 3 };

} // namespace

MpiLink::MpiLink(int& argc, char**& argv)
{
    // Only the main thread calls MPI; the workers never do.
    int provided = 0;
    MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
    // Errors come back as return values, so that a broken link ends a wait with a message.
    MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN);
    MPI_Comm_rank(MPI_COMM_WORLD, &_island);
    MPI_Comm_size(MPI_COMM_WORLD, &_islands);
    const int HOST = 256;
    std::vector<char> hosts(size_t(_islands) * HOST, 0);
    // The zeroed buffer and the length HOST - 1 keep a final zero byte even for a cut name, so
    // each slot reads as a C string; island 2's starts at byte 512.
    char host[HOST] = {};
    gethostname(host, HOST - 1);
    MPI_Allgather(host, HOST, MPI_CHAR, hosts.data(), HOST, MPI_CHAR, MPI_COMM_WORLD);
    long pid = long(getpid());
    _pids.assign(size_t(_islands), 0);
    MPI_Allgather(&pid, 1, MPI_LONG, _pids.data(), 1, MPI_LONG, MPI_COMM_WORLD);
    for (int k = 0; k < _islands; ++k)
        _hosts.emplace_back(hosts.data() + size_t(k) * HOST);
}

void MpiLink::_nameFailure(int missing)
{
    for (int k = 0; k < _islands; ++k) {
        // A process id means something only on its own machine, hence the host test first. Signal
        // 0 delivers nothing and only asks whether the process exists; ESRCH says it does not.
        if (k != _island && _hosts[size_t(k)] == _hosts[size_t(_island)] && kill(pid_t(_pids[size_t(k)]), 0) != 0 &&
            errno == ESRCH) {
            _failed = k;
            _failureSeen = true;
            return;
        }
    }
    _failed = missing;
}

MpiLink::~MpiLink()
{
    if (!_abandoned)
        MPI_Finalize();
}

bool MpiLink::_transfer(const std::vector<std::pair<int, const std::string*>>& out, const std::vector<int>& from,
                        std::vector<std::string>& in, int tag)
{
    // Sends start without blocking, so islands that all send first do not wait on each other. MPI
    // reads the texts in place: they must stay unchanged until MPI_Testall reports the sends done.
    std::vector<MPI_Request> sends(out.size());
    for (size_t k = 0; k < out.size(); ++k) {
        const std::string& text = *out[k].second;
        if (MPI_Isend(text.data(), int(text.size()), MPI_CHAR, out[k].first, tag, MPI_COMM_WORLD, &sends[k]) !=
            MPI_SUCCESS) {
            _failed = out[k].first;
            return false;
        }
    }
    in.assign(from.size(), std::string());
    std::vector<char> arrived(from.size(), 0);
    size_t missing = from.size();
    for (;;) {
        for (size_t k = 0; k < from.size(); ++k) {
            if (arrived[k])
                continue;
            int flag = 0;
            MPI_Status status;
            if (MPI_Iprobe(from[k], tag, MPI_COMM_WORLD, &flag, &status) != MPI_SUCCESS) {
                _failed = from[k];
                return false;
            }
            if (!flag)
                continue;
            int count = 0;
            MPI_Get_count(&status, MPI_CHAR, &count);
            in[k].resize(size_t(count));
            if (MPI_Recv(&in[k][0], count, MPI_CHAR, from[k], tag, MPI_COMM_WORLD, MPI_STATUS_IGNORE) !=
                MPI_SUCCESS) {
                _failed = from[k];
                return false;
            }
            arrived[k] = 1;
            --missing;
        }
        int sent = 1;
        if (!sends.empty() && MPI_Testall(int(sends.size()), sends.data(), &sent, MPI_STATUSES_IGNORE) != MPI_SUCCESS)
            sent = 0;
        // Tested before giveUp, so a transfer completed in this pass still succeeds.
        if (missing == 0 && sent)
            return true;
        if (giveUp) {
            int first = out.empty() ? _island : out[0].first;
            // Walking backwards leaves the earliest missing sender: with from {0, 1, 3} and only 0
            // arrived, first becomes 3, then 1.
            for (size_t k = from.size(); k-- > 0;)
                if (!arrived[k])
                    first = from[k];
            _nameFailure(first);
            return false;
        }
        usleep(200);
    }
}

bool MpiLink::exchange(int to, const std::string& out, int from, std::string& in)
{
    std::vector<std::string> got;
    if (!_transfer({{to, &out}}, {from}, got, TAG_EXCHANGE))
        return false;
    in.swap(got[0]);
    return true;
}

bool MpiLink::allValues(long mine, std::vector<long>& all)
{
    const std::string text = std::to_string(mine);
    std::vector<std::pair<int, const std::string*>> out;
    std::vector<int> from;
    for (int k = 0; k < _islands; ++k) {
        if (k == _island)
            continue;
        out.push_back({k, &text});
        from.push_back(k);
    }
    std::vector<std::string> got;
    if (!_transfer(out, from, got, TAG_VALUES))
        return false;
    // The own value fills every place, then the others overwrite theirs. With one island both
    // lists are empty and all holds just mine.
    all.assign(size_t(_islands), mine);
    for (size_t k = 0; k < from.size(); ++k)
        all[size_t(from[k])] = std::strtol(got[k].c_str(), nullptr, 10);
    return true;
}

bool MpiLink::gather(const std::string& mine, std::vector<std::string>& all)
{
    // Every island also hears from every other: one that is lost after its last message of the
    // rounds is then named by all, not by island 0 alone.
    const std::string none;
    std::vector<std::pair<int, const std::string*>> out;
    std::vector<int> from;
    for (int k = 0; k < _islands; ++k) {
        if (k == _island)
            continue;
        out.push_back({k, k == 0 ? &mine : &none});
        from.push_back(k);
    }
    std::vector<std::string> got;
    if (!_transfer(out, from, got, TAG_GATHER))
        return false;
    all.clear();
    // from ascends without island 0, so got[0] is island 1's text and mine goes in front. On other
    // islands all ends empty.
    if (_island == 0) {
        all.push_back(mine);
        all.insert(all.end(), got.begin(), got.end());
    }
    return true;
}
