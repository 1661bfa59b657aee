// simemulator: a stand-in for Flight Simulator 2004, FSX and Prepar3D, so that
// KRInterface can be tried and tested without a simulator.
//
// Which simulator it plays follows the name it was started under: "fsx.exe",
// "prepar3d.exe" or "fs9.exe" (copies or links of this program), else --sim.
// It shows a window of class "FS98MAIN", serves our SimConnect library (FSX,
// Prepar3D), FSConnect (FS2004), FSUIPC ("UIPCMAIN") and the module side of
// "KRIPCFILEMAP" (FSX, Prepar3D), and reads commands from standard input:
//
//   set NAME = VALUE      a simulator variable ("set AUTOPILOT HEADING LOCK DIR = 120")
//   get NAME              prints "variable NAME = VALUE"
//   lvar NAME = VALUE     a local variable, made when new ("lvar SWITCH_LIGHTS = 1");
//                         "lvar NAME" prints "lvar NAME = VALUE"
//   input-event NAME = VALUE  an aircraft's input event, made when new
//                         ("input-event LIGHTING_LANDING_1 = 1"); without a value, prints it
//   title TEXT            loads another aircraft
//   stop | start          ends or begins the flight
//   offset HEX SIZE VALUE writes FSUIPC offset memory; peek HEX SIZE prints it
//   module on | off       the module's presence
//   modvar NAME           prints a variable that the module channel wrote
//   clientdata NAME OFFSET HEXBYTES   writes a client-data area
//   gauge ...             add-on gauges in this process (GaugeStandIns.h):
//                         "gauge load ejet.gau", "gauge setf ejet.gau 644C:0990 1.5"
//   counts                prints the requests served so far (FSUIPC, FSConnect, module)
//   clock                 prints a line (with --stamp: the clock, for comparing clocks)
//   ifly ...              the iFly 737's SDK memories (IflyStandIn.h):
//                         "ifly on", "ifly text 1 0 0 INIT/REF", "ifly pause"
//   a320 ...              the Aerosoft A320's fmgs.dll (A320StandIn.h):
//                         "a320 load 3", "a320 item 0 0 9 4 1 INIT"
//   ngx ..., p777 ...     the PMDG 737 NGX's and 777X's modules, the NGX's control area
//                         (PmdgStandIn.h): "ngx load", "ngx item 1 3 0 0 2 0 0 0 INIT/REF INDEX",
//                         "ngx options 0", "ngx hold", "ngx take", "ngx control",
//                         "p777 load", "p777 item 3 3 0 0 2 0 0 0 1 CENTRE"
//   ng3 ..., b777 ...     the PMDG 737's and 777's SDK areas for Flight Simulator 2020/2024
//                         (PmdgMsfsStandIn.h): "ng3 options 1 1 1", "ng3 cdu 0 0 5 0 0 INIT/REF INDEX",
//                         "b777 options 1 1 1 1", "b777 cdu 2 0 0 0 0 CENTRE"
//   quit                  sends the quit message and ends
//
// With --sim xplane it plays X-Plane's UDP interface instead (XPlanePeer.h), with
// no window: --address A.B.C.D[:PORT] (127.0.0.1:49000 unless given),
// --no-beacon, --version N (121400 unless given); its commands are XPlanePeer's
// and quit.
//
// It plays the FSUIPC side of two cockpit programs (CockpitPrograms.h) and
// prints every key its window receives ("keystroke Ctrl+Shift+D").
//
// Options: --sim fsx|p3d|fs9, --title TEXT, --stopped, --no-fsuipc,
// --no-module, --no-fsconnect, --stamp, --lvar NAME=VALUE (a local variable; repeatable),
// --input-event NAME=VALUE (an input event of the aircraft; repeatable). Everything it does is printed, one line
// each; with --stamp each line starts with the steady clock in seconds (on Linux
// CLOCK_MONOTONIC), which tools/bench reads to time events and changes.
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/Atoms.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Keyboard.h"
#include "platform/Process.h"
#include "platform/ProcessAccess.h"
#include "platform/Threading.h"
#include "platform/Window.h"
#include "tools/ConsoleCommands.h"
#include "tools/simconnect/SimConnectChannel.h"
#include "tools/simemulator/CockpitPrograms.h"
#include "tools/simemulator/FSConnectPeer.h"
#include "tools/simemulator/FSUIPCServer.h"
#include "tools/simemulator/A320StandIn.h"
#include "tools/simemulator/PmdgMsfsStandIn.h"
#include "tools/simemulator/PmdgStandIn.h"
#include "tools/simemulator/GaugeStandIns.h"
#include "tools/simemulator/IflyStandIn.h"
#include "tools/simemulator/KeystrokeRecord.h"
#include "tools/simemulator/ModuleSide.h"
#include "tools/simemulator/SimConnectServer.h"
#include "tools/simemulator/EmulatedSimulator.h"
#include "tools/simemulator/XPlanePeer.h"

namespace {

ConsoleCommands g_console;  // static: its reader may outlive main
std::atomic<bool> g_quit{false};

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The simulator this program plays, from the name it was started under.
bool kindFromName(const std::string& name, EmulatedSimulator::Kind& kind) {
    std::string n = lower(name);
    if (n == "fs9.exe" || n == "fs9") kind = EmulatedSimulator::Kind::Fs9;
    else if (n == "fsx.exe" || n == "fsx") kind = EmulatedSimulator::Kind::Fsx;
    else if (n == "prepar3d.exe" || n == "prepar3d" || n == "p3d") kind = EmulatedSimulator::Kind::Prepar3d;
    else if (n == "p3d5") kind = EmulatedSimulator::Kind::Prepar3d64;
    else if (n == "flightsimulator.exe" || n == "msfs2020") kind = EmulatedSimulator::Kind::Msfs2020;
    else if (n == "flightsimulator2024.exe" || n == "msfs2024") kind = EmulatedSimulator::Kind::Msfs2024;
    else return false;
    return true;
}

struct Emulator {
    EmulatedSimulator& sim;
    SimConnectServer& simconnect;
    ModuleSide& module;
    bool hasModule;
    GaugeStandIns& gauges;
    IflyStandIn& ifly;
    A320StandIn& a320;
    PmdgStandIn& ngx;
    PmdgStandIn& p777;
    PmdgMsfsStandIn& ng3;
    PmdgMsfsStandIn& b777;

    void flight(bool running) {
        if (sim.running == running) return;
        sim.running = running;
        simconnect.flightChanged(running);
        EmulatedSimulator::say("flight %s", running ? "started" : "stopped");
    }

    void run(const std::string& line) {
        std::string command = line.substr(0, line.find(' '));
        std::string rest = line.size() > command.size() ? line.substr(command.size() + 1) : std::string();
        command = lower(command);
        if (command.empty()) return;
        if (command == "set") {
            std::size_t eq = rest.find('=');
            if (eq == std::string::npos) return EmulatedSimulator::say("error: set NAME = VALUE");
            std::string name = EmulatedSimulator::key(rest.substr(0, eq));
            sim.setVariable(name, std::strtod(rest.c_str() + eq + 1, nullptr));
            EmulatedSimulator::say("variable %s = %g", name.c_str(), sim.variable(name));
        } else if (command == "get") {
            std::string name = EmulatedSimulator::key(rest);
            EmulatedSimulator::say("variable %s = %g", name.c_str(), sim.variable(name));
        } else if (command == "lvar") {
            const std::size_t eq = rest.find('=');
            const std::string name = EmulatedSimulator::key(rest.substr(0, eq));
            if (name.empty()) return EmulatedSimulator::say("error: lvar NAME [= VALUE]");
            if (eq != std::string::npos) sim.setLocalVariable(name, std::strtod(rest.c_str() + eq + 1, nullptr));
            if (!sim.hasLocalVariable(name)) return EmulatedSimulator::say("lvar %s unknown", name.c_str());
            EmulatedSimulator::say("lvar %s = %g", name.c_str(), sim.localVariable(name));
        } else if (command == "input-event") {
            const std::size_t eq = rest.find('=');
            const std::string name = EmulatedSimulator::key(rest.substr(0, eq));
            if (name.empty() || name.size() > 63) return EmulatedSimulator::say("error: input-event NAME [= VALUE]");
            if (eq != std::string::npos) sim.setInputEvent(name, std::strtod(rest.c_str() + eq + 1, nullptr));
            if (!sim.hasInputEvent(name)) return EmulatedSimulator::say("input event %s unknown", name.c_str());
            EmulatedSimulator::say("input event %s = %g", name.c_str(), sim.inputEvent(name));
        } else if (command == "title") {
            sim.title = rest.substr(0, 255);
            EmulatedSimulator::say("title %s", sim.title.c_str());
        } else if (command == "stop") {
            flight(false);
        } else if (command == "start") {
            flight(true);
        } else if (command == "offset" || command == "peek") {
            unsigned long offset = 0, size = 0, value = 0;
            int n = std::sscanf(rest.c_str(), "%lx %lu %lu", &offset, &size, &value);
            if (n < 2 || size > 4 || offset >= EmulatedSimulator::kOffsetSpace) return EmulatedSimulator::say("error: offset HEX SIZE VALUE");
            if (command == "offset") sim.putOffset(offset, size, value);
            EmulatedSimulator::say("offset 0x%04lX %lu = %u", offset, size, static_cast<unsigned>(sim.offset(offset, size)));
        } else if (command == "module") {
            if (!hasModule) return EmulatedSimulator::say("error: no module");
            module.setPresent(lower(rest) != "off");
            EmulatedSimulator::say("module %s", lower(rest) != "off" ? "on" : "off");
        } else if (command == "modvar") {
            auto it = sim.moduleNames.find(rest);
            EmulatedSimulator::say("modvar %s = %g", rest.c_str(), it == sim.moduleNames.end() ? 0.0 : it->second);
        } else if (command == "clientdata") {
            char name[128] = {}, hex[4096] = {};
            unsigned offset = 0;
            if (std::sscanf(rest.c_str(), "%127s %u %4095s", name, &offset, hex) != 3)
                return EmulatedSimulator::say("error: clientdata NAME OFFSET HEXBYTES");
            auto& bytes = simconnect.areas[name];
            if (bytes.empty()) bytes.assign(8192, 0);
            for (std::size_t i = 0; hex[2 * i] && hex[2 * i + 1]; ++i) {
                char pair[3] = {hex[2 * i], hex[2 * i + 1], 0};
                if (offset + i < bytes.size()) bytes[offset + i] = static_cast<std::uint8_t>(std::strtoul(pair, nullptr, 16));
            }
            simconnect.clientDataChanged(name);
            EmulatedSimulator::say("clientdata %s written", name);
        } else if (command == "gauge") {
            gauges.run(rest);
        } else if (command == "counts") {
            EmulatedSimulator::say("requests fsuipc %llu fsconnect %llu module %llu",
                                   static_cast<unsigned long long>(sim.fsuipcRequests),
                                   static_cast<unsigned long long>(sim.fsconnectRequests),
                                   static_cast<unsigned long long>(sim.moduleRequests));
        } else if (command == "clock") {
            EmulatedSimulator::say("clock");
        } else if (command == "ifly") {
            ifly.run(rest);
        } else if (command == "a320") {
            a320.run(rest);
        } else if (command == "ngx") {
            ngx.run(rest);
        } else if (command == "p777") {
            p777.run(rest);
        } else if (command == "ng3") {
            ng3.run(rest);
        } else if (command == "b777") {
            b777.run(rest);
        } else if (command == "quit") {
            g_quit = true;
        } else if (command == "help") {
            EmulatedSimulator::say("commands: set NAME = VALUE, get NAME, lvar NAME [= VALUE], input-event NAME [= VALUE], title TEXT, stop, start, offset HEX SIZE VALUE, "
                           "peek HEX SIZE, module on|off, modvar NAME, clientdata NAME OFFSET HEX, gauge ..., ifly ..., a320 ..., ngx ..., p777 ..., ng3 ..., b777 ..., counts, clock, quit");
        } else {
            EmulatedSimulator::say("error: unknown command %s", command.c_str());
        }
    }
};

// X-Plane's network interface: no window, no process of a Flight Simulator.
int runXPlane(int argc, char** argv) {
    XPlanePeer::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--sim" && i + 1 < argc) {
            ++i;
        } else if (a == "--address" && i + 1 < argc) {
            unsigned b[4] = {}, port = xplane::kDefaultPort;
            const int n = std::sscanf(argv[++i], "%u.%u.%u.%u:%u", &b[0], &b[1], &b[2], &b[3], &port);
            if (n < 4 || b[0] > 255 || b[1] > 255 || b[2] > 255 || b[3] > 255 || port == 0 || port > 65535) {
                std::fprintf(stderr, "simemulator: --address takes A.B.C.D[:PORT]\n");
                return 1;
            }
            options.address = platform::Ipv4Endpoint{
                {static_cast<std::uint8_t>(b[0]), static_cast<std::uint8_t>(b[1]), static_cast<std::uint8_t>(b[2]),
                 static_cast<std::uint8_t>(b[3])},
                static_cast<std::uint16_t>(port)};
        } else if (a == "--no-beacon") {
            options.beacon = false;
        } else if (a == "--version" && i + 1 < argc) {
            options.version = std::atoi(argv[++i]);
        } else if (a == "--stamp") {
            EmulatedSimulator::stampLines(true);
        } else {
            std::fprintf(stderr, "usage: simemulator --sim xplane [--address A.B.C.D[:PORT]] [--no-beacon] "
                                 "[--version N] [--stamp]\n");
            return 1;
        }
    }
    if (platform::startSockets() != 0) return 1;
    XPlanePeer peer(options);
    if (!peer.start()) return 1;
    g_console.start();
    char where[16] = {};
    platform::formatAddress(options.address, where, sizeof where);
    EmulatedSimulator::say("simulator X-Plane ready: UDP %s:%u, beacon %s, version %d", where,
                           static_cast<unsigned>(options.address.port), options.beacon ? "on" : "off",
                           static_cast<int>(options.version));
    while (!g_quit && !platform::stopRequested()) {
        std::string line;
        while (g_console.take(line)) {
            if (line == "quit") g_quit = true;
            else if (!peer.run(line)) EmulatedSimulator::say("error: unknown command %s", line.c_str());
        }
        peer.poll(platform::tickCount());
        platform::sleepMs(2);
    }
    EmulatedSimulator::say("simulator quit");
    std::fflush(stdout);
    std::_Exit(0);  // the console reader may still wait for a line
}

}  // namespace

int main(int argc, char** argv) {
    platform::installStopRequestHandler();
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--sim" && lower(argv[i + 1]) == "xplane") return runXPlane(argc, argv);

    EmulatedSimulator::Kind kind = EmulatedSimulator::Kind::Fsx;
    char ownName[64] = {};
    platform::ProcessHandle self = platform::openProcess(platform::currentProcessId());
    platform::processExecutableName(self, ownName, sizeof ownName);
    platform::closeProcess(self);
    kindFromName(ownName, kind);
    // Prepar3D keeps its executable's name: a file of version 4 or more (the
    // build's Prepar3D v5 copy) plays the 64-bit one.
    if (kind == EmulatedSimulator::Kind::Prepar3d) {
        platform::ProgramVersion version;
        platform::readFileVersion(platform::executablePath().c_str(), version);
        if (version.major >= 4) kind = EmulatedSimulator::Kind::Prepar3d64;
    }

    std::string title;
    std::vector<std::pair<std::string, double>> localVariables, inputEvents;
    bool stopped = false, fsuipc = true, module = true, fsconnect = true;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--sim" && i + 1 < argc) {
            if (!kindFromName(argv[++i], kind)) {
                std::fprintf(stderr, "simemulator: --sim takes fsx, p3d, p3d5, msfs2020, msfs2024 or fs9\n");
                return 1;
            }
        } else if (a == "--title" && i + 1 < argc) {
            title = argv[++i];
        } else if (a == "--stopped") {
            stopped = true;
        } else if (a == "--no-fsuipc") {
            fsuipc = false;
        } else if (a == "--no-module") {
            module = false;
        } else if (a == "--no-fsconnect") {
            fsconnect = false;
        } else if (a == "--stamp") {
            EmulatedSimulator::stampLines(true);
        } else if (a == "--lvar" && i + 1 < argc && std::strchr(argv[i + 1], '=') && argv[i + 1][0] != '=') {
            const std::string given = argv[++i];
            const std::size_t eq = given.find('=');
            localVariables.emplace_back(given.substr(0, eq), std::strtod(given.c_str() + eq + 1, nullptr));
        } else if (a == "--input-event" && i + 1 < argc && std::strchr(argv[i + 1], '=') && argv[i + 1][0] != '=') {
            const std::string given = argv[++i];
            const std::size_t eq = given.find('=');
            inputEvents.emplace_back(given.substr(0, eq), std::strtod(given.c_str() + eq + 1, nullptr));
        } else {
            std::fprintf(stderr,
                         "usage: simemulator [--sim fsx|p3d|p3d5|msfs2020|msfs2024|fs9] [--title TEXT] [--stopped] [--no-fsuipc] "
                         "[--no-module] [--no-fsconnect] [--stamp] [--lvar NAME=VALUE]... [--input-event NAME=VALUE]...\n");
            return 1;
        }
    }

    EmulatedSimulator sim(kind);
    if (!title.empty()) sim.title = title.substr(0, 255);
    for (const auto& [name, value] : localVariables) sim.setLocalVariable(name, value);
    for (const auto& [name, value] : inputEvents) sim.setInputEvent(name, value);
    sim.running = !stopped;
    SimConnectServer simconnect(sim);
    FSUIPCServer fsuipcServer(sim);
    FSConnectPeer fsconnectPeer(sim);
    ModuleSide moduleSide(sim);
    const bool isFs9 = kind == EmulatedSimulator::Kind::Fs9;
    // Flight Simulator 2020 and 2024 load no in-simulator module.
    const bool isMsfs = kind == EmulatedSimulator::Kind::Msfs2020 || kind == EmulatedSimulator::Kind::Msfs2024;
    const bool hasModule = module && !isFs9 && !isMsfs;
    CockpitPrograms cockpitPrograms(sim);
    // Add-on gauges go where the simulator keeps them: its "Gauges" folder.
    const std::string program = platform::executablePath();
    GaugeStandIns gauges(kind, program.substr(0, program.find_last_of("/\\") + 1) + "Gauges");
    KeystrokeRecord keys;
    IflyStandIn ifly;
    // The A320's module lies in the simulator's own folder.
    A320StandIn a320(program.substr(0, program.find_last_of("/\\")));
    // So do the PMDG modules; the NGX takes the controls set in its control area.
    PmdgStandIn ngx(PmdgStandIn::kNgx, program.substr(0, program.find_last_of("/\\")), simconnect);
    PmdgStandIn p777(PmdgStandIn::k777x, program.substr(0, program.find_last_of("/\\")), simconnect);
    // The PMDG 737 and 777 for Flight Simulator 2020/2024 speak only through their SDK's areas.
    PmdgMsfsStandIn ng3(PmdgMsfsStandIn::kNg3, simconnect);
    PmdgMsfsStandIn b777(PmdgMsfsStandIn::k777, simconnect);
    simconnect.onClientDataSet = [&ngx, &ng3, &b777](const std::string& area) {
        if (area == PmdgStandIn::kControlArea) ngx.controlSet();
        if (area == ng3.controlArea()) ng3.controlSet();
        if (area == b777.controlArea()) b777.controlSet();
    };
    Emulator emulator{sim, simconnect, moduleSide, hasModule, gauges, ifly, a320, ngx, p777, ng3, b777};

    const std::uint32_t openMessage = platform::registerWindowMessage(SimConnectChannel::kOpenMessage);
    const std::uint32_t fsuipcMessage = platform::registerWindowMessage("FsasmLib:IPC");
    const std::uint32_t fsconnectMessage = platform::registerWindowMessage("WM_FSCONNECT");

    platform::WindowHandle mainWindow = platform::createWindow(
        {sim.windowClass()}, sim.windowTitle(),
        [&](platform::WindowHandle, std::uint32_t msg, std::uintptr_t wParam,
            std::intptr_t lParam) -> std::optional<std::intptr_t> {
            if (msg == openMessage && !isFs9) return simconnect.accept(wParam);
            if (msg == platform::MsgKeyDown || msg == platform::MsgKeyUp) {
                EmulatedSimulator::say("key %s 0x%02X%s", msg == platform::MsgKeyDown ? "down" : "up",
                               static_cast<unsigned>(wParam), (lParam & (1 << 24)) ? " extended" : "");
                keys.key(msg == platform::MsgKeyDown, static_cast<std::uint32_t>(wParam));
                return 0;
            }
            if (msg == platform::MsgClose) {
                g_quit = true;
                return 0;
            }
            return std::nullopt;
        });
    if (!mainWindow) {
        std::fprintf(stderr, "simemulator: cannot create the simulator window (is another one running?)\n");
        return 1;
    }
    // A simulator's window is on the screen: keystrokes reach it only when it
    // can be brought to the front.
    platform::showWindow(mainWindow);
    platform::WindowHandle fsuipcWindow = 0, fsconnectWindow = 0;
    if (fsuipc)
        fsuipcWindow = platform::createWindow(
            {"UIPCMAIN"}, "UIPCMAIN",
            [&](platform::WindowHandle, std::uint32_t msg, std::uintptr_t wParam,
                std::intptr_t) -> std::optional<std::intptr_t> {
                if (msg == fsuipcMessage) {
                    ++sim.fsuipcRequests;
                    return fsuipcServer.process(wParam);
                }
                return std::nullopt;
            });
    if (isFs9 && fsconnect)
        fsconnectWindow = platform::createWindow(
            {"FSCONNECT8"}, "FSConnect",
            [&](platform::WindowHandle, std::uint32_t msg, std::uintptr_t wParam,
                std::intptr_t lParam) -> std::optional<std::intptr_t> {
                if (msg == fsconnectMessage) {
                    ++sim.fsconnectRequests;
                    return fsconnectPeer.process(wParam, lParam);
                }
                return std::nullopt;
            });
    if (hasModule && !moduleSide.start()) EmulatedSimulator::say("error: cannot open KRIPCFILEMAP");

    g_console.start();
    platform::setFineTimerResolution(true);
    EmulatedSimulator::say("simulator %s ready: %s%s%s%s, title \"%s\", flight %s", ownName[0] ? ownName : "simemulator",
                   sim.windowTitle(), isFs9 ? (fsconnectWindow ? ", FSConnect" : "") : ", SimConnect",
                   fsuipcWindow ? ", FSUIPC" : "", hasModule ? ", module" : "", sim.title.c_str(),
                   sim.running ? "running" : "stopped");

    std::uint32_t lastClock = 0;
    while (!g_quit && !platform::stopRequested()) {
        for (int i = 0; i < 32; ++i)
            if (platform::pumpOneMessage() != platform::PumpResult::Dispatched) break;
        std::string line;
        while (g_console.take(line)) emulator.run(line);
        const std::uint32_t now = platform::tickCount();
        simconnect.poll(now);
        moduleSide.poll();
        cockpitPrograms.poll();
        ifly.poll(now);
        if (now - lastClock >= 250) {
            sim.tickClock();
            lastClock = now;
        }
        platform::sleepMs(1);
    }

    simconnect.quit();
    gauges.unloadAll();
    ifly.off();
    a320.unload();
    ngx.unload();
    p777.unload();
    if (hasModule) moduleSide.stop();
    if (fsconnectWindow) platform::destroyWindow(fsconnectWindow);
    if (fsuipcWindow) platform::destroyWindow(fsuipcWindow);
    platform::destroyWindow(mainWindow);
    platform::setFineTimerResolution(false);
    EmulatedSimulator::say("simulator quit");
    std::fflush(stdout);
    std::_Exit(0);  // the console reader may still wait for a line
}
