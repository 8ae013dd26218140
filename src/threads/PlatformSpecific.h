#pragma once

// Number of processors online.
int GetNumCPUCores();
// Debugger hook; does nothing in a normal build.
void TriggerBreakpoint();
