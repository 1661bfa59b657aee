// Faults a cockpit lives through: the simulator process killed while flying.
// Natively, or with KR_WIN_BIN and KR_WINE set the Windows build under Wine
// (tests/wine/fault.sh).
#include "SimulatorProcesses.h"
#include "tools/virtualdevice/VirtualDevice.h"

namespace {

using namespace krtest;

class Fault : public SimulatorProcesses {
protected:
    static int heading(const vdev::VirtualDevice& panel) {
        int value = 0, scale = 1;
        for (int p : {14, 15, 16}) {
            const int d = panel.digit(p);
            if (d < 0 || d > 9) return -1;
            value += d * scale;
            scale *= 10;
        }
        return value;
    }
};

// The simulator dies without a word (no quit, no closed link): KRInterface lets
// it go, keeps serving the panel, links again when the simulator comes back, and
// the panel shows the new simulator's state and flies it.
TEST_F(Fault, SimulatorKilledWhileFlyingIsLinkedAgainWhenItReturns) {
    int sim = -1;
    pid_t first = startSimulator("fsx.exe", sim);
    pid_t kri = startInterface();
    const int port = listenerPort();
    ASSERT_GT(port, 0) << log();
    auto device = connectDevice("APL737", port);
    vdev::VirtualDevice& panel = *device;
    ASSERT_TRUE(waitLog(":LoadInputMap APL737", 30)) << log();
    command(sim, "set AUTOPILOT HEADING LOCK DIR = 120");
    ASSERT_TRUE(waitFor([&] { return heading(panel) == 120; }, 10)) << heading(panel);

    kill(first, SIGKILL);
    EXPECT_EQ(waitExit(first), 128 + SIGKILL);
    ASSERT_TRUE(waitLog(" - krinterface_core - FS disconnected ... ", 30)) << log();
    EXPECT_TRUE(waitFor([&] { return panel.digit(14) == 15; }, 10)) << "the heading window stays lit";
    // The panel is still served: its switches are taken without a simulator.
    ASSERT_TRUE(panel.setSwitch(2, 1));
    ASSERT_TRUE(panel.setSwitch(2, 0));

    int again = -1;
    startSimulator("fsx.exe", again);
    ASSERT_TRUE(waitLog(":LoadInputMap APL737", 30, 2)) << log();
    command(again, "set AUTOPILOT HEADING LOCK DIR = 130");
    EXPECT_TRUE(waitFor([&] { return heading(panel) == 130; }, 10)) << heading(panel);
    const int before = emulatorCount("event AP_MASTER");
    ASSERT_TRUE(panel.setSwitch(2, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(panel.setSwitch(2, 0));
    EXPECT_TRUE(waitFor([&] { return emulatorCount("event AP_MASTER") == before + 1; }, 10)) << read(emulatorOutput);

    command(again, "quit");
    // Natively it also stops cleanly after all that (Wine's programs are ended by the fixture).
    if (!underWine()) stopInterface(kri);
}

}  // namespace
