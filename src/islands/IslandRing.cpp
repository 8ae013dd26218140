/*
 * Lets several processes search as a ring by hooking into the stages of a program run. Each island
 * first derives its own seed and file names from its number, then all of them confirm that
 * everyone started. During the run agents travel round the ring as text lines and the islands vote
 * after each round on stopping; at the end island 0 collects the best agents. The exchanges need
 * all islands to take part in the same order, so a failed start or a wish to stop is sent round
 * before it is acted on. Once an island is lost, _failed keeps the others from starting further
 * exchanges.
 */
#include "islands/IslandRing.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "config/StateWriter.h"
#include "control/ProgramState.h"
#include "evolution/Evolution.h"
#include "islands/MpiLink.h"
#include "model/AgentMgr.h"
#include "model/MatchingAgent.h"
#include "threads/MTRand.h"
#include "util/Console.h"
#include "util/HelpLine.h"
#include "util/tools.h"

namespace {

// Collects state-command lines as text.
class LineCollector : public StateWriter {
public:
    // Writes one command per line, the form that _addAgents splits again on the receiving island.
    void AddCmd(const std::string& name, const std::string& args, bool) override
    {
        text += name + " " + args + "\n";
    }
    std::string text;
};

// A signal handler may interrupt code that holds a stdio lock, so buffered output could deadlock
// there; write is allowed. Its result is stored and cast away only to quiet the compiler.
void writeSignalSafe(const char* text)
{
    const ssize_t ignored = write(STDOUT_FILENO, text, strlen(text));
    (void)ignored;
}

// mpirun answers an interrupt by sending every island SIGCONT at once and SIGTERM (then SIGKILL)
// after its kill timeout; both only ask for the stop after the round, the save included.
void onStopSignal(int signal)
{
    // SIGTERM is the later and more urgent of the two signals, so it alone also sets the link's
    // flag.
    if (signal == SIGTERM)
        MpiLink::giveUp = 1;
    // One interrupt can bring both signals; the test keeps the message to one.
    if (!ProgramState::_mustQuit) {
        ProgramState::_mustQuit = 1;
        writeSignalSafe("Caught exit signal... going to save state.\n");
    }
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

bool IslandRing::takeOptions(int argc, char** argv, std::vector<char*>& rest)
{
    // Copies the pointers only: argv stays unchanged, and its strings must outlive rest.
    rest.assign(argv, argv + argc);
    for (size_t i = 1; i < rest.size(); ++i) {
        const char* name = rest[i];
        while (*name == '-')
            ++name;
        // One dash or several are accepted, but a bare word "migrate" is left alone, as it may be
        // the value of another option.
        if (rest[i][0] != '-' || std::strcmp(name, "migrate") != 0)
            continue;
        if (i + 2 >= rest.size() || !parseUnsigned(rest[i + 1], _every) || !parseUnsigned(rest[i + 2], _count) ||
            _every == 0 || _count == 0) {
            Console::Error(
                "Error: option 'migrate' takes the rounds between migrations and the agents sent, both "
                "above 0 (--migrate R M)\n");
            return false;
        }
        rest.erase(rest.begin() + long(i), rest.begin() + long(i) + 3);
        // The next argument has moved into this place and must be looked at too. If the option is
        // repeated, its last pair of numbers counts.
        --i;
    }
    return true;
}

std::string IslandRing::optionHelp() const
{
    return helpLine("migrate", "<R> <M>", "Every R rounds, sends M agents to the next island of the ring.");
}

std::string IslandRing::islandFileName(const std::string& name, int island)
{
    const std::string ending = ".state";
    const std::string number = "." + std::to_string(island);
    // The strict comparison leaves a stem before the number: a name that is just ".state" becomes
    // ".state.3", not ".3.state".
    if (name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
        return name.substr(0, name.size() - ending.size()) + number + ending;
    return name + number;
}

// Seed 42 on island 3 gives (41 + 3) % 4294967295 + 1 = 45. Seed 4294967295 on island 1 gives
// 4294967295 % 4294967295 + 1 = 1. The sum is formed in 64 bits so that it cannot wrap before the
// modulo.
unsigned IslandRing::islandSeed(unsigned seed, int island)
{
    if (seed == 0)
        return 0;
    // Counted on through the seeds 1 to 2^32 - 1: past the largest comes 1, never 0 (the clock).
    return unsigned((uint64_t(seed) - 1 + uint64_t(island)) % 0xFFFFFFFFull + 1);
}

void IslandRing::beforeCommandLine(ProgramState& state)
{
    // Every island takes the same command line: island 0 says what it overrides.
    state._settingSources.forIsland(_link.island() == 0);
}

bool IslandRing::afterCommandLine(ProgramState& state)
{
    UserSettings& s = state._userSettings;
    const int island = _link.island();
    if (s.saveFile.empty()) {
        Console::Error("Error: korvel-mpi needs --save or --resume: the islands' state files are named after it\n");
        return false;
    }
    s.randomSeed = islandSeed(s.randomSeed, island);
    // A seed given with -c is applied after the state file is loaded: each island derives its own
    // from it as well, or a resumed ring would search with one seed on every island.
    for (std::string& text : state._cmdlineSettings) {
        std::string key, value;
        splitString(text, key, value);
        unsigned seed = 0;
        // On island 3 "randomSeed 42" becomes "randomSeed 45"; a value that does not parse stays
        // as typed.
        if (key == "randomSeed" && parseUnsigned(value.c_str(), seed))
            text = key + " " + std::to_string(islandSeed(seed, island));
    }
    // Islands started in the same second with the same processor time would otherwise seed
    // their workers alike.
    MTRand::differ += uint32_t(getpid());
    if (!s.resumeFile.empty())
        s.resumeFile = islandFileName(s.resumeFile, island);
    if (!s.logFile.empty())
        s.logFile = islandFileName(s.logFile, island);
    // The setting saveFile keeps the shared name, unlike resumeFile and logFile, which are
    // replaced by their numbered forms.
    state._stateFileName = islandFileName(s.saveFile, island);
    // Island 0 alone writes the results, since beforeFinalSave brings the other islands' best
    // agents to it.
    state._writesResults = island == 0;
    Console::Info("Island %d of %d (process %d): state file %s", island, _link.islands(), int(getpid()),
                  state._stateFileName.c_str());
    if (_every)
        Console::Info(", %u agents to island %d every %u rounds", _count, (island + 1) % _link.islands(), _every);
    Console::Info("\n");
    // mpirun's kill timeout (1 s unless set) is all the time an interrupted island has for its
    // round and its save.
    const char* timeout = getenv("OMPI_MCA_odls_base_sigkill_timeout");
    if (island == 0 && (!timeout || std::atoi(timeout) < 10))
        Console::Info("Island 0: note: after an interrupt mpirun kills the islands within %d s, maybe before they have "
                      "saved; start it with --mca odls_base_sigkill_timeout 60 to give them a minute\n",
                      timeout ? 2 * std::atoi(timeout) : 2);
    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    // Lets many system calls that the signal interrupts carry on instead of failing with EINTR in
    // the middle of a round.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGCONT, &sa, nullptr);
    // By default SIGTERM would end the process at once, before its state is saved.
    sigaction(SIGTERM, &sa, nullptr);
    return true;
}

bool IslandRing::afterStart(ProgramState& state, Evo& evo, AgentMgr& mgr, bool started)
{
    UserSettings& s = state._userSettings;
    const unsigned islands = unsigned(_link.islands());
    const int island = _link.island();
    // A failed start is not returned here: the other islands wait for this one's answer, so it
    // first sends its 0 through allValues.
    bool ok = started;
    // A count of 0 sets no condition. Any other must match, because each state file belongs to one
    // island number: a ring of 4 resumed with 3 would leave a population behind.
    if (started && s.islandCount != 0 && s.islandCount != islands) {
        Console::Error("Island %d: ERROR: %s was saved by a run of %u islands, this one has %u; resume it with "
                       "mpirun -np %u\n",
                       island, s.resumeFile.c_str(), s.islandCount, islands, s.islandCount);
        ok = false;
    }
    std::vector<long> all;
    if (!_link.allValues(ok ? 1 : 0, all)) {
        _lost("the start");
        return false;
    }
    // The order of the operands matters: an island that is about to give up must still take part
    // in the gathering inside _sayStartLines.
    if (!_sayStartLines(state._settingSources.held()) || !ok)
        return false;
    for (unsigned k = 0; k < islands; ++k) {
        if (!all[k]) {
            Console::Error("Island %d: island %u did not start; the run ends\n", island, k);
            return false;
        }
    }
    s.islandCount = islands;
    // Set only after all islands have started; beforeFinalSave takes a null _mgr to mean that the
    // rounds never began. The objects are not owned and must outlive the run.
    _state = &state;
    _evo = &evo;
    _mgr = &mgr;
    return true;
}

bool IslandRing::_sayStartLines(const std::vector<std::string>& mine)
{
    std::string text;
    for (const std::string& line : mine)
        text += line;
    std::vector<std::string> all;
    if (!_link.gather(text, all)) {
        _lost("the start");
        return false;
    }
    // The gathered texts are used on island 0 only; the others have done their part by sending.
    if (_link.island() != 0)
        return true;
    // Every island's lines, each line ending in '\n'.
    std::vector<std::vector<std::string>> lines(all.size());
    for (size_t k = 0; k < all.size(); ++k)
        for (size_t start = 0, end; (end = all[k].find('\n', start)) != std::string::npos; start = end + 1)
            lines[k].push_back(all[k].substr(start, end + 1 - start));
    std::vector<std::string> said;
    for (const std::vector<std::string>& island : lines)
        for (const std::string& line : island) {
            // Lines come out in the order of their first appearance, and one already handled is
            // not repeated for a later island.
            if (std::find(said.begin(), said.end(), line) != said.end())
                continue;
            said.push_back(line);
            std::vector<size_t> having;
            for (size_t k = 0; k < lines.size(); ++k)
                if (std::find(lines[k].begin(), lines[k].end(), line) != lines[k].end())
                    having.push_back(k);
            // Among three islands, a line held by all is printed once as it is; one held by
            // islands 0 and 2 is printed twice, under each number.
            if (having.size() == lines.size()) {
                Console::Write(Console::Level::Warning, line);
                continue;
            }
            for (size_t k : having)
                Console::Warning("Island %zu: %s", k, line.c_str());
        }
    return true;
}

void IslandRing::_lost(const char* during)
{
    if (_link.failureSeen())
        Console::Error("Island %d: ERROR: island %d failed or was killed (no answer during %s); the run ends\n",
                       _link.island(), _link.failedIsland(), during);
    else
        Console::Error(
            "Island %d: ERROR: no answer from island %d during %s (failed, killed or still in its round when "
            "mpirun ended the job); the run ends\n",
            _link.island(), _link.failedIsland(), during);
    // endOfRound reads the flag to stop right after a broken migration, and beforeFinalSave to
    // skip its gathering while still ranking its own agents.
    _failed = true;
}

void IslandRing::_rank()
{
    // The sorting relies on these scores, and _agentLines then takes the agents from the front.
    _evo->calcScores();
    _mgr->Sort();
}

std::string IslandRing::_agentLines(unsigned count) const
{
    LineCollector lines;
    // A population smaller than count sends all it has.
    for (unsigned i = 0; i < count && i < _mgr->agents().size(); ++i)
        _mgr->agents()[i]->serialize(lines);
    return lines.text;
}

unsigned IslandRing::_addAgents(const std::string& lines, std::string& scores)
{
    // Marks where the arrivals begin: the agents from this index on are the ones scored and
    // counted below.
    const size_t before = _mgr->agents().size();
    size_t start = 0;
    while (start < lines.size()) {
        size_t end = lines.find('\n', start);
        // A last line without a newline is still taken.
        if (end == std::string::npos)
            end = lines.size();
        std::string name, args;
        if (splitString(lines.substr(start, end - start), name, args))
            _mgr->unserialize(name, args, 0);
        start = end + 1;
    }
    char text[32];
    for (size_t i = before; i < _mgr->agents().size(); ++i) {
        snprintf(text, sizeof(text), "%s%.6f", i == before ? "" : " ", _mgr->agents()[i]->getGlobalScore());
        scores += text;
    }
    return unsigned(_mgr->agents().size() - before);
}

void IslandRing::_migrate()
{
    const auto start = std::chrono::steady_clock::now();
    const int islands = _link.islands();
    const int island = _link.island();
    // Adding islands first keeps the remainder from going negative: in a ring of 4, island 0
    // receives from 3 and sends to 1.
    const int from = (island + islands - 1) % islands;
    _rank();
    const double ranked = millisecondsSince(start);
    const auto packing = std::chrono::steady_clock::now();
    // Packed before the exchange, so agents that arrive now are not passed on before a later
    // migration.
    const std::string out = _agentLines(_count);
    const double packed = millisecondsSince(packing);
    std::string in;
    if (!_link.exchange((island + 1) % islands, out, from, in)) {
        _lost("a migration");
        return;
    }
    // The time since packing began, less the packing itself, leaves that of the exchange.
    const double waited = millisecondsSince(packing) - packed;
    const auto received = std::chrono::steady_clock::now();
    std::string scores;
    const unsigned added = _addAgents(in, scores);
    // The scoring of the ranking is work that the next round then finds done.
    Console::Info("Island %d: iteration %u: %u agents arrived from island %d (scores %s); migration %.1f ms: %.1f ms "
                  "ranking, %.1f ms waiting, %.1f ms sending and adding\n",
                  island, _state->_iteration, added, from, scores.c_str(), millisecondsSince(start), ranked, waited,
                  packed + millisecondsSince(received));
}

bool IslandRing::endOfRound(uint32_t round, bool stopHere)
{
    // _every is tested first because a remainder by 0 is undefined. With R = 50 the rounds 50, 100
    // and 150 migrate; the islands must count rounds alike, or a sender would find no receiver.
    if (_every && _link.islands() > 1 && round % _every == 0) {
        _migrate();
        if (_failed)
            return true;
    }
    std::vector<long> all;
    // Each island votes in every round, even one that wants to go on. A single 1 stops them all,
    // so none is left waiting for a neighbour that has ended.
    if (!_link.allValues(stopHere ? 1 : 0, all)) {
        _lost("the agreement on the stop");
        return true;
    }
    std::string asking;
    unsigned count = 0;
    // Islands 0 and 2 asking give the text " 0, 2".
    for (size_t k = 0; k < all.size(); ++k)
        if (all[k])
            asking += (count++ ? ", " : " ") + std::to_string(k);
    if (!count)
        return false;
    Console::Info("Island %d: all islands stop after iteration %u (asked by island%s%s)\n", _link.island(),
                  _state->_iteration, count > 1 ? "s" : "", asking.c_str());
    return true;
}

void IslandRing::beforeFinalSave()
{
    if (!_mgr)
        return;
    // Ranks even after a failure, so that the island's own agents are in order for its save.
    _rank();
    if (_failed)
        return;
    std::vector<std::string> all;
    if (!_link.gather(_agentLines(1), all)) {
        _lost("the collection of the best agents");
        return;
    }
    if (_link.island() != 0)
        return;
    std::string line = "Island 0: best agents of the islands:";
    // Starts at 1 because island 0's own best agent is already in its population; adding it again
    // would duplicate it.
    for (size_t k = 1; k < all.size(); ++k) {
        std::string scores;
        _addAgents(all[k], scores);
        line += " island " + std::to_string(k) + " " + scores + ",";
    }
    // The arrivals stand behind the island's own agents until the next ranking, so the front is
    // still island 0's own best.
    if (!_mgr->agents().empty()) {
        char own[64];
        snprintf(own, sizeof(own), " island 0 %.6f", _mgr->agents()[0]->getGlobalScore());
        line += own;
    }
    // Ranks again because one of the agents just added may beat the one at the front.
    _rank();
    Console::Info("%s; the result files hold the best\n", line.c_str());
}
