#pragma once
#include <string>
#include <vector>

#include "support/ScratchDir.h"

namespace korvel_test {

// A family of three networks of 60 nodes with a similarity list per pair (net1..net3, made by
// korvel-gen with seed 4) in a scratch directory: small enough for end-to-end runs of seconds.
struct GeneratedFamily {
    // Writes the family into dir; false (with korvel-gen's messages in error) when it failed.
    static bool write(const ScratchDir& dir, std::string& error);
    // The options that read the three networks, then more.
    static std::vector<std::string> networks(const std::vector<std::string>& more);
    // The networks and the three similarity lists, then more.
    static std::vector<std::string> withLists(const std::vector<std::string>& more);
};

} // namespace korvel_test
