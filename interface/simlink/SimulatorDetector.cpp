#include "interface/simlink/SimulatorDetector.h"

#include <cctype>
#include <cstring>

#include "interface/base/Log.h"
#include "interface/simlink/FS9Comm.h"
#include "interface/simlink/FSXComm.h"
#include "platform/Clock.h"

namespace {

constexpr const char* kTag = "FSCommMgr";

bool inspectProcess(platform::WindowHandle window, SimulatorProcess& out) {
    out = SimulatorProcess{};
    out.processId = platform::windowProcessId(window);
    out.handle.reset(platform::openProcess(out.processId));
    if (!out.handle) return false;
    platform::processExecutableName(out.handle.get(), out.baseName, sizeof out.baseName);
    platform::processExecutablePath(out.handle.get(), out.path, sizeof out.path);
    return true;
}

std::unique_ptr<FSComm> makeRealLink(Simulator simulator) {
    if (simulator == Simulator::FS2004) return std::make_unique<FS9Comm>();
    return std::make_unique<FSXComm>(simulator);
}

// The simulators by the name of their executable.
struct SimulatorExecutable {
    const char* name;
    Simulator simulator;
};
constexpr SimulatorExecutable kExecutables[] = {
    {"fs9.exe", Simulator::FS2004},
    {"fsx.exe", Simulator::FSX},
    {"prepar3d.exe", Simulator::Prepar3D},
};

}  // namespace

SimulatorDetector::Services SimulatorDetector::realServices() {
    Services s;
    s.now = platform::tickCount;
    s.sleep = platform::sleepMs;
    s.findSimulatorWindow = [] { return platform::findWindow("FS98MAIN", nullptr); };
    s.inspect = inspectProcess;
    s.fileVersion = [](const char* path, platform::ProgramVersion& out) { platform::readFileVersion(path, out); };
    s.makeLink = makeRealLink;
    s.simulatorShown = [](std::optional<Simulator>, bool) {};
    return s;
}

std::unique_ptr<FSComm> SimulatorDetector::DetectSimulator() {
    if (attempted_ && services_.now() - lastAttempt_ < kThrottleMs) return nullptr;

    services_.simulatorShown(std::nullopt, false);
    platform::WindowHandle window = services_.findSimulatorWindow();
    if (!window) return nullptr;

    auto finish = [this](std::unique_ptr<FSComm> link) {
        attempted_ = true;
        lastAttempt_ = services_.now();
        return link;
    };

    SimulatorProcess process;
    if (!services_.inspect(window, process)) return finish(nullptr);
    for (char* p = process.baseName; *p; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));

    std::optional<Simulator> simulator;
    for (const SimulatorExecutable& e : kExecutables)
        if (std::strcmp(process.baseName, e.name) == 0) simulator = e.simulator;
    std::unique_ptr<FSComm> link = simulator ? services_.makeLink(*simulator) : nullptr;
    if (!link) return finish(nullptr);
    services_.simulatorShown(simulator, true);

    writeLog(kTag, "Detected Flight Simulator %s, hproc=%x", process.baseName,
             static_cast<unsigned>(process.handle.get()));
    if (!link->Attach()) {
        link.reset();
        return finish(nullptr);
    }

    writeLog(kTag, "FS Path = %s", process.path);
    platform::ProgramVersion version;
    services_.fileVersion(process.path, version);
    writeLog(kTag, "FS version = %d.%d.%d.%d", version.major, version.minor, version.build, version.revision);

    link->processHandle = std::move(process.handle);
    link->processId = process.processId;
    link->simWindow = window;
    link->memoryReader = memoryReader_;

    // The in-simulator module runs in the SimConnect simulators only.
    if (*simulator != Simulator::FS2004 && !link->ConnectModuleChannel()) {
        services_.sleep(kModuleRetryMs);
        link->ConnectModuleChannel();
    }
    link->ConnectFSUIPC();
    return finish(std::move(link));
}
