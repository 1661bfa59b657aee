// The gauge-based, Feelthere and iFly aircraft flown end to end: KRInterface,
// the simulator emulator with the add-on's stand-in (gauge modules in its
// process, the cockpit program's FSUIPC offsets, or the iFly SDK's shared
// memories) and virtual panels and CDU terminals.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>

#include "CduTerminal.h"
#include "SimulatorProcesses.h"
#include "tools/virtualdevice/VirtualDevice.h"

namespace {

using namespace krtest;

// Panel element indexes: the 737 autopilot panel (APL737) and the E-Jet
// guidance panel (GDP190).
constexpr int kSwitchCmdA = 2, kSwitchHdg = 9;
constexpr int kLedCmdA = 2, kLedHdg = 9;
constexpr int kKnobCourse = 0, kKnobAltitude = 2;
constexpr int kValueAltitude = 2;
constexpr int kSwitchAutopilot = 7, kSwitchLeftBearing1 = 62;
constexpr int kKnobFlightPathAngle = 2;
constexpr int kKnobHeading = 3;
constexpr int kSwitchNav1Transfer = 0;  // the NAV radio (NRD737)
constexpr int kKeyA = 0;                // the 737 CDU terminal
constexpr int kSwitchLeftFd = 15, kSwitchAutothrottle = 16;

// Whether a text line starting with `text` came from a terminal's connection.
bool receivedLine(const std::vector<vdev::Output>& outputs, const std::string& text) {
    for (const vdev::Output& o : outputs)
        if (o.kind == vdev::Output::TextLine && std::string(o.bytes.begin(), o.bytes.end()).rfind(text, 0) == 0)
            return true;
    return false;
}

class GaugeScenario : public SimulatorProcesses {
protected:
    // KRInterface started, with the port of its listener.
    int startInterface() {
        interface = SimulatorProcesses::startInterface();
        return listenerPort();
    }
    bool waitEmulator(const std::string& text, int count = 1, int seconds = 10) {
        return waitFor([&] { return emulatorCount(text) >= count; }, seconds);
    }
    // Asks the emulator `query` until it answers `answer`.
    bool emulatorAnswers(const std::string& query, const std::string& answer, int seconds = 10) {
        return waitFor([&] {
            const int before = emulatorCount(answer);
            command(sim, query);
            return waitFor([&] { return emulatorCount(answer) > before; }, 1);
        }, seconds);
    }
    // A switch pressed and let go.
    void press(vdev::VirtualDevice& device, int index) {
        ASSERT_TRUE(device.setSwitch(index, 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(device.setSwitch(index, 0));
    }
    static int shown(const vdev::VirtualDevice& device, std::initializer_list<int> positions) {
        int value = 0, scale = 1;
        for (int p : positions) {
            const int d = device.digit(p);
            if (d < 0 || d > 9) return -1;
            value += d * scale;
            scale *= 10;
        }
        return value;
    }
    // The user's folders for the PMDG aircraft of Flight Simulator 2020/2024:
    // natively both programs look below the test's own; under Wine the prefix
    // has its own. The test process's setting comes back at the end.
    void useTestUserFolders() {
        const char* saved = std::getenv("LOCALAPPDATA");
        restoreUserFolders = [had = saved != nullptr, value = std::string(saved ? saved : "")] {
            if (had)
                setenv("LOCALAPPDATA", value.c_str(), 1);
            else
                unsetenv("LOCALAPPDATA");
        };
        if (underWine())
            unsetenv("LOCALAPPDATA");
        else
            setenv("LOCALAPPDATA", (root + "/local").c_str(), 1);
    }
    void TearDown() override {
        if (restoreUserFolders) restoreUserFolders();
        SimulatorProcesses::TearDown();
    }
    // KRInterface ends cleanly on SIGTERM; under Wine the signal ends the
    // Windows program without its own ending, and the fixture ends it.
    void stop() {
        if (!underWine()) stopInterface(interface);
    }

    int sim = -1;
    pid_t interface = -1;
    std::function<void()> restoreUserFolders;
};

TEST_F(GaugeScenario, FeelthereEJetWritesTheGaugeAndSendsItsShortcuts) {
    startSimulator("fsx.exe", sim);
    command(sim, "gauge load ejet.gau");
    ASSERT_TRUE(waitEmulator("gauge ejet.gau loaded at ")) << read(emulatorOutput);
    const int port = startInterface();
    ASSERT_GT(port, 0) << log();
    ASSERT_TRUE(waitLog("alias=PICEJET, id=8")) << log();
    ASSERT_TRUE(waitLog(" - FSComm - Gauge module ejet.gau at ")) << log();
    auto gdp = connectDevice("GDP190", port);
    ASSERT_TRUE(waitLog(":LoadInputMap GDP190", 30)) << log();

    // The flight path angle knob: one detent up moves the gauge's value by 0.1.
    ASSERT_TRUE(gdp->turn(kKnobFlightPathAngle, 1));
    EXPECT_TRUE(emulatorAnswers("gauge getf ejet.gau 644C:0990", "gauge ejet.gau 0x644C:0x0990 = 0.1"))
        << read(emulatorOutput);
    // The left bearing pointer: each press and release selects the next source.
    press(*gdp, kSwitchLeftBearing1);
    EXPECT_TRUE(emulatorAnswers("gauge get ejet.gau 63C0:03E8 1", "gauge ejet.gau 0x63C0:0x03E8 = 1"));
    press(*gdp, kSwitchLeftBearing1);
    EXPECT_TRUE(emulatorAnswers("gauge get ejet.gau 63C0:03E8 1", "gauge ejet.gau 0x63C0:0x03E8 = 2"));
    // The autopilot button is the add-on's shortcut C, typed into the simulator's window.
    press(*gdp, kSwitchAutopilot);
    EXPECT_TRUE(waitEmulator("keystroke C")) << read(emulatorOutput);

    // The gauge goes while flying: nothing is written, nothing breaks.
    command(sim, "gauge unload ejet.gau");
    ASSERT_TRUE(waitEmulator("gauge ejet.gau unloaded"));
    ASSERT_TRUE(gdp->turn(kKnobFlightPathAngle, 1));
    EXPECT_TRUE(waitLog(" - FSComm - Gauge module ejet.gau unloaded: its memory reads 0")) << log();
    press(*gdp, kSwitchAutopilot);
    EXPECT_TRUE(waitEmulator("keystroke C", 2)) << "KRInterface no longer serves the panel";
    EXPECT_EQ(logCount("Gauge module ejet.gau unloaded"), 1);
    stop();
}

TEST_F(GaugeScenario, Feelthere737ShowsTheGaugesLightsUntilTheGaugeGoes) {
    startSimulator("fsx.exe", sim);
    command(sim, "gauge load b733main.gau");
    ASSERT_TRUE(waitEmulator("gauge b733main.gau loaded at "));
    command(sim, "gauge set b733main.gau 6438:0040 1 1");  // CMD A engaged
    const int port = startInterface();
    ASSERT_GT(port, 0) << log();
    ASSERT_TRUE(waitLog("alias=PIC737X, id=4")) << log();
    auto apl = connectDevice("APL737", port);
    ASSERT_TRUE(waitLog(":LoadInputMap APL737", 30)) << log();

    EXPECT_TRUE(waitFor([&] { return apl->led(kLedCmdA) == 1; }, 10)) << "CMD A lamp";
    command(sim, "gauge set b733main.gau 6438:0204 1 1");  // heading select
    EXPECT_TRUE(waitFor([&] { return apl->led(kLedHdg) == 1; }, 10)) << "HDG lamp";
    // CMD A's button is the shortcut C; without a window of the profile's the
    // keys go to the simulator's.
    press(*apl, kSwitchCmdA);
    EXPECT_TRUE(waitEmulator("keystroke C")) << read(emulatorOutput);

    // The gauge goes: the lamps it lit read 0.
    command(sim, "gauge unload b733main.gau");
    EXPECT_TRUE(waitFor([&] { return apl->led(kLedCmdA) == 0 && apl->led(kLedHdg) == 0; }, 10))
        << apl->led(kLedCmdA) << " " << apl->led(kLedHdg);
    EXPECT_TRUE(waitLog(" - FSComm - Gauge module b733main.gau unloaded: its memory reads 0")) << log();
    // It comes back: the lamps follow it again.
    command(sim, "gauge load b733main.gau");
    command(sim, "gauge set b733main.gau 6438:0040 1 1");
    EXPECT_TRUE(waitFor([&] { return apl->led(kLedCmdA) == 1; }, 10)) << "CMD A lamp after the reload";
    EXPECT_EQ(logCount("Gauge module b733main.gau unloaded"), 1);
    stop();
}

TEST_F(GaugeScenario, AerosystemAndMagentaTakeCommandsInTheirOffsets) {
    std::ofstream(work + "/KRInterface.ini", std::ios::binary)
        << "[SETUP]\r\nLOG=YES\r\nPORT=0\r\n"
           "[fltsim.0]\r\ntitle=Aerosystem 737\r\nclass=AS737\r\nfsversion=10\r\n"
           "[fltsim.1]\r\ntitle=Magenta 737\r\nclass=PM737\r\nfsversion=10\r\n";
    startSimulator("fsx.exe", sim, {"--title", "Aerosystem 737-800"});
    command(sim, "offset 7374 2 120");  // the program's selected altitude: 12000 ft
    const int port = startInterface();
    ASSERT_GT(port, 0) << log();
    ASSERT_TRUE(waitLog("alias=AS737, id=11")) << log();
    EXPECT_TRUE(waitEmulator("fsuipc write 0x07E2 1 = 100")) << "the program's set-up";
    auto apl = connectDevice("APL737", port);
    ASSERT_TRUE(waitLog(":LoadInputMap APL737", 30)) << log();

    const std::initializer_list<int> altitude = {8, 9, 10, 12, 13};
    EXPECT_TRUE(waitFor([&] { return shown(*apl, altitude) == 12000; }, 10)) << shown(*apl, altitude);
    ASSERT_TRUE(apl->turn(kKnobAltitude, 3));
    EXPECT_TRUE(waitEmulator("aerosystem command 1 value 123")) << read(emulatorOutput);
    EXPECT_TRUE(waitFor([&] { return shown(*apl, altitude) == 12300; }, 10)) << shown(*apl, altitude);
    ASSERT_TRUE(apl->setSwitch(kSwitchHdg, 1));
    EXPECT_TRUE(waitEmulator("aerosystem command 16 value 0")) << read(emulatorOutput);
    EXPECT_TRUE(waitFor([&] { return apl->led(kLedHdg) == 1; }, 10)) << "HDG lamp";
    ASSERT_TRUE(apl->setSwitch(kSwitchHdg, 0));

    // Another aircraft: the Project Magenta profile.
    command(sim, "title Magenta 737");
    ASSERT_TRUE(waitLog("alias=PM737, id=5")) << log();
    ASSERT_TRUE(waitLog(":LoadInputMap APL737", 30, 2)) << log();
    EXPECT_TRUE(waitFor([&] { return apl->led(kLedHdg) == 0; }, 10)) << "HDG lamp of the new aircraft";
    ASSERT_TRUE(apl->setValue(kValueAltitude, 125));  // the panel sends hundreds of feet
    EXPECT_TRUE(waitEmulator("fsuipc write 0x540A 2 = 125")) << read(emulatorOutput);
    ASSERT_TRUE(apl->setSwitch(kSwitchHdg, 1));
    EXPECT_TRUE(waitEmulator("magenta request 0x5410 bit 25")) << read(emulatorOutput);
    EXPECT_TRUE(waitFor([&] { return apl->led(kLedHdg) == 1; }, 10)) << "HDG lamp";
    stop();
}

TEST_F(GaugeScenario, Pmdg737ReadsItsOffsetsAndTypesItsShortcuts) {
    startSimulator("fs9.exe", sim);
    command(sim, "gauge load PMDG_ACS.GAU");
    command(sim, "gauge load pmdg_737ng_main.gau");
    ASSERT_TRUE(waitEmulator("gauge pmdg_737ng_main.gau loaded at "));
    command(sim, "offset 62AD 2 360");      // selected heading
    command(sim, "offset 62BC 4 4194304");  // heading select light
    const int port = startInterface();
    ASSERT_GT(port, 0) << log();
    ASSERT_TRUE(waitLog("alias=PMDG737, id=1")) << log();
    EXPECT_TRUE(waitLog(" - FSComm - Gauge module pmdg_acs.gau at ")) << log();
    auto apl = connectDevice("APL737", port);
    ASSERT_TRUE(waitLog(":LoadInputMap APL737", 30)) << log();

    EXPECT_TRUE(waitFor([&] { return shown(*apl, {14, 15, 16}) == 0; }, 10)) << "heading 360 shows " << shown(*apl, {14, 15, 16});
    EXPECT_TRUE(waitFor([&] { return apl->led(kLedHdg) == 1; }, 10)) << "HDG lamp";
    ASSERT_TRUE(apl->turn(kKnobCourse, 1));
    EXPECT_TRUE(waitEmulator("keystroke Ctrl+Shift+D")) << read(emulatorOutput);
    press(*apl, kSwitchCmdA);
    EXPECT_TRUE(waitEmulator("keystroke A")) << read(emulatorOutput);
    stop();
}

TEST_F(GaugeScenario, Ifly737ThroughItsSdkMemoriesAndAPausedAddOnBlocksNothing) {
    startSimulator("fsx.exe", sim);
    command(sim, "gauge load iFly737-throttle.gau");
    command(sim, "ifly on");
    ASSERT_TRUE(waitEmulator("ifly on")) << read(emulatorOutput);
    command(sim, "ifly text 1 0 0 IFLY INIT");
    command(sim, "ifly attr 1 0 0 1 1");
    command(sim, "ifly digits 456 125");  // heading window
    command(sim, "ifly state 512 1");     // CMD A engaged
    ASSERT_TRUE(waitEmulator("ifly word set")) << read(emulatorOutput);
    const int port = startInterface();
    ASSERT_GT(port, 0) << log();
    ASSERT_TRUE(waitLog("alias=IFLY737, id=7")) << log();
    auto apl = connectDevice("APL737", port);
    auto cdu = connectDevice("FMT", port);
    auto nav = connectDevice("NRD737", port);
    ASSERT_TRUE(waitLog(":LoadInputMap APL737", 30)) << log();

    EXPECT_TRUE(waitFor([&] { return shown(*apl, {14, 15, 16}) == 125; }, 10)) << shown(*apl, {14, 15, 16});
    EXPECT_TRUE(waitFor([&] { return apl->led(kLedCmdA) == 1; }, 10)) << "CMD A lamp";
    EXPECT_TRUE(cdu->waitFor([](const auto& outs) { return receivedLine(outs, "LINE00:IFLY INIT;C20002"); }, 10000))
        << "the captain's CDU title";

    // Panel and CDU inputs become the add-on's commands, one per encoder step.
    press(*apl, kSwitchCmdA);
    EXPECT_TRUE(waitEmulator("ifly command 0x00B8")) << read(emulatorOutput);
    ASSERT_TRUE(apl->turn(kKnobHeading, -3));
    EXPECT_TRUE(waitEmulator("ifly command 0x00E0", 3)) << read(emulatorOutput);
    ASSERT_TRUE(cdu->pressKey(kKeyA));
    EXPECT_TRUE(waitEmulator("ifly command 0x03F8")) << read(emulatorOutput);
    command(sim, "ifly digits 456 122");
    EXPECT_TRUE(waitFor([&] { return shown(*apl, {14, 15, 16}) == 122; }, 10)) << shown(*apl, {14, 15, 16});

    // The add-on stops taking commands: the inputs for it are dropped after one
    // bounded wait, and the simulator's own controls still get through.
    command(sim, "ifly pause");
    ASSERT_TRUE(waitEmulator("ifly paused"));
    press(*apl, kSwitchCmdA);
    ASSERT_TRUE(apl->turn(kKnobHeading, 5));
    press(*nav, kSwitchNav1Transfer);
    EXPECT_TRUE(waitEmulator("event NAV1_RADIO_SWAP")) << read(emulatorOutput);
    EXPECT_TRUE(waitLog("did not take a command within 100 ms")) << log();
    EXPECT_EQ(logCount("did not take a command within 100 ms"), 1);
    // Back again: the command left in the record is taken, and commands flow.
    command(sim, "ifly resume");
    EXPECT_TRUE(waitEmulator("ifly command 0x00B8", 2)) << read(emulatorOutput);
    ASSERT_TRUE(cdu->pressKey(kKeyA));
    EXPECT_TRUE(waitEmulator("ifly command 0x03F8", 2)) << read(emulatorOutput);
    EXPECT_TRUE(waitLog("The add-on takes commands again")) << log();
    stop();
}

TEST_F(GaugeScenario, AerosoftA320ShowsItsMcduAndTakesItsKeys) {
    startSimulator("fsx.exe", sim);
    command(sim, "a320 load 3");
    ASSERT_TRUE(waitEmulator("a320 fmgs.dll build 3 loaded at ")) << read(emulatorOutput);
    command(sim, "a320 item 0 0 9 4 1 INIT");
    command(sim, "a320 item 1 2 3 1 0   ABC");  // two leading spaces
    ASSERT_TRUE(waitEmulator("a320 item 1 set")) << read(emulatorOutput);
    const int port = startInterface();
    ASSERT_GT(port, 0) << log();
    ASSERT_TRUE(waitLog("alias=ASA320X, id=10")) << log();
    ASSERT_TRUE(waitLog(" - ASA320X - CDU Data Link OK")) << log();
    auto mcdu = connectDevice("FMTA320", port);

    const std::string title = "LINE00:" + std::string(9, ' ') + "INIT" + std::string(11, ' ') + ";C210904";
    const std::string data = "LINE02:" + std::string(5, ' ') + "ABC" + std::string(16, ' ') + ";C100503";
    EXPECT_TRUE(mcdu->waitFor([&](const auto& outs) { return receivedLine(outs, title); }, 10000)) << "the title";
    EXPECT_TRUE(mcdu->waitFor([&](const auto& outs) { return receivedLine(outs, data); }, 10000)) << "line 2";
    // The page changes: the new text reaches the terminal.
    command(sim, "a320 item 0 0 8 4 1 *INDEX");
    const std::string changed = "LINE00:" + std::string(8, ' ') + "*INDEX" + std::string(10, ' ') + ";C210806";
    EXPECT_TRUE(mcdu->waitFor([&](const auto& outs) { return receivedLine(outs, changed); }, 10000)) << "the new title";

    // A key reaches the add-on as its module variable.
    ASSERT_TRUE(mcdu->pressKey(kKeyA));
    EXPECT_TRUE(emulatorAnswers("modvar MCDU_A", "modvar MCDU_A = 1")) << read(emulatorOutput);
    stop();
}

TEST_F(GaugeScenario, PmdgNgxShowsBothCdusAndTakesOneControlAtATime) {
    // A build other than the one the CDU offsets belong to: the profile runs
    // without the CDU link, and a terminal is told so and sent away.
    startSimulator("fsx.exe", sim);
    command(sim, "ngx load other");
    ASSERT_TRUE(waitEmulator("ngx pmdg_737ngx.dll loaded at ")) << read(emulatorOutput);
    // Natively the registry names the emulator's folder as FSX's, so the profile
    // finds the add-on's option file there, with the data broadcast off.
    if (!underWine()) {
        std::string hklm;
        for (const char* base : {"SOFTWARE\\Wow6432Node", "SOFTWARE"})
            hklm += std::string("[") + base + "\\Microsoft\\microsoft games\\flight simulator\\10.0]\nSetupPath=" +
                    root + "\n";
        std::ofstream(root + "/hklm.ini") << hklm;
        command(sim, "ngx options 0");
        ASSERT_TRUE(waitEmulator("ngx options EnableDataBroadcast=0")) << read(emulatorOutput);
    }
    const int port = startInterface();
    ASSERT_GT(port, 0) << log();
    ASSERT_TRUE(waitLog("alias=PMDG737NGX, id=2")) << log();
    ASSERT_TRUE(waitLog(" - PMDGNGX - data request ok")) << log();
    if (!underWine()) {
        EXPECT_NE(log().find(" - PMDGNGX - Enabling data broadcast"), std::string::npos) << log();
        EXPECT_TRUE(emulatorAnswers("ngx options", "ngx options EnableDataBroadcast=1")) << read(emulatorOutput);
        EXPECT_NE(read(root + "/kri.out").find("KRInterface has enabled on PMDG 737NGX_Options.ini"), std::string::npos)
            << read(root + "/kri.out");
    }
    {
        CduTerminal refused(port);
        ASSERT_TRUE(refused.connect());
        EXPECT_TRUE(refused.device().waitForClose(10000)) << "a terminal stays without the CDU link";
        EXPECT_EQ(refused.message().rfind("Not able to perform CDU data link", 0), 0u) << refused.message();
    }
    EXPECT_EQ(log().find("CDU Data Link OK"), std::string::npos) << log();

    // The build that matches, with a screen on each CDU, and the aircraft loaded again.
    command(sim, "ngx unload");
    command(sim, "ngx load");
    ASSERT_TRUE(waitEmulator("ngx pmdg_737ngx.dll loaded at ", 2)) << read(emulatorOutput);
    command(sim, "ngx item 1 3 0 0 2 0 0 0 INIT/REF INDEX");  // centred title
    command(sim, "ngx item 1 4 1 1 0 0 2 0 <IDENT");          // row 1's data line, green
    command(sim, "ngx count 1 5");
    command(sim, "ngx item 2 3 0 0 2 0 0 0 POS INIT");
    command(sim, "ngx count 2 4");
    ASSERT_TRUE(waitEmulator("ngx count of CDU 2 set")) << read(emulatorOutput);
    command(sim, "clientdata PMDG_NGX_Data 293 01");    // CMD A engaged (block byte 289)
    command(sim, "clientdata PMDG_NGX_Data 268 7B00");  // heading window 123 (block bytes 264-265)
    command(sim, "title PMDG 737-800NGX");
    ASSERT_TRUE(waitLog("alias=PMDG737NGX, id=2", 15, 2)) << log();
    ASSERT_TRUE(waitLog(" - PMDGNGX - CDU Data Link OK (SP1C)")) << log();

    // The captain's terminal shows the captain's CDU.
    CduTerminal captain(port);
    ASSERT_TRUE(captain.connect());
    const auto captainShows = [&](int line, const std::string& text) {
        return waitFor([&] { return captain.text(line) == CduTerminal::padded(text); }, 10);
    };
    EXPECT_TRUE(captainShows(0, "     INIT/REF INDEX")) << captain.text(0) << log();
    EXPECT_TRUE(captainShows(2, "<IDENT")) << captain.text(2);
    EXPECT_EQ(captain.colours(2).substr(0, 6), "222222") << "<IDENT in green";

    // The first officer's terminal, connected when both screens are composed,
    // receives every line once after its greeting, then only the line that changes.
    CduTerminal firstOfficer(port, "FMT", 1);
    ASSERT_TRUE(firstOfficer.connect());
    const auto screenCounts = [&] {
        const std::vector<int> lines = firstOfficer.lines();
        std::map<int, int> counts;
        for (auto at = std::find(lines.begin(), lines.end(), 0); at != lines.end(); ++at) ++counts[*at];
        return counts;
    };
    EXPECT_TRUE(waitFor([&] { return screenCounts().size() == 14; }, 10)) << log();
    EXPECT_EQ(firstOfficer.text(0), CduTerminal::padded("        POS INIT")) << "the first officer's own screen";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // a second copy of a line would come now
    for (const auto& [line, times] : screenCounts()) EXPECT_EQ(times, 1) << "line " << line;
    const std::size_t before = firstOfficer.linesReceived();
    command(sim, "ngx item 2 3 0 0 2 0 0 0 \\xB0 POS INIT");
    EXPECT_TRUE(waitFor([&] { return firstOfficer.text(0) == CduTerminal::padded("       * POS INIT"); }, 10))
        << firstOfficer.text(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(firstOfficer.linesSince(before), (std::set<int>{0})) << "only the line that changed";
    EXPECT_EQ(captain.text(0), CduTerminal::padded("     INIT/REF INDEX")) << "the captain's screen stays";

    // A key is the add-on's event with a left click.
    ASSERT_TRUE(captain.device().pressKey(kKeyA));
    EXPECT_TRUE(waitEmulator("event #70205 536870912")) << read(emulatorOutput);

    // The data area reaches the autopilot panel's lamps and digits.
    auto apl = connectDevice("APL737", port);
    ASSERT_TRUE(waitLog(":LoadInputMap APL737", 30)) << log();
    EXPECT_TRUE(waitFor([&] { return apl->led(kLedCmdA) == 1; }, 10)) << "CMD A lamp from the data area";
    EXPECT_TRUE(waitFor([&] { return shown(*apl, {14, 15, 16}) == 123; }, 10)) << shown(*apl, {14, 15, 16});
    command(sim, "clientdata PMDG_NGX_Data 268 6801");  // 360
    EXPECT_TRUE(waitFor([&] { return shown(*apl, {14, 15, 16}) == 360; }, 10)) << shown(*apl, {14, 15, 16});
    // Switches through the control area: the second waits until the add-on took the first.
    command(sim, "ngx hold");
    ASSERT_TRUE(waitEmulator("ngx holds controls"));
    ASSERT_TRUE(apl->setSwitch(kSwitchLeftFd, 1));
    ASSERT_TRUE(waitEmulator("clientdata PMDG_NGX_Control set 8 bytes")) << read(emulatorOutput);
    ASSERT_TRUE(apl->setSwitch(kSwitchAutothrottle, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(emulatorCount("clientdata PMDG_NGX_Control set 8 bytes"), 1) << "a second control while one waits";
    command(sim, "ngx take");
    EXPECT_TRUE(waitEmulator("ngx control 0x1117A 1")) << read(emulatorOutput);
    EXPECT_TRUE(waitEmulator("ngx control 0x1117C 1")) << read(emulatorOutput);
    EXPECT_TRUE(emulatorAnswers("ngx control", "ngx last control 0x1117C 1")) << read(emulatorOutput);
    stop();
}

// The PMDG 737 for Flight Simulator 2020: found by its title, its screens and
// values from its SDK's areas, its keys as its events, its switches through its
// control area one at a time.
TEST_F(GaugeScenario, PmdgNg3ShowsItsCduAndTakesOneControlAtATime) {
    useTestUserFolders();
    startSimulator("FlightSimulator.exe", sim, {"--no-fsuipc"});
    command(sim, "ng3 options 1 1 0");  // the first officer's CDU not broadcast
    ASSERT_TRUE(waitEmulator("ng3 options written 1 1 0")) << read(emulatorOutput);
    command(sim, "ng3 cdu 0 0 5 0 0 INIT/REF INDEX");
    command(sim, "ng3 cdu 0 2 0 2 0 <IDENT");  // green
    command(sim, "ng3 cdu 1 0 0 0 0 POS INIT");
    ASSERT_TRUE(waitEmulator("ng3 cdu 1 not broadcast")) << read(emulatorOutput);
    command(sim, "ng3 data 453 01");    // CMD A engaged
    command(sim, "ng3 data 428 7B00");  // heading window 123
    command(sim, "title PMDG 737-800 Alaska");
    ASSERT_TRUE(waitEmulator("ng3 data written", 2)) << read(emulatorOutput);
    const int port = startInterface();
    ASSERT_GT(port, 0) << log();
    ASSERT_TRUE(waitLog("alias=PMDG737MSFS, id=12", 15)) << log();
    EXPECT_TRUE(waitLog(" - PMDG737MSFS - SDK broadcast off in ")) << log();
    EXPECT_NE(log().find("EnableCDUBroadcast.1"), std::string::npos) << log();
    // A terminal that came before the first screen would be sent away.
    ASSERT_TRUE(waitLog(" - PMDG737MSFS - CDU Data Link OK")) << log();

    CduTerminal captain(port);
    ASSERT_TRUE(captain.connect());
    EXPECT_TRUE(waitFor([&] { return captain.text(0) == CduTerminal::padded("     INIT/REF INDEX"); }, 10))
        << captain.text(0) << log();
    EXPECT_TRUE(waitFor([&] { return captain.text(2) == CduTerminal::padded("<IDENT"); }, 10)) << captain.text(2);
    EXPECT_EQ(captain.colours(2).substr(0, 6), "222222") << "<IDENT in green";
    command(sim, "ng3 cdu 0 13 0 1 0 FL350");
    EXPECT_TRUE(waitFor([&] { return captain.text(13) == CduTerminal::padded("FL350"); }, 10)) << captain.text(13);

    // A key is the aircraft's event: clicked, then released.
    ASSERT_TRUE(captain.device().pressKey(kKeyA));
    EXPECT_TRUE(waitEmulator("event #70205 536870912")) << read(emulatorOutput);

    // The data area reaches the autopilot panel's lamps and digits.
    auto apl = connectDevice("APL737", port);
    ASSERT_TRUE(waitLog(":LoadInputMap APL737", 30)) << log();
    EXPECT_TRUE(waitFor([&] { return apl->led(kLedCmdA) == 1; }, 10)) << "CMD A lamp from the data area";
    EXPECT_TRUE(waitFor([&] { return shown(*apl, {14, 15, 16}) == 123; }, 10)) << shown(*apl, {14, 15, 16});
    // CMD A is a push button, as on the NGX: the aircraft's event, clicked then released.
    ASSERT_TRUE(apl->setSwitch(kSwitchCmdA, 1));
    EXPECT_TRUE(waitEmulator("event #70034 536870912")) << read(emulatorOutput);
    ASSERT_TRUE(apl->setSwitch(kSwitchCmdA, 0));
    EXPECT_TRUE(waitEmulator("event #70034 131072")) << read(emulatorOutput);
    // Switches through the control area: the second waits until the aircraft took the first.
    command(sim, "ng3 hold");
    ASSERT_TRUE(waitEmulator("ng3 holds controls"));
    ASSERT_TRUE(apl->setSwitch(kSwitchLeftFd, 1));
    ASSERT_TRUE(waitEmulator("clientdata PMDG_NG3_Control set 8 bytes")) << read(emulatorOutput);
    ASSERT_TRUE(apl->setSwitch(kSwitchAutothrottle, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(emulatorCount("clientdata PMDG_NG3_Control set 8 bytes"), 1) << "a second control while one waits";
    command(sim, "ng3 take");
    EXPECT_TRUE(waitEmulator("ng3 control 70010 1")) << read(emulatorOutput);  // F/D L
    EXPECT_TRUE(waitEmulator("ng3 control 70012 1")) << read(emulatorOutput);  // A/T arm
    stop();
}

// The PMDG 777 for Flight Simulator 2024: its centre CDU on a 777 terminal on
// side 2, with the small font, and the centre CDU's own key events.
TEST_F(GaugeScenario, Pmdg777ForFlightSimulatorServesItsCentreCdu) {
    useTestUserFolders();
    startSimulator("FlightSimulator2024.exe", sim, {"--no-fsuipc"});
    command(sim, "b777 options 1 1 1 1");
    ASSERT_TRUE(waitEmulator("b777 options written 1 1 1 1")) << read(emulatorOutput);
    command(sim, "b777 cdu 0 0 8 0 0 LEFT CDU");
    command(sim, "b777 cdu 2 0 7 0 0 CENTRE CDU");
    command(sim, "b777 cdu 2 2 0 0 1 RWY 25R");  // a data line in the small font
    command(sim, "title PMDG 777-300ER");
    ASSERT_TRUE(waitEmulator("b777 cdu 2 written", 2)) << read(emulatorOutput);
    const int port = startInterface();
    ASSERT_GT(port, 0) << log();
    ASSERT_TRUE(waitLog("alias=PMDG777MSFS, id=13", 15)) << log();
    ASSERT_TRUE(waitLog(" - PMDG777MSFS - CDU Data Link OK")) << log();

    auto centre = connectDevice("FMT7", port, 2);  // the centre CDU's side
    const std::string title = "LINE00:" + std::string(7, ' ') + "CENTRE CDU" + std::string(7, ' ');
    const std::string runway = "LINE02:RWY 25R" + std::string(17, ' ') + ";C010007";
    EXPECT_TRUE(centre->waitFor([&](const auto& outs) { return receivedLine(outs, title); }, 10000)) << log();
    EXPECT_TRUE(centre->waitFor([&](const auto& outs) { return receivedLine(outs, runway); }, 10000));
    EXPECT_FALSE(receivedLine(centre->outputs(), "LINE00:" + std::string(8, ' ') + "LEFT CDU"));
    // A key of the centre CDU is its own event.
    ASSERT_TRUE(centre->pressKey(kKeyA));
    EXPECT_TRUE(waitEmulator("event #70323 536870912")) << read(emulatorOutput);
    stop();
}

TEST_F(GaugeScenario, Pmdg777ServesItsCentreCduToATerminalOnSideTwo) {
    startSimulator("fsx.exe", sim);
    command(sim, "p777 load");
    ASSERT_TRUE(waitEmulator("p777 pmdg_777x.dll loaded at ")) << read(emulatorOutput);
    command(sim, "p777 item 1 3 0 0 2 0 0 0 1 LEFT CDU");
    command(sim, "p777 count 1 4");
    command(sim, "p777 item 3 3 0 0 2 0 0 0 1 CENTRE CDU");
    command(sim, "p777 item 3 4 1 1 0 0 0 0 0 rwy 25r");  // a data line in the small font
    command(sim, "p777 count 3 5");
    ASSERT_TRUE(waitEmulator("p777 count of CDU 3 set")) << read(emulatorOutput);
    const int port = startInterface();
    ASSERT_GT(port, 0) << log();
    ASSERT_TRUE(waitLog("alias=PMDG777X, id=9")) << log();
    ASSERT_TRUE(waitLog(" - PMDG777X - CDU Data Link OK (SP1C)")) << log();

    auto centre = connectDevice("FMT7", port, 2);  // the centre CDU's side
    const std::string title = "LINE00:" + std::string(7, ' ') + "CENTRE CDU" + std::string(7, ' ');
    const std::string runway = "LINE02:RWY 25R" + std::string(17, ' ') + ";C010007";
    EXPECT_TRUE(centre->waitFor([&](const auto& outs) { return receivedLine(outs, title); }, 10000)) << log();
    EXPECT_TRUE(centre->waitFor([&](const auto& outs) { return receivedLine(outs, runway); }, 10000));
    EXPECT_FALSE(receivedLine(centre->outputs(), "LINE00:" + std::string(8, ' ') + "LEFT CDU"));
    // A key of the centre CDU is its own event.
    ASSERT_TRUE(centre->pressKey(kKeyA));
    EXPECT_TRUE(waitEmulator("event #70323 536870912")) << read(emulatorOutput);
    stop();
}

}  // namespace
