#pragma once
#include <string>

// Receives the state-command lines of the objects that save themselves. A pre line is written
// before the input commands of the state file (the settings), any other after them.
class StateWriter {
public:
    virtual void AddCmd(const std::string& name, const std::string& args, bool pre) = 0;

protected:
    ~StateWriter() = default;
};
