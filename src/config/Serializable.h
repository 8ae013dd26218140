#pragma once
#include <string>

class ProgramState;

// Something that writes itself as state-command lines and executes such lines.
class Serializable {
public:
    virtual void serialize(ProgramState& state) = 0;
    virtual bool unserialize(const std::string& name, const std::string& args) = 0;

protected:
    ~Serializable() = default;
};
