#include <vector>

#include "control/RunProgram.h"
#include "islands/IslandRing.h"
#include "islands/MpiLink.h"

// korvel-mpi: korvel as one island of an mpirun job.
int main(int argc, char** argv)
{
    MpiLink link(argc, argv);
    IslandRing ring(link);
    std::vector<char*> args;
    if (!ring.takeOptions(argc, argv, args))
        return 2;
    const int status = runProgram(int(args.size()), args.data(), &ring);
    if (!ring.failed())
        return status;
    link.abandon();
    return 1;
}
