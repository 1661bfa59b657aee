// A cockpit flown end to end: KRInterface, the simulator emulator as FSX (and
// as Flight Simulator 2020, 2024 and Prepar3D v5), a virtual autopilot panel
// (APL737) and NAV radio (NRD737) with the Default profile.
#include "SimulatorProcesses.h"
#include "interface/aircraft/ProfileRegistry.h"
#include "tools/virtualdevice/VirtualDevice.h"

namespace {

using namespace krtest;

// The NAV radio's switch and value windows.
constexpr int kSwitchNav1Transfer = 0;
constexpr int kNav1StandbyWhole = 0, kNav1StandbyDecimals = 1, kNav1ActiveWhole = 2, kNav1ActiveDecimals = 3;

class Scenario : public SimulatorProcesses {
protected:
    // The number a display shows, read from its digit positions (rightmost first);
    // -1 while any of them is blank or unset.
    static int shown(const vdev::VirtualDevice& panel, std::initializer_list<int> positions) {
        int value = 0, scale = 1;
        for (int p : positions) {
            const int d = panel.digit(p);
            if (d < 0 || d > 9) return -1;
            value += d * scale;
            scale *= 10;
        }
        return value;
    }
    // The NAV radio's windows, for a failure message.
    static std::string radioValues(const vdev::VirtualDevice& radio) {
        std::string all;
        for (int i = 0; i < 6; ++i) all += std::to_string(radio.value(i)) + " ";
        return all;
    }
    // Waits until the NAV radio shows NAV1 active and standby as given.
    bool nav1Shows(const vdev::VirtualDevice& radio, int active, int activeDecimals, int standby, int standbyDecimals) {
        return waitFor([&] {
            return radio.value(kNav1ActiveWhole) == active && radio.value(kNav1ActiveDecimals) == activeDecimals &&
                   radio.value(kNav1StandbyWhole) == standby && radio.value(kNav1StandbyDecimals) == standbyDecimals;
        }, 10);
    }
    // The autopilot panel flies the emulator started as `executable` (with
    // `args`), which KRInterface calls `name`.
    void flyTheAutopilotPanel(const std::string& executable, const std::vector<std::string>& args,
                              const char* name, const std::string& windowsProgram = "simemulator.exe") {
        int sim = -1;
        startSimulator(executable, sim, args, windowsProgram);
        pid_t kri = startInterface();
        ASSERT_TRUE(waitLog(std::string(" - FSCommMgr - FS name = ") + name, 15)) << log();
        const int port = listenerPort();
        ASSERT_GT(port, 0) << log();

        auto device = connectDevice("APL737", port);
        vdev::VirtualDevice& panel = *device;
        ASSERT_TRUE(waitLog(" - krinterface_core - Device APL 737 sw:")) << log();
        // The panel's maps are loaded by the device update when the profile came
        // first, else by the aircraft change: either way once.
        ASSERT_TRUE(waitLog(":LoadInputMap APL737", 30)) << log();

        // CMD A, pressed and let go, reaches the simulator once as AP_MASTER (the
        // Default table binds the button's release), and its lamp comes on.
        const int before = emulatorCount("event AP_MASTER");
        ASSERT_TRUE(panel.setSwitch(2, 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(panel.setSwitch(2, 0));
        EXPECT_TRUE(waitFor([&] { return emulatorCount("event AP_MASTER") == before + 1; }, 5)) << read(emulatorOutput);
        EXPECT_TRUE(waitFor([&] { return panel.led(2) == 1; }, 5)) << "CMD A lamp";

        // The heading knob: three detents, three HEADING_BUG_INC, and the window follows.
        // The heading set first differs from the emulator's own (100), so the window
        // shows it only once the emulator has taken the command.
        command(sim, "set AUTOPILOT HEADING LOCK DIR = 120");
        EXPECT_TRUE(waitFor([&] { return shown(panel, {14, 15, 16}) == 120; }, 5)) << shown(panel, {14, 15, 16});
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(panel.turn(3, 1));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(waitFor([&] { return emulatorCount("event HEADING_BUG_INC") == 3; }, 5)) << read(emulatorOutput);
        EXPECT_TRUE(waitFor([&] { return shown(panel, {14, 15, 16}) == 123; }, 5)) << shown(panel, {14, 15, 16});

        // The simulator's autopilot lights reach the lamps.
        command(sim, "set AUTOPILOT ALTITUDE LOCK = 1");
        EXPECT_TRUE(waitFor([&] { return panel.led(5) == 1; }, 5)) << "ALT HOLD lamp";
        command(sim, "set AUTOPILOT ALTITUDE LOCK = 0");
        EXPECT_TRUE(waitFor([&] { return panel.led(5) == 0; }, 5)) << "ALT HOLD lamp off";

        // A selected vertical speed of -1500 shows 1500 with the minus symbol.
        command(sim, "set AUTOPILOT VERTICAL HOLD VAR = -1500");
        EXPECT_TRUE(waitFor([&] { return shown(panel, {3, 4, 5, 6}) == 1500; }, 5)) << shown(panel, {3, 4, 5, 6});
        EXPECT_TRUE(waitFor([&] { return panel.digit(7) == 4; }, 5)) << "symbol " << panel.digit(7);

        // Panel lighting on gives backlight level 30.
        command(sim, "set Light Panel = 1");
        EXPECT_TRUE(waitFor([&] { return panel.channel(4) == 30 && panel.channel(1) == 1; }, 5))
            << panel.channel(1) << " " << panel.channel(4);

        // The NAV radio shows the simulator's NAV1 pair (110.50 active, 113.90
        // standby), and its transfer switch swaps them.
        auto radio = connectDevice("NRD737", port);
        EXPECT_TRUE(nav1Shows(*radio, 110, 50, 113, 90)) << radioValues(*radio);
        const int swapsBefore = emulatorCount("event NAV1_RADIO_SWAP");
        ASSERT_TRUE(radio->setSwitch(kSwitchNav1Transfer, 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(radio->setSwitch(kSwitchNav1Transfer, 0));
        EXPECT_TRUE(waitFor([&] { return emulatorCount("event NAV1_RADIO_SWAP") == swapsBefore + 1; }, 5))
            << read(emulatorOutput);
        EXPECT_TRUE(nav1Shows(*radio, 113, 90, 110, 50)) << radioValues(*radio);

        // The simulator goes: the panel goes dark.
        command(sim, "quit");
        ASSERT_TRUE(waitLog(" - krinterface_core - FS disconnected ... ", 15)) << log();
        EXPECT_TRUE(waitFor([&] { return panel.led(2) == 0 && panel.channel(1) == 0 && panel.digit(14) == 15; }, 5))
            << panel.led(2) << " " << panel.channel(1) << " " << panel.digit(14);
        EXPECT_TRUE(waitLog("krinterface_process:ClearOutputMap APL737"));

        // Under Wine the signal ends the Windows program without its own ending,
        // and the fixture ends it.
        if (!underWine()) stopInterface(kri);
    }
};

TEST_F(Scenario, AutopilotPanelFliesTheDefaultAircraft) { flyTheAutopilotPanel("fsx.exe", {}, "Flight Simulator X"); }

// The 64-bit simulators through SimConnect alone: no FSUIPC, no module.
TEST_F(Scenario, AutopilotPanelFliesTheDefaultAircraftInFlightSimulator2020) {
    flyTheAutopilotPanel("FlightSimulator.exe", {"--no-fsuipc"}, "Microsoft Flight Simulator 2020");
    EXPECT_TRUE(waitLog(" - FSCommMgr - Microsoft Flight Simulator 2020 loads no DLL modules: no module channel"));
}

TEST_F(Scenario, AutopilotPanelFliesTheDefaultAircraftInFlightSimulator2024) {
    flyTheAutopilotPanel("FlightSimulator2024.exe", {"--no-fsuipc"}, "Microsoft Flight Simulator 2024");
}

// Prepar3D v5 is told by its executable's file version, which only a Windows
// program carries: the build's p3d5/Prepar3D.exe (tests/wine/scenario64.sh).
TEST_F(Scenario, AutopilotPanelFliesTheDefaultAircraftInPrepar3D5) {
    if (!underWine()) GTEST_SKIP() << "a native program has no file version to make it Prepar3D v5";
    flyTheAutopilotPanel("Prepar3D.exe", {"--no-fsuipc"}, "Prepar3D v5", "p3d5/Prepar3D.exe");
}

// X-Plane, played by the emulator over UDP: found at the settings' address on
// 127.0.0.2 (standing for another computer) or by its beacon, flown with the
// Default profile's datarefs and commands, stopped and started again.
class XPlaneScenario : public Scenario {
protected:
    static constexpr const char* kHeading = "sim/cockpit2/autopilot/heading_dial_deg_mag_pilot";

    // The emulated X-Plane with `args` and KRInterface with `setting` in [SETUP];
    // true once KRInterface says it found `name`.
    bool startXPlane(const std::vector<std::string>& args, const std::string& setting, const std::string& name) {
        std::ofstream(work + "/KRInterface.ini", std::ios::binary) << "[SETUP]\r\nLOG=YES\r\nPORT=0\r\n" << setting;
        std::vector<std::string> all = {"--sim", "xplane"};
        all.insert(all.end(), args.begin(), args.end());
        // X-Plane stands for another computer's program: the native emulator plays
        // it even when KRInterface is the Windows program under Wine (whose sockets
        // bound to 127.0.0.2 answer from 127.0.0.1, which the link refuses).
        const std::string windows = windowsBin;
        windowsBin.clear();
        startSimulator("xplane", sim, all);
        windowsBin = windows;
        kri = startInterface();
        return waitLog(" - FSCommMgr - FS name = " + name + " ", underWine() ? 120 : 15);
    }
    // The number of commands `path` the emulator ran.
    int commands(const std::string& path) { return emulatorCount("command " + path + "\n"); }

    void flyAndRestart(const std::string& name) {
        // The control-panel block is read from its native shared memory.
        if (!underWine()) {
            EXPECT_TRUE(waitFor([&] { return panelSimulator() == 14; }, 5)) << panelSimulator();
        }
        const int port = listenerPort();
        ASSERT_GT(port, 0) << log();
        auto device = connectDevice("APL737", port);
        vdev::VirtualDevice& panel = *device;
        ASSERT_TRUE(waitLog(":LoadInputMap APL737", 30)) << log();

        // CMD A, pressed and let go: the autopilot engages once and its lamp comes on.
        ASSERT_TRUE(panel.setSwitch(2, 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(panel.setSwitch(2, 0));
        EXPECT_TRUE(waitFor([&] { return commands("sim/autopilot/servos_toggle") == 1; }, 5)) << read(emulatorOutput);
        EXPECT_TRUE(waitFor([&] { return panel.led(2) == 1; }, 5)) << "CMD A lamp";

        // The heading: set in X-Plane, then three detents up.
        command(sim, std::string("set ") + kHeading + " = 120");
        EXPECT_TRUE(waitFor([&] { return shown(panel, {14, 15, 16}) == 120; }, 5)) << shown(panel, {14, 15, 16});
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(panel.turn(3, 1));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(waitFor([&] { return commands("sim/autopilot/heading_up") == 3; }, 5)) << read(emulatorOutput);
        EXPECT_TRUE(waitFor([&] { return shown(panel, {14, 15, 16}) == 123; }, 5)) << shown(panel, {14, 15, 16});

        // V/S -1500: 1500 with the minus symbol; the panel lights' rheostat: backlight 30.
        command(sim, "set sim/cockpit2/autopilot/vvi_dial_fpm = -1500");
        EXPECT_TRUE(waitFor([&] { return shown(panel, {3, 4, 5, 6}) == 1500; }, 5)) << shown(panel, {3, 4, 5, 6});
        EXPECT_TRUE(waitFor([&] { return panel.digit(7) == 4; }, 5)) << "symbol " << panel.digit(7);
        command(sim, "set sim/cockpit2/switches/panel_brightness_ratio[0] = 0.6");
        EXPECT_TRUE(waitFor([&] { return panel.channel(4) == 30 && panel.channel(1) == 1; }, 5))
            << panel.channel(1) << " " << panel.channel(4);

        // The NAV radio: X-Plane's NAV1 pair, the transfer switch, the standby's MHz knob.
        auto radio = connectDevice("NRD737", port);
        EXPECT_TRUE(nav1Shows(*radio, 110, 50, 113, 90)) << radioValues(*radio);
        ASSERT_TRUE(radio->setSwitch(kSwitchNav1Transfer, 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(radio->setSwitch(kSwitchNav1Transfer, 0));
        EXPECT_TRUE(waitFor([&] { return commands("sim/radios/nav1_standy_flip") == 1; }, 5)) << read(emulatorOutput);
        EXPECT_TRUE(nav1Shows(*radio, 113, 90, 110, 50)) << radioValues(*radio);
        ASSERT_TRUE(radio->turn(1, 1));
        EXPECT_TRUE(waitFor([&] { return commands("sim/radios/stby_nav1_coarse_up") == 1; }, 5)) << read(emulatorOutput);
        EXPECT_TRUE(nav1Shows(*radio, 113, 90, 111, 50)) << radioValues(*radio);

        // X-Plane stops answering: the link is lost and the panel goes dark.
        command(sim, "stop");
        ASSERT_TRUE(waitLog(" - krinterface_core - FS disconnected ... ", 15)) << log();
        EXPECT_TRUE(waitLog(" - XPlaneComm - X-Plane at " + name.substr(name.find(" at ") + 4) +
                            ": no answer for 3000 ms, link lost "));
        EXPECT_TRUE(waitFor([&] { return panel.led(2) == 0 && panel.channel(1) == 0 && panel.digit(14) == 15; }, 5))
            << panel.led(2) << " " << panel.channel(1) << " " << panel.digit(14);

        // Natively the tray's changes reach standard error, one line each: the
        // first tip, the simulator and devices linked, the simulator lost.
        if (!underWine()) {
            const std::string out = read(root + "/kri.out");
            for (const char* line : {"no notification area: tip Kestrova Interface Lite Version ",
                                     "no notification area: status icon 162\n",
                                     "no notification area: status icon 134\n"})
                EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
        }

        // It comes back: found again by itself, and the panel shows X-Plane's state.
        command(sim, "start");
        ASSERT_TRUE(waitLog(" - FSCommMgr - FS name = " + name + " ", 20, 2)) << log();
        EXPECT_TRUE(waitFor([&] { return panel.led(2) == 1 && shown(panel, {14, 15, 16}) == 123; }, 10))
            << panel.led(2) << " " << shown(panel, {14, 15, 16});
        EXPECT_TRUE(nav1Shows(*radio, 113, 90, 111, 50)) << radioValues(*radio);
        // Under Wine the signal ends the Windows program without its own ending,
        // and the fixture ends it.
        if (!underWine()) stopInterface(kri);
    }

    int sim = -1;
    pid_t kri = -1;
};

TEST_F(XPlaneScenario, FoundAtTheConfiguredAddressOnAnotherComputer) {
    ASSERT_TRUE(startXPlane({"--address", "127.0.0.2", "--no-beacon"}, "XPLANE=127.0.0.2:49000\r\n",
                            "X-Plane 12 at 127.0.0.2:49000"))
        << log();
    EXPECT_EQ(logCount("beacon from"), 0);
    flyAndRestart("X-Plane 12 at 127.0.0.2:49000");
}

TEST_F(XPlaneScenario, FoundByItsBeacon) {
    ASSERT_TRUE(startXPlane({"--address", "127.0.0.2", "--version", "115200"}, "", "X-Plane 11 at 127.0.0.2:49000"))
        << log();
    EXPECT_TRUE(waitLog(" - XPlaneFinder - X-Plane 11 beacon from 127.0.0.2:49000 (emulated-xplane) "));
    flyAndRestart("X-Plane 11 at 127.0.0.2:49000");
}

// Bad datagrams are left out with a log line; the link and the panel go on.
TEST_F(XPlaneScenario, BadDatagramsAreLeftOut) {
    ASSERT_TRUE(startXPlane({"--address", "127.0.0.2", "--no-beacon"}, "XPLANE=127.0.0.2\r\n",
                            "X-Plane 12 at 127.0.0.2:49000"))
        << log();
    const int port = listenerPort();
    ASSERT_GT(port, 0) << log();
    auto panel = connectDevice("APL737", port);
    ASSERT_TRUE(waitLog(":LoadInputMap APL737", 30)) << log();
    const std::pair<const char*, const char*> cases[] = {
        {"short", "left out: short packet"},
        {"long", "left out: long packet"},
        {"unknown", "left out: unknown packet"},
        {"index", "left out: index 9999 not asked for"},
        {"foreign", "left out: foreign address"},
        {"flood", "left out: flood, more than 500 datagrams in a second"},
    };
    for (const auto& [kind, line] : cases) {
        command(sim, std::string("junk ") + kind);
        EXPECT_TRUE(waitLog(line, 10)) << kind << "\n" << log();
    }
    EXPECT_TRUE(waitLog("datagram from 127.0.0.3:"));
    command(sim, std::string("set ") + kHeading + " = 200");
    EXPECT_TRUE(waitFor([&] { return shown(*panel, {14, 15, 16}) == 200; }, 5)) << shown(*panel, {14, 15, 16});
    EXPECT_EQ(logCount("FS disconnected"), 0);
    if (!underWine()) stopInterface(kri);
}

}  // namespace

namespace {

using namespace krtest;

class CoreCycle : public Scenario {};

// The status shown in the tray: devices only (134), then the pass that links
// the simulator shows both at once (162).
TEST_F(CoreCycle, StatusGoesFromDevicesOnlyToBothInThePassThatLinks) {
    pid_t kri = start(kBin + "/KRInterface", {}, root + "/kri.out");
    const int port = listenerPort();
    ASSERT_GT(port, 0) << log();
    auto panel = connectDevice("APL737", port);
    ASSERT_TRUE(waitLog(" - Tray - no notification area: status icon 134 ")) << log();
    int sim = -1;
    startSimulator("fsx.exe", sim);
    ASSERT_TRUE(waitLog(" - Tray - no notification area: status icon 162 ")) << log();
    const std::string all = log();
    EXPECT_EQ(all.find("status icon 163"), std::string::npos) << "simulator-only status shown in between";
    kill(kri, SIGTERM);
    EXPECT_EQ(waitExit(kri), 0);
}

// A 737 CDU terminal has nothing to show with the Default profile: it is told
// so and let go after about a second. A profile choice equal to the current
// one changes nothing.
TEST_F(CoreCycle, CduTerminalIsRefusedWithDefaultAndTheSameProfileIsNoRequest) {
    // The user's list names Default for this aircraft: profile id 0.
    const std::string settings = "[SETUP]\r\nLOG=YES\r\nPORT=0\r\n"
                                 "[fltsim.0]\r\ntitle=Kestrova Test\r\nclass=Default\r\nfsversion=10\r\n";
    std::ofstream(work + "/KRInterface.ini", std::ios::binary) << settings;
    int sim = -1;
    startSimulator("fsx.exe", sim);
    pid_t kri = start(kBin + "/KRInterface", {}, root + "/kri.out");
    const int port = listenerPort();
    ASSERT_GT(port, 0) << log();
    ASSERT_TRUE(waitLog(" - AircraftMgr - Kestrova Test Aircraft instance created ")) << log();
    EXPECT_EQ(logCount("alias=Default, id=0"), 1) << log();

    auto cdu = connectDevice("FMT", port);
    const auto refused = [](const std::vector<vdev::Output>& outs) {
        for (const vdev::Output& o : outs)
            if (o.kind == vdev::Output::TextLine &&
                std::string(o.bytes.begin(), o.bytes.end()).find("MSG:This device cannot be used on current aircraft !") != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(cdu->waitFor(refused, 10000));
    EXPECT_TRUE(cdu->waitForClose(5000)) << "the terminal's connection stays open";

    // The current profile chosen again, and an id outside the list: no request.
    for (const std::string& id : {std::string("0"), std::to_string(kProfileCount)}) {
        const std::string send = "KR_RUNTIME_DIR=" + root + "/run " + kBin + "/krmsg KRINTERFACE KRInterface 0x8101 " + id;
        ASSERT_EQ(std::system((send + " >/dev/null").c_str()), 0) << send;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_EQ(logCount("instance created"), 1) << id;
    }
    EXPECT_EQ(read(work + "/KRInterface.ini"), settings);
    kill(kri, SIGTERM);
    EXPECT_EQ(waitExit(kri), 0);
}

}  // namespace
