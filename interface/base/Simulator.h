#pragma once
// Which simulator: the one type for the simulator that runs and for the ones the
// registry says are installed. The numbers other parties use for them (the
// settings file's "fsversion", the control panel's codes, the registry's keys)
// are converted where they are read or written.
#include <cstdint>
#include <string>

enum class Simulator : std::uint8_t {
    FS2004 = 0,
    FSX = 1,
    Prepar3D = 2,    // prepar3d.exe before version 4; installed: the first
    Prepar3DV2 = 3,  // installed only: its own registry key
    // Running only: the 64-bit simulators, which only the 64-bit KRInterface
    // can link to. The registry keys of the four above never name them.
    Prepar3D64 = 4,  // Prepar3D v4, v5, v6: prepar3d.exe of file version 4 or more
    MSFS2020 = 5,    // Microsoft Flight Simulator (2020): FlightSimulator.exe
    MSFS2024 = 6,    // Microsoft Flight Simulator 2024: FlightSimulator2024.exe
    // X-Plane 11 and 12, reached over its UDP interface on this computer or
    // another: no process, window or module of its own here, and both builds
    // link to it.
    XPlane = 7,
};
// The simulators the registry can name as installed, FS2004 to Prepar3DV2.
inline constexpr int kSimulatorCount = 4;

// The position of a simulator in tables of the installed four; kSimulatorCount
// or more for the 64-bit simulators.
constexpr int simulatorIndex(Simulator s) { return static_cast<int>(s); }
constexpr bool installableSimulator(Simulator s) { return simulatorIndex(s) < kSimulatorCount; }

// Only a 64-bit client links to these.
constexpr bool is64BitSimulator(Simulator s) {
    return simulatorIndex(s) >= simulatorIndex(Simulator::Prepar3D64) && s != Simulator::XPlane;
}
// Reached over the network rather than as a process of this computer.
constexpr bool isNetworkSimulator(Simulator s) { return s == Simulator::XPlane; }
// Flight Simulator 2020 and 2024 load no DLL modules, neither gauges nor an
// in-simulator module; Prepar3D v4 and later load 64-bit in-simulator modules
// but no DLL gauges.
constexpr bool loadsModuleDlls(Simulator s) {
    return s != Simulator::MSFS2020 && s != Simulator::MSFS2024 && s != Simulator::XPlane;
}
constexpr bool loadsGaugeDlls(Simulator s) { return !is64BitSimulator(s) && s != Simulator::XPlane; }
// The class of the simulator's main window.
constexpr const char* simulatorWindowClass(Simulator s) {
    return s == Simulator::MSFS2020 || s == Simulator::MSFS2024 ? "AceApp" : "FS98MAIN";
}

// The generation by which the profile choices are stored ("fsversion"): 9 for
// Flight Simulator 2004, 10 for the SimConnect simulators, 20 for X-Plane (whose
// rows name datarefs and commands, no Flight Simulator variables).
inline constexpr int kXPlaneGeneration = 20;
constexpr int simulatorGeneration(Simulator s) {
    return s == Simulator::FS2004 ? 9 : s == Simulator::XPlane ? kXPlaneGeneration : 10;
}

// Short names of the log and the settings ("FS9", "FSX", "P3D", "P3DV2"; the
// 64-bit simulators' names appear in the log only).
constexpr const char* simulatorShortName(Simulator s) {
    switch (s) {
    case Simulator::FS2004: return "FS9";
    case Simulator::FSX: return "FSX";
    case Simulator::Prepar3D: return "P3D";
    case Simulator::Prepar3DV2: return "P3DV2";
    case Simulator::Prepar3D64: return "P3D64";
    case Simulator::MSFS2020: return "MSFS2020";
    case Simulator::MSFS2024: return "MSFS2024";
    case Simulator::XPlane: return "XPLANE";
    }
    return "";
}

// The name users know, for the log, the tray tip and the control panel;
// `major` is the executable's major version (Prepar3D's names carry it; for
// X-Plane the major version its beacon or its version dataref gave).
// At most 31 characters.
inline std::string simulatorDisplayName(Simulator s, int major = 0) {
    switch (s) {
    case Simulator::FS2004: return "Flight Simulator 2004";
    case Simulator::FSX: return "Flight Simulator X";
    case Simulator::Prepar3D: return major > 0 ? "Prepar3D v" + std::to_string(major) : "Prepar3D";
    case Simulator::Prepar3DV2: return "Prepar3D v2";
    case Simulator::Prepar3D64: return major > 0 ? "Prepar3D v" + std::to_string(major) : "Prepar3D v4+";
    case Simulator::MSFS2020: return "Microsoft Flight Simulator 2020";
    case Simulator::MSFS2024: return "Microsoft Flight Simulator 2024";
    case Simulator::XPlane: return major > 0 ? "X-Plane " + std::to_string(major) : "X-Plane";
    }
    return "";
}
