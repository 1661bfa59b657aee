#pragma once
// Detection of the running simulator: its main window (class "FS98MAIN"), its
// process, its executable's name, and the link that fits it. A completed
// attempt is followed by 10000 ms without one; an absent window is not an
// attempt, so it is looked for again at once.
#include <cstdint>
#include <functional>

#include "interface/simlink/FSComm.h"
#include "platform/ProcessAccess.h"
#include "platform/Window.h"

// What detection learns of the simulator's process.
struct SimulatorProcess {
    std::uint32_t processId = 0;
    platform::ProcessHandle handle = 0;  // opened with all access; the link takes it
    char baseName[32] = {};              // at most 31 characters
    char path[256] = {};                 // at most 255 characters
};

// Simulator codes of the control panel: none, Flight Simulator 2004, FSX or Prepar3D.
inline constexpr std::uint8_t kSimulatorCodeNone = 0;
inline constexpr std::uint8_t kSimulatorCodeFs9 = 9;
inline constexpr std::uint8_t kSimulatorCodeFsx = 10;

class SimulatorDetector {
public:
    static constexpr std::uint32_t kThrottleMs = 10000;
    static constexpr std::uint32_t kModuleRetryMs = 1000;

    // The services detection runs on; the real ones unless a test puts its own.
    struct Services {
        std::function<std::uint32_t()> now;
        std::function<void(std::uint32_t)> sleep;
        std::function<platform::WindowHandle()> findSimulatorWindow;
        // Fills `out` for the window's process; false when it cannot be opened.
        std::function<bool(platform::WindowHandle, SimulatorProcess& out)> inspect;
        std::function<void(const char* path, platform::ProgramVersion& out)> fileVersion;
        // A new, unattached link: FS9Comm for version 9, FSXComm for 10.
        std::function<FSComm*(int fsVersion, int simIndex)> makeLink;
        // The control panel's simulator code, published when `publish`.
        std::function<void(std::uint8_t code, bool publish)> simulatorCode;
    };
    static Services realServices();

    SimulatorDetector() : services_(realServices()) {}
    explicit SimulatorDetector(Services services) : services_(std::move(services)) {}

    // A new attached link, or null (log tag "FSCommMgr").
    FSComm* DetectSimulator();

    // Where the control panel's simulator code goes (the core sets it).
    void setSimulatorCodeSink(std::function<void(std::uint8_t, bool)> sink) { services_.simulatorCode = std::move(sink); }

private:
    Services services_;
    bool attempted_ = false;
    std::uint32_t lastAttempt_ = 0;
};

// The program's detector, used by the core cycle.
SimulatorDetector& simulatorDetector();
// simulatorDetector().DetectSimulator().
FSComm* DetectSimulator();
