#pragma once
#include <string>

#include "config/StateWriter.h"

// Something that writes itself as state-command lines and executes such lines.
class Serializable {
public:
    virtual void serialize(StateWriter& out) = 0;
    // Executes one line; line is its 1-based number in the state file being loaded (0 when the
    // line comes from elsewhere), for the messages that name it.
    virtual bool unserialize(const std::string& name, const std::string& args, unsigned line) = 0;

protected:
    ~Serializable() = default;
};
