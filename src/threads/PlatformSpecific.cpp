/*
 * Asks Linux for the processor count and the memory left to this process, and holds a block of
 * address space that can be given back once.
 */
#include "threads/PlatformSpecific.h"

#include <algorithm>
#include <fstream>
#include <string>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

int GetNumCPUCores()
{
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? int(n) : 0;
}

double GetAvailableMemoryBytes()
{
    // MemAvailable counts the page cache the kernel would give up; free memory alone is far less.
    double available = 0.0;
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    double kib = 0;
    // Reads a name and a number, then skips the unit. A line "MemAvailable: 2048 kB" gives 2048 *
    // 1024 = 2097152 bytes.
    while (meminfo >> key >> kib) {
        if (key == "MemAvailable:") {
            available = kib * 1024.0;
            break;
        }
        meminfo.ignore(256, '\n');
    }
    const long page = sysconf(_SC_PAGESIZE);
    // Reached when the file could not be read or had no such entry.
    if (available == 0.0) {
        const long pages = sysconf(_SC_AVPHYS_PAGES);
        available = pages > 0 && page > 0 ? double(pages) * double(page) : 0.0;
    }
    // An address-space limit (ulimit -v) ends allocations earlier than the memory does.
    rlimit limit;
    double used = 0.0;
    std::ifstream statm("/proc/self/statm");
    // The first number in statm is the process's total size in pages. With a 4 GiB limit and
    // 262144 pages of 4096 bytes in use, 3 GiB are left.
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && (statm >> used) && page > 0) {
        const double left = double(limit.rlim_cur) - used * double(page);
        available = available > 0.0 ? std::min(available, std::max(left, 0.0)) : std::max(left, 0.0);
    }
    return available;
}

namespace {
void* emergencyReserve = nullptr;
const size_t EMERGENCY_BYTES = size_t(64) << 20;
} // namespace

void ReserveEmergencyAddressSpace()
{
    // A second mapping would overwrite the only pointer to the first.
    if (emergencyReserve)
        return;
    void* p = mmap(nullptr, EMERGENCY_BYTES, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    emergencyReserve = p == MAP_FAILED ? nullptr : p;
}

void ReleaseEmergencyAddressSpace()
{
    if (emergencyReserve)
        munmap(emergencyReserve, EMERGENCY_BYTES);
    // Cleared so that a repeated call cannot unmap a range that has since been reused.
    emergencyReserve = nullptr;
}
