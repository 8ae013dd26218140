#pragma once

// Number of processors online; 0 when it cannot be determined.
int GetNumCPUCores();
// Debugger hook; does nothing in a normal build.
void TriggerBreakpoint();
