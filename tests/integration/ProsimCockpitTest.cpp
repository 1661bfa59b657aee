// A ProSim737 cockpit end to end: the simulator emulator with the program's
// FSUIPC offsets, the ProSim737 stand-in (krprosim) with its system and CDU
// services, KRInterface choosing the ProSim737 profile from its profile list,
// and virtual panels: the 737 autopilot panel, a 737 CDU terminal, the 737
// instrument board and a multi I/O unit with an EFIS baro knob.
// Natively, or with KR_WIN_BIN and KR_WINE set the Windows programs under Wine
// (tests/wine/prosim.sh).
#include <memory>
#include <set>

#include "CduTerminal.h"
#include "SimulatorProcesses.h"
#include "tools/virtualdevice/VirtualDevice.h"

namespace {

using namespace krtest;

constexpr const char* kAircraft = "Kestrova Test Aircraft";
// Panel element indexes: the autopilot panel (APL737), the instrument board
// (IBD737: lamps and servos), the 737 CDU terminal's keys.
constexpr int kSwitchCmdA = 2, kLedCmdA = 2;
constexpr int kValueHeading = 3, kValueSpeed = 4;
constexpr int kLedLeftGearGreen = 27;
constexpr int kServoYawDamper = 0, kServoFlaps = 1, kServoPressureBrake = 2;
constexpr int kKeyA = 0;
constexpr int kLedExec = 0, kLedMessage = 1;
// The multi I/O unit's rotary that its profile file binds to the captain's baro knob.
constexpr int kKnobBaro = 0;

class ProsimCockpit : public SimulatorProcesses {
protected:
    void SetUp() override {
        SimulatorProcesses::SetUp();
        std::ofstream(work + "/KRInterface.ini", std::ios::binary)
            << "[SETUP]\r\nLOG=YES\r\nPORT=0\r\n[fltsim.0]\r\ntitle=" << kAircraft << "\r\nclass=PROSIM737\r\nfsversion=10\r\n";
        fs::create_directories(work + "/profiles");
        // The multi I/O unit's rotary 0 is the captain's EFIS baro knob.
        std::ofstream(work + "/profiles/iox.cfg", std::ios::binary) << "// EFIS knobs\r\n1,1,0,EFIS1_BARO\r\n";

        startSimulator("fsx.exe", sim, {"--title", kAircraft});
        startProsim();
        if (HasFatalFailure()) return;
        interface = startInterface();
        port = listenerPort();
        ASSERT_GT(port, 0) << log();
        ASSERT_TRUE(waitLog("alias=PROSIM737, id=6", seconds(15))) << log();
        // A CDU terminal is only taken while the CDU data link is up.
        ASSERT_TRUE(waitLog("ThreadProc: Connected to ProSim737 CDU", seconds(15))) << log();
        ASSERT_TRUE(waitFor([&] { return systemConnections() == 1; }, seconds(15))) << log();
        mcp = connectDevice("APL737", port);
        board = connectDevice("IBD737", port);
        iox = connectDevice("IOX", port);
        cdu = std::make_unique<CduTerminal>(port);
        ASSERT_TRUE(cdu->connect());
        // Every panel served: a panel that comes later sends the whole screen
        // again, which the test of changed lines would take for its own.
        for (const char* model : {"APL737", "IBD737", "IOX", "FMT"})
            ASSERT_TRUE(waitLog(std::string(":LoadInputMap ") + model, seconds(30))) << model << log();
    }

    // Under Wine everything takes longer: the first program start sets the prefix up.
    int seconds(int native) const { return underWine() ? native * 4 : native; }

    void startProsim() {
        prosimOutput = root + "/krprosim.out";
        if (underWine())
            start(wineLoader, {windowsBin + "/krprosim.exe"}, prosimOutput, &prosim);
        else
            start(kBin + "/krprosim", {}, prosimOutput, &prosim);
        ASSERT_TRUE(waitProsim("ready: system 8091 cdu 8092", 1, seconds(15))) << read(prosimOutput);
    }
    static int count(const std::string& all, const std::string& text) {
        int n = 0;
        for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
        return n;
    }
    int prosimCount(const std::string& text) { return count(read(prosimOutput), text); }
    bool waitProsim(const std::string& text, int times = 1, int secs = 10) {
        return waitFor([&] { return prosimCount(text) >= times; }, secs);
    }
    // The system link's own connections (the CDU reader's line begins the same).
    int systemConnections() {
        const std::string all = log();
        return count(all, "ThreadProc: Connected to ProSim737") - count(all, "ThreadProc: Connected to ProSim737 CDU");
    }
    // Asks the emulator for an offset until it answers `answer`.
    bool emulatorAnswers(const std::string& query, const std::string& answer, int secs = 10) {
        return waitFor([&] {
            const int before = emulatorCount(answer);
            command(sim, query);
            return waitFor([&] { return emulatorCount(answer) > before; }, 1);
        }, secs);
    }
    bool shows(int line, const std::string& text, int secs = 10) {
        return waitFor([&] { return cdu->text(line) == CduTerminal::padded(text); }, secs);
    }
    void press(vdev::VirtualDevice& d, int index) {
        ASSERT_TRUE(d.setSwitch(index, 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(d.setSwitch(index, 0));
    }
    // An encoder step on the baro knob reaches the system service.
    void turnBaro(int steps) {
        const std::string line = "system received EFIS1_BARO_ENC=" + std::to_string(steps);
        const int before = prosimCount(line);
        ASSERT_TRUE(iox->turn(kKnobBaro, steps));
        EXPECT_TRUE(waitProsim(line, before + 1)) << read(prosimOutput) << log();
    }

    int sim = -1, prosim = -1, port = 0;
    pid_t interface = -1;
    std::string prosimOutput;
    std::unique_ptr<vdev::VirtualDevice> mcp, board, iox;
    std::unique_ptr<CduTerminal> cdu;
};

TEST_F(ProsimCockpit, PanelsCduAndServicesGoingAwayAndComingBack) {
    // The CDU: the page the service sends on connecting, then a page switch that
    // sends the terminal only the lines that differ.
    EXPECT_TRUE(shows(0, "     INIT/REF INDEX")) << cdu->text(0) << log();
    EXPECT_TRUE(shows(4, "<POS"));
    command(prosim, "page 2");
    ASSERT_TRUE(shows(6, "DIRECT")) << cdu->text(6) << log();
    EXPECT_TRUE(shows(0, "       ACT RTE 1     1/2"));
    EXPECT_TRUE(shows(5, "VIA"));
    EXPECT_TRUE(shows(2, "KJFK"));
    EXPECT_EQ(cdu->colours(5).substr(0, 3), "111") << "VIA in cyan";
    EXPECT_EQ(cdu->colours(6).substr(0, 6), "222222") << "DIRECT in green";
    // Every line that differs from page 1 is there before page 3 is asked for,
    // so that none of them (the last is line 12) counts as page 3's.
    ASSERT_TRUE(shows(12, "<RTE 2")) << cdu->text(12);
    EXPECT_TRUE(shows(8, "") && shows(10, "")) << cdu->text(8) << "|" << cdu->text(10);
    const std::size_t before = cdu->linesReceived();
    command(prosim, "page 3");
    ASSERT_TRUE(shows(13, "KLAX")) << cdu->text(13);
    EXPECT_TRUE(shows(6, "J80"));
    EXPECT_TRUE(shows(0, "       ACT RTE 1     2/2"));
    EXPECT_EQ(cdu->linesSince(before), (std::set<int>{0, 6, 13})) << "only the lines that changed";
    EXPECT_EQ(cdu->text(2), CduTerminal::padded("KJFK"));

    // Annunciators, and a key pressed on the terminal reaching the CDU service.
    command(prosim, "exec 1");
    EXPECT_TRUE(waitFor([&] { return cdu->led(kLedExec); }, 10)) << "EXEC lamp";
    EXPECT_FALSE(cdu->led(kLedMessage));
    command(prosim, "exec 0");
    EXPECT_TRUE(waitFor([&] { return !cdu->led(kLedExec); }, 10)) << "EXEC lamp off";
    ASSERT_TRUE(cdu->device().pressKey(kKeyA));
    EXPECT_TRUE(waitProsim("cdu key A")) << read(prosimOutput);

    // The autopilot panel: lamps and window values from the program's offsets.
    command(sim, "offset 04F0 2 1");
    EXPECT_TRUE(waitFor([&] { return mcp->led(kLedCmdA) == 1; }, 10)) << "CMD A lamp";
    command(sim, "offset 04F0 2 0");
    EXPECT_TRUE(waitFor([&] { return mcp->led(kLedCmdA) == 0; }, 10)) << "CMD A lamp off";
    struct Window {
        const char* offset;
        int written;
        int value;  // the panel's window value
        int shows;
    };
    const Window windows[] = {
        {"5408", 120 * 182, kValueHeading, 120},  // heading in 1/182 degrees
        {"5406", 250, kValueSpeed, 250},          // knots
        {"5406", 80, kValueSpeed, 100},           // no speed below 100 knots
    };
    for (const Window& w : windows) {
        command(sim, std::string("offset ") + w.offset + " 2 " + std::to_string(w.written));
        EXPECT_TRUE(waitFor([&] { return mcp->value(w.value) == w.shows; }, 10))
            << w.offset << " = " << w.written << " shows " << mcp->value(w.value);
    }
    // CMD A pressed: the program's request bit changes (and the program answers
    // with its lamp).
    press(*mcp, kSwitchCmdA);
    EXPECT_TRUE(emulatorAnswers("peek 5414 4", "offset 0x5414 4 = 1")) << read(emulatorOutput);

    // The EFIS baro knob on the multi I/O unit talks to the system service.
    turnBaro(-2);
    turnBaro(3);

    // The instrument board: servo gauges with the default calibration, and a lamp.
    struct Servo {
        const char* write;
        int servo, position;
    };
    const Servo servos[] = {
        {"offset 0BE0 4 4090", kServoFlaps, 20500},         // 10 degrees: the fifth of nine detents
        {"offset 036E 1 129", kServoYawDamper, 8500},        // -127: full left
        {"offset 5708 2 512", kServoPressureBrake, 20500},   // half of 1024
    };
    for (const Servo& s : servos) {
        command(sim, s.write);
        EXPECT_TRUE(waitFor([&] { return board->value(s.servo) == s.position; }, 10))
            << s.write << ": servo " << s.servo << " at " << board->value(s.servo);
    }
    command(sim, "offset 5700 2 1");
    EXPECT_TRUE(waitFor([&] { return board->led(kLedLeftGearGreen) == 1; }, 10)) << "left gear green";

    // The ProSim737 programs closed and started again: the system link connects
    // again, and the CDU terminal, sent away while the CDU link was down, gets the
    // screen back when it connects again as a terminal does. One test, so that
    // the stand-in starts once: one started right after another can find its
    // ports still held by the one before, under Wine for several seconds.
    command(prosim, "page 2");
    ASSERT_TRUE(shows(6, "DIRECT")) << cdu->text(6) << log();
    turnBaro(-2);
    ASSERT_EQ(systemConnections(), 1) << log();

    command(prosim, "stop");
    ASSERT_TRUE(waitProsim("stopped")) << read(prosimOutput);
    // While it is away the page changes, so that only a new screen can show it.
    command(prosim, "page 3");
    ASSERT_TRUE(waitProsim("page 3 to 0 cdu clients")) << read(prosimOutput);
    command(prosim, "start");
    ASSERT_TRUE(waitProsim("ready: system 8091 cdu 8092", 2)) << read(prosimOutput);

    EXPECT_TRUE(waitFor([&] { return systemConnections() == 2; }, seconds(15))) << log();
    ASSERT_TRUE(waitLog("ThreadProc: Connected to ProSim737 CDU", seconds(15), 2)) << log();
    // The terminal was told why it was sent away.
    EXPECT_TRUE(cdu->device().waitForClose(10000)) << "the terminal stays while the CDU link is down";
    EXPECT_TRUE(waitFor([&] { return cdu->message().rfind("Not able to perform CDU data link", 0) == 0; }, 10))
        << cdu->message();
    cdu = std::make_unique<CduTerminal>(port);
    ASSERT_TRUE(cdu->connect());
    EXPECT_TRUE(shows(13, "KLAX", seconds(15))) << cdu->text(13) << log();
    EXPECT_TRUE(shows(6, "J80")) << cdu->text(6);
    turnBaro(-2);
    ASSERT_TRUE(cdu->device().pressKey(kKeyA));
    EXPECT_TRUE(waitProsim("cdu key A", 2)) << read(prosimOutput);

    command(prosim, "quit");
    EXPECT_TRUE(waitProsim("quit")) << read(prosimOutput);
    if (!underWine()) stopInterface(interface);
}

}  // namespace
