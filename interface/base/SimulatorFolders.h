#pragma once
// The simulators' installation folders that the start-up finds in the registry.
#include <array>
#include <cstdint>

#include "interface/base/Simulator.h"

struct SimulatorFolders {
    // By simulatorIndex: the folder the registry names (kept when it is
    // missing on disk), and whether it exists.
    std::array<std::array<char, 512>, kSimulatorCount> paths{};
    std::array<std::uint32_t, kSimulatorCount> found{};

    // "" and false for the 64-bit simulators, which the registry's keys never name.
    const char* path(Simulator s) const { return installableSimulator(s) ? paths[simulatorIndex(s)].data() : ""; }
    bool installed(Simulator s) const { return installableSimulator(s) && found[simulatorIndex(s)] != 0; }
};
