// Profiles a user wrote, flown end to end: KRInterface reads them from the
// Profiles folder, the emulator loads the aircraft they recognise by title, and
// a virtual autopilot panel flies them. One is edited while flying, well and
// then badly; the README's two examples are flown as a user copies them.
#include <fstream>

#include "SimulatorProcesses.h"
#include "interface/aircraft/ProfileRegistry.h"
#include "tools/virtualdevice/VirtualDevice.h"

namespace {

using namespace krtest;

// The autopilot panel's CMD A and A/T switches and lamps.
constexpr int kCmdA = 2;
constexpr int kAutothrottle = 16;

// The panel's profile: CMD A sends `event` when pressed, its lamp shows
// `lamp`, the heading window the heading bug, the altitude window the
// selected altitude through an expression.
std::string panelProfile(const std::string& event, const std::string& lamp) {
    return "# The trainer's autopilot panel\n"
           "name = \"Kestrel Trainer\"\n"
           "titles = [\"Kestrel\"]\n"
           "\n"
           "[[layout]]\n"
           "inputs = [\"panel\"]\n"
           "outputs = [\"panel\"]\n"
           "\n"
           "[[set]]\n"
           "name = \"panel\"\n"
           "inputs = [{ token = \"MCP_CMDA\", position = 1, event = \"" + event + "\" }]\n"
           "outputs = [\n"
           "    { token = \"MCP_CMDA\", variable = \"" + lamp + "\", flags = [\"integer\"], size = 4 },\n"
           "    { token = \"MCP_HDGSEL\", variable = \"AUTOPILOT HEADING LOCK DIR\", flags = [\"integer\"], size = 4 },\n"
           "    # the altitude window in whole hundreds of feet\n"
           "    { token = \"MCP_ALTSEL\", variable = \"AUTOPILOT ALTITUDE LOCK VAR\", flags = [\"integer\"], size = 4, "
           "expression = \"floor(value / 100) * 100\" },\n"
           "]\n";
}

class UserProfileScenario : public SimulatorProcesses {
protected:
    std::string profileList() { return read("/dev/shm/" + shmPrefix + "KRPROFILELIST"); }
    // The README's example under `heading`, as a user copies it into a file.
    static std::string readmeExample(const std::string& heading) {
        const std::string all = read(KR_README);
        const std::size_t at = all.find(heading);
        const std::size_t begin = all.find("```toml\n", at);
        const std::size_t end = all.find("```\n", begin + 8);
        if (at == std::string::npos || begin == std::string::npos || end == std::string::npos) return {};
        return all.substr(begin + 8, end - begin - 8);
    }
    void writeProfile(const std::string& text) {
        fs::create_directories(work + "/Profiles");
        // Written aside and moved in, as editors save: the program never sees half a file.
        std::ofstream(work + "/Profiles/panel.tmp", std::ios::binary) << text;
        fs::rename(work + "/Profiles/panel.tmp", work + "/Profiles/panel.toml");
    }
    // The number on the digit positions, highest first; -1 while one is blank.
    static int shown(const vdev::VirtualDevice& panel, std::initializer_list<int> positions) {
        int value = 0;
        for (int p : positions) {
            const int d = panel.digit(p);
            if (d < 0 || d > 9) return -1;
            value = value * 10 + d;
        }
        return value;
    }
    static int heading(const vdev::VirtualDevice& panel) { return shown(panel, {16, 15, 14}); }
    // Presses and lets go of CMD A; true when the emulator then counted one more `said`.
    bool pressCmdA(vdev::VirtualDevice& panel, const std::string& event, const std::string& said = "event ") {
        const int before = emulatorCount(said + event);
        if (!panel.setSwitch(kCmdA, 1)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!panel.setSwitch(kCmdA, 0)) return false;
        return waitFor([&] { return emulatorCount(said + event) == before + 1; }, 5);
    }
    // Starts the emulator as `executable` with `args`, then KRInterface, and
    // connects the autopilot panel once KRInterface found `simulator`.
    std::unique_ptr<vdev::VirtualDevice> flyPanel(const std::string& executable, const std::vector<std::string>& args,
                                                  const std::string& simulator, int& sim) {
        startSimulator(executable, sim, args);
        kri = startInterface();
        if (!waitLog(" - FSCommMgr - FS name = " + simulator, 15)) return nullptr;
        auto device = connectDevice("APL737", listenerPort());
        if (!waitLog(":LoadInputMap APL737", 30)) return nullptr;
        return device;
    }

    pid_t kri = -1;
};

TEST_F(UserProfileScenario, AHandWrittenProfileFliesAndTakesEditsWhileFlying) {
    writeProfile(panelProfile("AP_MASTER", "AUTOPILOT MASTER"));
    int sim = -1;
    startSimulator("fsx.exe", sim, {"--title", "Kestrel Trainer 100"});
    kri = startInterface();
    const std::string file = std::string("Profiles") + (underWine() ? "\\" : "/") + "panel.toml";
    ASSERT_TRUE(waitLog("Profile Kestrel Trainer (id " + std::to_string(kProfileCount) + ") from " + file, 15)) << log();
    ASSERT_TRUE(waitLog(" - FSCommMgr - FS name = Flight Simulator X", 15)) << log();
    auto device = connectDevice("APL737", listenerPort());
    vdev::VirtualDevice& panel = *device;
    ASSERT_TRUE(waitLog(":LoadInputMap APL737", 30)) << log();
    EXPECT_TRUE(waitLog("alias=Kestrel Trainer, id=" + std::to_string(kProfileCount))) << log();
    // The control panel lists it after the built-in profiles (natively its block is a file in /dev/shm).
    if (!underWine()) {
        EXPECT_NE(profileList().find("Kestrel Trainer"), std::string::npos);
    }

    // The file's rows: the button sends its event, the simulator's variable
    // lights the lamp, the heading bug sets the digits.
    EXPECT_TRUE(pressCmdA(panel, "AP_MASTER")) << read(emulatorOutput);
    EXPECT_TRUE(waitFor([&] { return panel.led(kCmdA) == 1; }, 5)) << "CMD A lamp";
    command(sim, "set AUTOPILOT HEADING LOCK DIR = 271");
    EXPECT_TRUE(waitFor([&] { return heading(panel) == 271; }, 5)) << heading(panel);
    // The expression row: 12345 feet show as 12300.
    command(sim, "set AUTOPILOT ALTITUDE LOCK VAR = 12345");
    EXPECT_TRUE(waitFor([&] { return shown(panel, {13, 12, 10, 9, 8}) == 12300; }, 5))
        << shown(panel, {13, 12, 10, 9, 8});

    // Edited while flying: the button now engages heading hold and its lamp
    // shows it. The panel stays connected through the change.
    command(sim, "set AUTOPILOT HEADING LOCK = 0");
    writeProfile(panelProfile("AP_HDG_HOLD", "AUTOPILOT HEADING LOCK"));
    ASSERT_TRUE(waitLog(" - krinterface_core - Profile files have changed ...", 10)) << log();
    EXPECT_TRUE(waitFor([&] { return panel.led(kCmdA) == 0; }, 5)) << "the lamp follows heading hold now";
    EXPECT_TRUE(pressCmdA(panel, "AP_HDG_HOLD")) << read(emulatorOutput);
    EXPECT_TRUE(waitFor([&] { return panel.led(kCmdA) == 1; }, 5)) << "CMD A lamp on heading hold";
    EXPECT_TRUE(waitFor([&] { return heading(panel) == 271; }, 5)) << heading(panel);

    // A broken edit is refused with its line and column; the cockpit flies on
    // with the profile it had.
    writeProfile("name = \"Kestrel Trainer\"\ntitles = [\"Kestrel\"\n[[layout]]\n");
    ASSERT_TRUE(waitLog(" - AircraftMgr - Profile file refused: " + file + ":3:", 10)) << log();
    if (!underWine()) {  // natively the tray's notices go to standard error, and the control panel shows it
        EXPECT_TRUE(waitFor([&] {
            return read(root + "/kri.out").find("Profile file refused: " + file + ":3:") != std::string::npos;
        }, 5)) << read(root + "/kri.out");
        EXPECT_NE(profileList().find("Profile file refused: " + file + ":3:"), std::string::npos);
    }
    EXPECT_TRUE(pressCmdA(panel, "AP_HDG_HOLD")) << read(emulatorOutput);
    EXPECT_TRUE(waitFor([&] { return panel.led(kCmdA) == 0; }, 5)) << "heading hold off again";
    command(sim, "set AUTOPILOT HEADING LOCK DIR = 90");
    EXPECT_TRUE(waitFor([&] { return heading(panel) == 90; }, 5)) << heading(panel);
    EXPECT_EQ(logCount(" - krinterface_core - Profile files have changed ..."), 1) << log();
    EXPECT_EQ(logCount(" - krinterface_core - Device APL 737 sw:"), 1) << log();

    if (!underWine()) stopInterface(kri);
}

TEST_F(UserProfileScenario, TheReadmesWorkedExampleFliesTheAutopilotPanel) {
    const std::string example = readmeExample("### A worked example");
    ASSERT_FALSE(example.empty());
    writeProfile(example);
    int sim = -1;
    auto device = flyPanel("fsx.exe", {"--title", "Cessna 172 Skyhawk"}, "Flight Simulator X", sim);
    ASSERT_TRUE(device) << log();
    vdev::VirtualDevice& panel = *device;
    EXPECT_TRUE(waitLog("alias=My Cessna, id=" + std::to_string(kProfileCount))) << log();

    // The CMD A button sends AP_MASTER and the lamp follows the autopilot.
    EXPECT_TRUE(pressCmdA(panel, "AP_MASTER")) << read(emulatorOutput);
    EXPECT_TRUE(waitFor([&] { return panel.led(kCmdA) == 1; }, 5)) << "CMD A lamp";
    // The heading knob steps the bug, and the window shows it (the emulator starts at 100).
    EXPECT_TRUE(waitFor([&] { return heading(panel) == 100; }, 5)) << heading(panel);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(panel.turn(3, 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(waitFor([&] { return emulatorCount("event HEADING_BUG_INC") == 2; }, 5)) << read(emulatorOutput);
    EXPECT_TRUE(waitFor([&] { return heading(panel) == 102; }, 5)) << heading(panel);
    // The vertical speed, and its sign from the rules sent to the panel's logic output.
    command(sim, "set AUTOPILOT VERTICAL HOLD VAR = -1500");
    EXPECT_TRUE(waitFor([&] { return shown(panel, {6, 5, 4, 3}) == 1500; }, 5)) << shown(panel, {6, 5, 4, 3});
    EXPECT_TRUE(waitLog("UpdateOutput APL737  => MCP_NEGVS           , logic   (01) = 1", 5)) << log();
    if (!underWine()) stopInterface(kri);
}

TEST_F(UserProfileScenario, TheReadmesLocalVariableAndInputEventExampleFliesFlightSimulator2020) {
    const std::string example = readmeExample("### An aircraft driven by local variables and input events");
    ASSERT_FALSE(example.empty());
    writeProfile(example);
    int sim = -1;
    auto device = flyPanel("FlightSimulator.exe",
                           {"--no-fsuipc", "--title", "Kestrel A320neo", "--lvar", "FCU_AP1_PUSH=0", "--lvar",
                            "AP1_ACTIVE=0", "--lvar", "FCU_HEADING=90.4", "--input-event", "FCU_ATHR_ARM=0",
                            "--input-event", "FCU_ATHR_DISC=0", "--input-event", "CABIN_LIGHTS=1"},
                           "Microsoft Flight Simulator 2020", sim);
    ASSERT_TRUE(device) << log();
    vdev::VirtualDevice& panel = *device;
    EXPECT_TRUE(waitLog("alias=My Airliner, id=" + std::to_string(kProfileCount))) << log();

    // The local variables reach the lamp and, rounded, the heading window.
    EXPECT_TRUE(waitFor([&] { return heading(panel) == 90; }, 5)) << heading(panel);
    command(sim, "lvar AP1_ACTIVE = 1");
    EXPECT_TRUE(waitFor([&] { return panel.led(kCmdA) == 1; }, 5)) << "CMD A lamp";
    command(sim, "lvar FCU_HEADING = 271.6");
    EXPECT_TRUE(waitFor([&] { return heading(panel) == 272; }, 5)) << heading(panel);
    // The button writes its local variable, 1 then 0.
    EXPECT_TRUE(pressCmdA(panel, "FCU_AP1_PUSH = 0", "lvar ")) << read(emulatorOutput);
    EXPECT_EQ(emulatorCount("lvar FCU_AP1_PUSH = 1"), 1) << read(emulatorOutput);
    // The heading knob sends the add-on's numbered event with its parameter.
    ASSERT_TRUE(panel.turn(3, 1));
    EXPECT_TRUE(waitFor([&] { return emulatorCount("event #69640 1 0 0 0 0") == 1; }, 5)) << read(emulatorOutput);

    // The aircraft's list (two pages) gives the input event; the A/T switch
    // sets it, and the lamp follows it as the switch and then the aircraft change it.
    EXPECT_TRUE(waitLog(" - FSXComm - The aircraft listed its input events: 1 of the profile's 1 found", 10)) << log();
    EXPECT_TRUE(waitFor([&] { return emulatorCount("simconnect input event followed: FCU_ATHR_ARM") == 1; }, 5))
        << read(emulatorOutput);
    ASSERT_TRUE(panel.setSwitch(kAutothrottle, 1));
    EXPECT_TRUE(waitFor([&] { return emulatorCount("input event FCU_ATHR_ARM = 1") == 1; }, 5)) << read(emulatorOutput);
    EXPECT_TRUE(waitFor([&] { return panel.led(kAutothrottle) == 1; }, 5)) << "A/T lamp";
    command(sim, "input-event FCU_ATHR_ARM = 0");
    EXPECT_TRUE(waitFor([&] { return panel.led(kAutothrottle) == 0; }, 5)) << "A/T lamp";
    command(sim, "input-event FCU_ATHR_ARM = 1");
    EXPECT_TRUE(waitFor([&] { return panel.led(kAutothrottle) == 1; }, 5)) << "A/T lamp";
    if (!underWine()) stopInterface(kri);
}

}  // namespace
