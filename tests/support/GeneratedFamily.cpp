/*
 * Runs the generator for a fixed family of networks and builds the options that read it back.
 * withLists puts the similarity options before the caller's and hands both to networks, so the
 * caller's options end up last. The options name files by relative path, so the program under test
 * must run in the directory given to write.
 */
#include "support/GeneratedFamily.h"

#include "support/ProgramRun.h"

namespace korvel_test {

bool GeneratedFamily::write(const ScratchDir& dir, std::string& error)
{
    // "--out ." means the scratch directory, because runTool starts the child there.
    const RunResult r =
        runTool(KORVEL_GEN_BINARY, {"--out", ".", "--networks", "3", "--nodes", "60", "--seed", "4", "--quiet"}, dir);
    error = r.err;
    return r.status == 0;
}

std::vector<std::string> GeneratedFamily::networks(const std::vector<std::string>& more)
{
    std::vector<std::string> args = {"--grnum",    "3",    "--groups",  "net1",       "net2", "net3",
                                     "--edgelist", "net1", "net1.el",   "--edgelist", "net2", "net2.el",
                                     "--edgelist", "net3", "net3.el"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

std::vector<std::string> GeneratedFamily::withLists(const std::vector<std::string>& more)
{
    std::vector<std::string> lists = {"--seqsim", "net1", "net2", "net1", "net1-net2.sim",
                                      "--seqsim", "net1", "net3", "net1", "net1-net3.sim",
                                      "--seqsim", "net2", "net3", "net2", "net2-net3.sim"};
    lists.insert(lists.end(), more.begin(), more.end());
    return networks(lists);
}

} // namespace korvel_test
