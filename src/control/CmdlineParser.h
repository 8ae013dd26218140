#pragma once

class ProgramState;

typedef int (*CmdlineHandler)(ProgramState& state, char** params);

struct CmdlineEntry {
    const char* name;
    CmdlineHandler handler;
    int paramCount;
    int pass;
};

extern CmdlineEntry cmdtab[];

// Two-pass, table-driven parser of the command line.
class CmdlineParser {
public:
    CmdlineParser(int argc, char** argv) : _argc(argc - 1), _argv(argv + 1) {}
    bool Apply(ProgramState& state);
    bool _ApplyPass(ProgramState& state, int pass);
    int _HandleEntry(int index, ProgramState& state, int pass);

private:
    int _argc;
    char** _argv;
};
