/*
 * Finds a running simulator and returns a link to it, or null. DetectSimulator goes from window to
 * process, from the executable's name and version to the kind of simulator, and then makes and
 * attaches the link. Attempts on a window are throttled through attempted_ and lastAttempt_; when
 * no window is found or the throttle holds, the network search gets its turn if it was switched
 * on. Contact with the system goes largely through services_, whose functions can be replaced.
 */
#include "interface/simlink/SimulatorDetector.h"

#include <cctype>
#include <cstring>

#include "interface/base/Log.h"
#include "interface/simlink/FS9Comm.h"
#include "interface/simlink/FSXComm.h"
#include "platform/Clock.h"

namespace {

constexpr const char* kTag = "FSCommMgr";

// Only failing to open the process counts as failure; the name and path calls are not checked. The
// opened handle stays in `out` for the caller.
bool inspectProcess(platform::WindowHandle window, SimulatorProcess& out) {
    out = SimulatorProcess{};
    out.processId = platform::windowProcessId(window);
    out.handle.reset(platform::openProcess(out.processId));
    if (!out.handle) return false;
    platform::processExecutableName(out.handle.get(), out.baseName, sizeof out.baseName);
    platform::processExecutablePath(out.handle.get(), out.path, sizeof out.path);
    return true;
}

// Every simulator but Flight Simulator 2004 gets the SimConnect link. X-Plane does not come this
// way: no executable in the table below leads to it, and its link comes from the network search.
std::unique_ptr<FSComm> makeRealLink(Simulator simulator) {
    if (simulator == Simulator::FS2004) return std::make_unique<FS9Comm>();
    return std::make_unique<FSXComm>(simulator);
}

// The simulators by the name of their executable and the first major version
// of the file that is that simulator; the first entry that fits is taken.
struct SimulatorExecutable {
    const char* name;
    int fromMajor;
    Simulator simulator;
};
// For a repeated name the higher version must stand first. Prepar3D with major version 5 takes the
// 64-bit row; version 3 fails 3 >= 4 and falls through to the next. In the opposite order the
// 64-bit row would never be reached.
constexpr SimulatorExecutable kExecutables[] = {
    {"fs9.exe", 0, Simulator::FS2004},
    {"fsx.exe", 0, Simulator::FSX},
    {"prepar3d.exe", 4, Simulator::Prepar3D64},
    {"prepar3d.exe", 0, Simulator::Prepar3D},
    {"flightsimulator.exe", 0, Simulator::MSFS2020},
    {"flightsimulator2024.exe", 0, Simulator::MSFS2024},
};

platform::WindowHandle findSimulatorWindow() {
    // Microsoft Flight Simulator's main window has a class of its own, and is
    // looked for first: beside it, "FS98MAIN" is the window of the separate
    // FSUIPC program, whose process is no simulator.
    if (platform::WindowHandle w = platform::findWindow("AceApp", nullptr)) return w;
    return platform::findWindow("FS98MAIN", nullptr);
}

}  // namespace

// The comparison is exact, so the caller must have lowered the name's case; DetectSimulator does
// that beforehand.
std::optional<Simulator> simulatorOfExecutable(const char* lowerCaseName, int major) {
    for (const SimulatorExecutable& e : kExecutables)
        if (std::strcmp(lowerCaseName, e.name) == 0 && major >= e.fromMajor) return e.simulator;
    return std::nullopt;
}

// The last two services do nothing but are set, so the detector can call them without testing for
// an empty function.
SimulatorDetector::Services SimulatorDetector::realServices() {
    Services s;
    s.now = platform::tickCount;
    s.sleep = platform::sleepMs;
    s.findSimulatorWindow = findSimulatorWindow;
    s.inspect = inspectProcess;
    s.fileVersion = [](const char* path, platform::ProgramVersion& out) { platform::readFileVersion(path, out); };
    s.makeLink = makeRealLink;
    s.simulatorShown = [](std::optional<Simulator>, bool) {};
    s.notice = [](const std::string&) {};
    return s;
}

void SimulatorDetector::searchNetwork(const std::string& xplane) {
    xplane_.configure(xplane);
    searchNetwork_ = true;
}

// A link found here is returned ready made: it goes through neither Attach nor the throttle.
std::unique_ptr<FSComm> SimulatorDetector::findNetworkSimulator() {
    if (!searchNetwork_) return nullptr;
    std::unique_ptr<XPlaneComm> link = xplane_.find();
    if (!link) return nullptr;
    services_.simulatorShown(Simulator::XPlane, true);
    services_.notice("");
    link->dataSignal = dataSignal_;
    return link;
}

// The throttle governs only the look for a window, so with the network search on the short
// interval is used throughout. At exactly kThrottleMs the wait is over, in agreement with the test
// in DetectSimulator.
std::uint32_t SimulatorDetector::msUntilNextAttempt() const {
    if (!attempted_ || searchNetwork_) return kWindowLookMs;
    const std::uint32_t passed = services_.now() - lastAttempt_;
    return passed >= kThrottleMs ? kWindowLookMs : kThrottleMs - passed;
}

std::unique_ptr<FSComm> SimulatorDetector::DetectSimulator() {
    if (attempted_ && services_.now() - lastAttempt_ < kThrottleMs) return findNetworkSimulator();

    services_.simulatorShown(std::nullopt, false);
    platform::WindowHandle window = services_.findSimulatorWindow();
    // Finding no window does not count as an attempt, so a simulator started a moment later is not
    // held up by the throttle.
    if (!window) return findNetworkSimulator();

    // Every way out once a window was found goes through here, success included. The time is taken
    // at the end, so a slow attach does not use up the pause before the next attempt.
    auto finish = [this](std::unique_ptr<FSComm> link) {
        attempted_ = true;
        lastAttempt_ = services_.now();
        return link;
    };

    SimulatorProcess process;
    if (!services_.inspect(window, process)) return finish(nullptr);
    for (char* p = process.baseName; *p; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));

    // Prepar3D's executable keeps its name from version to version: the file's
    // version tells the 64-bit ones.
    platform::ProgramVersion version;
    services_.fileVersion(process.path, version);
    const std::optional<Simulator> simulator = simulatorOfExecutable(process.baseName, version.major);
    if (!simulator) return finish(nullptr);
    const std::string name = simulatorDisplayName(*simulator, version.major);
    if (is64BitSimulator(*simulator) && !services_.links64Bit) {
        // Said once for the process; the attempts go on quietly, for the user
        // may start the other build's simulator after this one ends.
        if (refusedProcess_ != process.processId) {
            refusedProcess_ = process.processId;
            const std::string text = name + " is a 64-bit simulator: it needs the 64-bit KRInterface";
            writeLog(kTag, "%s", text.c_str());
            services_.notice(text);
        }
        return finish(nullptr);
    }
    std::unique_ptr<FSComm> link = services_.makeLink(*simulator);
    if (!link) return finish(nullptr);
    services_.simulatorShown(simulator, true);

    writeLog(kTag, "Detected Flight Simulator %s, hproc=%x", process.baseName,
             static_cast<unsigned>(process.handle.get()));
    // The signal, version and folder are set before Attach so that they are in place when it runs;
    // the search for a 64-bit SimConnect library takes the latter two.
    link->dataSignal = dataSignal_;
    link->simulatorMajor = version.major;
    const std::string path = process.path;
    // "C:\Sim\fsx.exe" gives "C:\Sim", without the last separator; a path with no separator gives
    // an empty folder.
    const std::size_t cut = path.find_last_of("\\/");
    link->simulatorFolder = cut == std::string::npos ? std::string() : path.substr(0, cut);
    if (!link->Attach()) {
        // The problem has to be read before the link is reset, because the link holds it.
        if (const std::string problem = link->attachProblem(); !problem.empty()) services_.notice(name + ": " + problem);
        link.reset();
        return finish(nullptr);
    }
    services_.notice("");

    writeLog(kTag, "FS Path = %s", process.path);
    writeLog(kTag, "FS version = %d.%d.%d.%d", version.major, version.minor, version.build, version.revision);
    writeLog(kTag, "FS name = %s", name.c_str());

    // The handle moves into the link, so process.handle must not be used below this point.
    link->processHandle = std::move(process.handle);
    link->processId = process.processId;
    link->simWindow = window;
    link->memoryReader = memoryReader_;

    // The in-simulator module runs in the SimConnect simulators that load DLL modules.
    if (!loadsModuleDlls(*simulator)) {
        writeLog(kTag, "%s loads no DLL modules: no module channel", name.c_str());
    } else if (*simulator != Simulator::FS2004 && !link->ConnectModuleChannel()) {
        // The module gets one more chance after a pause. The second result is not looked at: the
        // link is returned with or without the channel.
        services_.sleep(kModuleRetryMs);
        link->ConnectModuleChannel();
    }
    // Tried for every attached simulator, and its outcome does not decide whether the link is
    // returned.
    link->ConnectFSUIPC();
    return finish(std::move(link));
}
