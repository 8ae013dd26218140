#include "threads/PlatformSpecific.h"

#include <unistd.h>

int GetNumCPUCores()
{
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? int(n) : 0;
}

void TriggerBreakpoint() {}
