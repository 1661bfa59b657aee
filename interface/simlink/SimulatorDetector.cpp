#include "interface/simlink/SimulatorDetector.h"

#include <cctype>
#include <cstring>

#include "interface/core/Log.h"
#include "interface/simlink/FS9Comm.h"
#include "interface/simlink/FSXComm.h"
#include "platform/Clock.h"

namespace {

constexpr const char* kTag = "FSCommMgr";

bool inspectProcess(platform::WindowHandle window, SimulatorProcess& out) {
    out = SimulatorProcess{};
    out.processId = platform::windowProcessId(window);
    out.handle = platform::openProcess(out.processId);
    if (!out.handle) return false;
    platform::processExecutableName(out.handle, out.baseName, sizeof out.baseName);
    platform::processExecutablePath(out.handle, out.path, sizeof out.path);
    return true;
}

FSComm* makeRealLink(int fsVersion, int simIndex) {
    if (fsVersion == 9) return new FS9Comm();
    return new FSXComm(simIndex);
}

}  // namespace

SimulatorDetector::Services SimulatorDetector::realServices() {
    Services s;
    s.now = platform::tickCount;
    s.sleep = platform::sleepMs;
    s.findSimulatorWindow = [] { return platform::findWindow("FS98MAIN", nullptr); };
    s.inspect = inspectProcess;
    s.fileVersion = [](const char* path, platform::ProgramVersion& out) { platform::fileVersion(path, out); };
    s.makeLink = makeRealLink;
    s.simulatorCode = [](std::uint8_t, bool) {};
    return s;
}

SimulatorDetector& simulatorDetector() {
    static SimulatorDetector detector;
    return detector;
}

FSComm* DetectSimulator() { return simulatorDetector().DetectSimulator(); }

FSComm* SimulatorDetector::DetectSimulator() {
    if (attempted_ && services_.now() - lastAttempt_ < kThrottleMs) return nullptr;

    services_.simulatorCode(kSimulatorCodeNone, false);
    platform::WindowHandle window = services_.findSimulatorWindow();
    if (!window) return nullptr;

    auto finish = [this](FSComm* link) {
        attempted_ = true;
        lastAttempt_ = services_.now();
        return link;
    };

    SimulatorProcess process;
    if (!services_.inspect(window, process)) return finish(nullptr);
    for (char* p = process.baseName; *p; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));

    FSComm* link = nullptr;
    std::uint8_t code = kSimulatorCodeNone;
    if (std::strcmp(process.baseName, "fs9.exe") == 0) {
        link = services_.makeLink(9, 0);
        code = kSimulatorCodeFs9;
    }
    if (std::strcmp(process.baseName, "fsx.exe") == 0) {
        link = services_.makeLink(10, 1);
        code = kSimulatorCodeFsx;
    }
    if (std::strcmp(process.baseName, "prepar3d.exe") == 0) {
        link = services_.makeLink(10, 2);
        code = kSimulatorCodeFsx;
    }
    if (!link) {
        platform::closeProcess(process.handle);
        return finish(nullptr);
    }
    services_.simulatorCode(code, true);

    writeLog(kTag, "Detected Flight Simulator %s, hproc=%x", process.baseName,
             static_cast<unsigned>(process.handle));
    if (!link->Attach()) {
        delete link;
        platform::closeProcess(process.handle);
        return finish(nullptr);
    }

    writeLog(kTag, "FS Path = %s", process.path);
    platform::ProgramVersion version;
    services_.fileVersion(process.path, version);
    writeLog(kTag, "FS version = %d.%d.%d.%d", version.major, version.minor, version.build, version.revision);

    link->processHandle = process.handle;
    link->processId = process.processId;

    if (code == kSimulatorCodeFsx && !link->ConnectModuleChannel()) {
        services_.sleep(kModuleRetryMs);
        link->ConnectModuleChannel();
    }
    link->ConnectFSUIPC();
    return finish(link);
}
