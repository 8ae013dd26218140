#pragma once
// The state-command lines an object writes, kept as the program state keeps them.
#include <string>
#include <vector>

#include "config/StateWriter.h"

namespace korvel_test {

struct StateLines : StateWriter {
    void AddCmd(const std::string& name, const std::string& args, bool isPre) override
    {
        (isPre ? pre : post).push_back(name + " " + args);
    }
    std::vector<std::string> pre, post;
};

} // namespace korvel_test
