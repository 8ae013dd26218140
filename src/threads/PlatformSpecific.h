#pragma once

// Number of processors online; 0 when it cannot be determined.
int GetNumCPUCores();
// Memory the system can give this process now, in bytes; 0 when it cannot be told.
double GetAvailableMemoryBytes();
// Sets aside address space at start and gives it back once an allocation has failed, so that
// the orderly end after it (its messages, worker threads that load the unwinder as they exit)
// still finds room under an address-space limit. Costs no memory.
void ReserveEmergencyAddressSpace();
void ReleaseEmergencyAddressSpace();
