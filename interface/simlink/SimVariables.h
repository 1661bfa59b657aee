#pragma once
// The simulator variables that output rows of source kind 1 name by number. The
// number is the simulator's own numbering of its aircraft variables: Flight
// Simulator 2004 takes it as it is; for FSX and Prepar3D this table gives the
// SimConnect variable name and units to subscribe to.
#include <cstdint>

struct SimVariable {
    std::uint32_t number = 0;
    char name[64] = {};
    char units[32] = {};
};

inline constexpr int kSimVariableCount = 46;  // records; the unused ones are all zero

// The table in its fixed order (number 10 stands twice: the first record wins).
extern const SimVariable kSimVariables[kSimVariableCount];

// The first record with `number`, or null when no variable has it. Unused
// records are no variable, so number 0 is never found.
const SimVariable* LookupSimVariable(std::uint32_t number);
// The first record called `name` (letter case ignored, as SimConnect does), or
// null when none is.
const SimVariable* findSimVariableByName(const char* name);
