#pragma once

struct CmdHelp {
    static void Print();
};

extern const char* const KORVEL_NAME;
