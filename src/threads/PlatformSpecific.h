#pragma once

// Number of processors online; 0 when it cannot be determined.
int GetNumCPUCores();
// Debugger hook; does nothing in a normal build.
void TriggerBreakpoint();
// Memory the system can give this process now, in bytes; 0 when it cannot be told.
double GetAvailableMemoryBytes();
