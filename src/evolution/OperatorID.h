#pragma once
#include "model/AgentCommand.h"

// What made an agent; saved with the agents, so an id keeps its meaning.
enum OperatorID {
    OP_UNDEF = 0,
    OP_DEFAULT = 1,
    OP_GRDINIT = 2,
    OP_RANDOM = 3,
    OP_CROSS2 = 4,
    OP_CROSS2B = 5,
    OP_CROSSMU = 6,
    OP_PMXLIKE = 7,
    OP_DIRECTMUT = 8,
    OP_GRDMUT = 9,
    OP_RNDMUT1 = 10,
    OP_RNDMUT2 = 11,
    OP_RNDMUT3 = 12,
    // No operator makes SHUFGRD offspring: the id keeps its place so that the ids saved with the
    // agents keep their meaning, and its name and zero counts stay in the fixed statistics lines.
    OP_SHUFGRD = 13,
    OP_SEEDED = 14,
    OP_LOCALSEARCH = 15,
    OP_TRANSPLANT = 16,
    OP_DIFFSEARCH = 17,
    OP_MAX = 18
};

static_assert(OP_MAX == AgentCommand::OPERATOR_COUNT, "a state file names the operators of the search");

extern const char* const OperatorShortcuts[OP_MAX];
