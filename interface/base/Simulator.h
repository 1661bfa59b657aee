#pragma once
// Which simulator: the one type for the simulator that runs and for the ones the
// registry says are installed. The numbers other parties use for them (the
// settings file's "fsversion", the control panel's codes, the registry's keys)
// are converted where they are read or written.
#include <cstdint>

enum class Simulator : std::uint8_t {
    FS2004 = 0,
    FSX = 1,
    Prepar3D = 2,    // any version that runs as prepar3d.exe; installed: the first
    Prepar3DV2 = 3,  // installed only: its own registry key
};
inline constexpr int kSimulatorCount = 4;

// The position of a simulator in tables of all four.
constexpr int simulatorIndex(Simulator s) { return static_cast<int>(s); }

// The generation by which the profile choices are stored ("fsversion"): 9 for
// Flight Simulator 2004, 10 for the SimConnect simulators.
constexpr int simulatorGeneration(Simulator s) { return s == Simulator::FS2004 ? 9 : 10; }

// Short names of the log and the settings ("FS9", "FSX", "P3D", "P3DV2").
constexpr const char* simulatorShortName(Simulator s) {
    switch (s) {
    case Simulator::FS2004: return "FS9";
    case Simulator::FSX: return "FSX";
    case Simulator::Prepar3D: return "P3D";
    case Simulator::Prepar3DV2: return "P3DV2";
    }
    return "";
}
