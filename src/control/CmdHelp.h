#pragma once
#include <string>

struct CmdHelp {
    // The built-in help of a call without arguments, and a line pointing at --help.
    static void Print();
    // The whole help of --help, made from the option table; extra holds the lines of options that
    // a program adds in front of the table (korvel-mpi).
    static std::string Full(const std::string& program, const std::string& extra);
    // The banner and the build's commit, for --version of every program.
    static std::string Version(const std::string& program);
};

extern const char* const KORVEL_NAME;
