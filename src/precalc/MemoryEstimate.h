#pragma once

class ProteinHolder;
class UserSettings;

// What a run will hold, from the sizes of its inputs before anything is built: the precalculated
// tables (built once and shared) and the agents (about 4.5 times the population are alive or kept
// for reuse once the damage balances the offspring). Printed before preparation when the machine
// has less available, and with the message of a failed allocation.
const double GIB = 1024.0 * 1024.0 * 1024.0;
const double MIB = 1024.0 * 1024.0;

struct MemoryEstimate {
    double tables = 0.0;    // bytes
    double perAgent = 0.0;  // bytes
    double agents = 0.0;
    double total() const { return tables + perAgent * agents; }

    static MemoryEstimate Of(const ProteinHolder& registry, const UserSettings& settings);
};
