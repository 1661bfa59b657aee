#pragma once
// Detection of the running simulator: its main window (class "AceApp" for
// Microsoft Flight Simulator, else "FS98MAIN"), its process, its executable's name
// and version, and the link that fits it. A completed attempt is followed by
// 10000 ms without one; an absent window is not an attempt, so it is looked for
// again at once. A 64-bit simulator found by a 32-bit KRInterface is said once
// (log and notice) and never linked to.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "interface/base/Simulator.h"
#include "interface/simlink/FSComm.h"
#include "interface/simlink/XPlaneFinder.h"
#include "platform/ProcessAccess.h"
#include "platform/Window.h"

// What detection learns of the simulator's process.
struct SimulatorProcess {
    std::uint32_t processId = 0;
    platform::UniqueProcess handle;  // opened with all access; the link takes it
    char baseName[32] = {};          // at most 31 characters
    char path[256] = {};             // at most 255 characters
};

class SimulatorDetector {
public:
    static constexpr std::uint32_t kThrottleMs = 10000;
    static constexpr std::uint32_t kModuleRetryMs = 1000;
    // While no simulator window exists, the loop looks for one at least this often.
    static constexpr std::uint32_t kWindowLookMs = 100;

    // The services detection runs on; the real ones unless a test puts its own.
    struct Services {
        std::function<std::uint32_t()> now;
        std::function<void(std::uint32_t)> sleep;
        std::function<platform::WindowHandle()> findSimulatorWindow;
        // Fills `out` for the window's process; false when it cannot be opened.
        std::function<bool(platform::WindowHandle, SimulatorProcess& out)> inspect;
        std::function<void(const char* path, platform::ProgramVersion& out)> fileVersion;
        // A new, unattached link: FS9Comm for Flight Simulator 2004, FSXComm for the others.
        std::function<std::unique_ptr<FSComm>(Simulator simulator)> makeLink;
        // The simulator the control panel shows (none while looking), published when `publish`.
        std::function<void(std::optional<Simulator> simulator, bool publish)> simulatorShown;
        // A line for the user about the simulator (the tray tip's), empty when all is well.
        std::function<void(const std::string& text)> notice;
        // Whether this KRInterface can link to a 64-bit simulator (the x86_64 build).
        bool links64Bit = sizeof(void*) == 8;
    };
    static Services realServices();

    SimulatorDetector() : services_(realServices()) {}
    explicit SimulatorDetector(Services services) : services_(std::move(services)) {}

    // A new attached link, or null (log tag "FSCommMgr").
    std::unique_ptr<FSComm> DetectSimulator();
    // How soon DetectSimulator may find something again: the rest of the wait
    // after a completed attempt, else kWindowLookMs.
    std::uint32_t msUntilNextAttempt() const;

    // Where the control panel's simulator goes (the core sets it).
    void setSimulatorSink(std::function<void(std::optional<Simulator>, bool)> sink) {
        services_.simulatorShown = std::move(sink);
    }
    // The clock of the wait between attempts (the core gives its own).
    void setClock(std::function<std::uint32_t()> now) { services_.now = std::move(now); }
    // Where the notice about the simulator goes (the core sets it).
    void setNoticeSink(std::function<void(const std::string&)> sink) { services_.notice = std::move(sink); }
    // The routine that reads the simulator's memory, given to every new link.
    void setMemoryReader(platform::MemoryReader reader) { memoryReader_ = reader; }
    // The signal a new link hands to the simulator's interface, so that it wakes
    // the main loop when the simulator has sent something (see FSComm::dataSignal).
    void setDataSignal(std::uintptr_t signal) { dataSignal_ = signal; }
    // Looks for X-Plane on the network too, at the settings' address `xplane`
    // (empty: by its beacon), whenever no simulator window is there.
    void searchNetwork(const std::string& xplane);
    XPlaneFinder& xplaneFinder() { return xplane_; }

private:
    // X-Plane when the network is searched and it has answered, else null.
    std::unique_ptr<FSComm> findNetworkSimulator();

    Services services_;
    XPlaneFinder xplane_;
    bool searchNetwork_ = false;
    platform::MemoryReader memoryReader_ = nullptr;
    std::uintptr_t dataSignal_ = 0;
    bool attempted_ = false;
    std::uint32_t lastAttempt_ = 0;
    std::uint32_t refusedProcess_ = 0;  // the 64-bit simulator already said to need the other build
};

// The simulator an executable is (its base name in lower case, its file's major
// version), if any.
std::optional<Simulator> simulatorOfExecutable(const char* lowerCaseName, int major);
