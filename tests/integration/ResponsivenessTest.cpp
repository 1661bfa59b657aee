// No peer on the device port holds the cockpit: while connections stay silent,
// refused connections stay open, misfit CDU terminals are being refused and panels
// never answer their stored-data reads, a real panel's switch still reaches the
// simulator and a real device that connects meanwhile is identified at once. The
// silent connections are refused when their 10 s are up.
//
// KRInterface and the emulator are the native programs, or, with KR_WIN_BIN set
// (the win64 bin folder) and KR_WINE (the wine64 loader), the Windows build under
// Wine (tests/wine/responsive.sh). The devices are native either way.
//
// The bound of 5 s separates "served" from "held" (a held loop took 10 s and more
// for each of these peers); it is no measure of speed, and leaves a machine busy
// with other work its time.
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "SimulatorProcesses.h"
#include "platform/Sockets.h"
#include "tools/virtualdevice/VirtualDevice.h"

namespace {

using namespace krtest;
using Clock = std::chrono::steady_clock;

constexpr int kServedWithinMs = 5000;

class Responsiveness : public SimulatorProcesses {
protected:
    void SetUp() override {
        SimulatorProcesses::SetUp();
        platform::startSockets();
    }
    void TearDown() override {
        panels.clear();
        peers.clear();
        SimulatorProcesses::TearDown();
        platform::stopSockets();
    }

    // The emulator as fsx.exe, and KRInterface, native or under Wine.
    void startCockpit() {
        std::ofstream(work + "/KRInterface.ini", std::ios::binary)
            << "[SETUP]\r\nLOG=YES\r\nPORT=0\r\nCHECKFW=NO\r\n";
        startSimulator("fsx.exe", simulator);
        ASSERT_FALSE(HasFailure());
        startInterface();
        ASSERT_TRUE(waitFor([&] {
            const std::string all = log();
            const std::size_t at = all.find("Listenning on port ");
            if (at != std::string::npos) port = static_cast<std::uint16_t>(std::atoi(all.c_str() + at + 19));
            return port != 0;
        }, 120)) << log();
        ASSERT_TRUE(waitLog(" - krinterface_core - Aircraft has changed ... ", 120)) << log();
    }

    vdev::VirtualDevice& panel(vdev::Options options) {
        options.port = port;
        panels.push_back(std::make_unique<vdev::VirtualDevice>(options));
        EXPECT_TRUE(panels.back()->connect()) << options.model;
        return *panels.back();
    }
    vdev::VirtualDevice& panel(const char* model) {
        vdev::Options options;
        options.model = model;
        return panel(options);
    }
    // A bare connection that sends `first` (nothing when empty) and then neither
    // reads nor closes.
    void peer(const std::string& first) {
        platform::Socket s(platform::openTcpSocket());
        ASSERT_TRUE(s.valid());
        // A connection the system does not take at once would be retried for minutes.
        platform::setSendTimeout(s.get(), 3000);
        ASSERT_EQ(platform::connectSocket(s.get(), platform::loopbackAddress(port)), 0)
            << "connection " << peers.size() << " not taken within 3 s";
        if (!first.empty()) platform::sendBytes(s.get(), first.data(), static_cast<int>(first.size()));
        peers.push_back(std::move(s));
    }
    // Whether the system has ended the connection of `s` (end of stream or reset).
    static bool endedBySystem(const platform::Socket& s) {
        if (platform::waitReadable(s.get(), 0) != 1) return false;
        char buffer[512];
        return platform::receiveBytes(s.get(), buffer, sizeof buffer) <= 0;
    }
    // Milliseconds until `done`, or -1 when it did not happen within `limitMs`.
    template <class F>
    static long millisecondsUntil(F done, int limitMs) {
        const auto start = Clock::now();
        for (;;) {
            const long spent =
                static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
            if (done()) return spent;
            if (spent > limitMs) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    int simulator = -1;
    std::uint16_t port = 0;
    std::vector<std::unique_ptr<vdev::VirtualDevice>> panels;
    std::vector<platform::Socket> peers;
};

TEST_F(Responsiveness, NoPeerOnTheDevicePortHoldsTheCockpit) {
    startCockpit();
    vdev::VirtualDevice& apl = panel("APL737");
    ASSERT_TRUE(waitLog(":LoadInputMap APL737", 60)) << log();

    // The peers that used to hold the main thread.
    const auto stallsBegan = Clock::now();
    for (int i = 0; i < 50; ++i) ASSERT_NO_FATAL_FAILURE(peer(""));                           // silent
    for (int i = 0; i < 10; ++i) ASSERT_NO_FATAL_FAILURE(peer("Kestrova FMT737 alias=OLD"));  // refused, stays open
    for (int i = 0; i < 5; ++i) panel("FMT");                              // no CDU with the Default profile
    vdev::Options mute;
    mute.model = "APL737";
    mute.answerStoredReads = false;
    for (int i = 0; i < 4; ++i) panel(mute);                               // never answers its reads

    // The real panel's CMD A (the Default profile binds its release) is served
    // all along, while those peers wait for their own time.
    int presses = 0;
    while (Clock::now() - stallsBegan < std::chrono::seconds(9)) {
        const int before = emulatorCount("event AP_MASTER");
        ASSERT_TRUE(apl.setSwitch(2, 1));
        ASSERT_TRUE(apl.setSwitch(2, 0));
        const long took = millisecondsUntil([&] { return emulatorCount("event AP_MASTER") > before; }, kServedWithinMs);
        EXPECT_GE(took, 0) << "press " << presses << " not served within " << kServedWithinMs << " ms";
        ++presses;
        if (presses == 3) {
            // A real device that connects meanwhile is identified at once.
            panel("NRD737");
            const long identified =
                millisecondsUntil([&] { return logCount(" - krinterface_core - Device NRD 737 sw:") == 1; }, kServedWithinMs);
            EXPECT_GE(identified, 0) << "the radio panel was not identified within " << kServedWithinMs << " ms";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    EXPECT_GE(presses, 3);  // the radio panel came in while the peers waited

    // Each peer is dealt with in its own time, without the others waiting for it.
    EXPECT_TRUE(waitLog(" - DeviceMgr - Descriptor 'Kestrova FMT737' not found ", 30, 10)) << log();
    for (std::size_t i = 1; i <= 5; ++i) EXPECT_TRUE(panels[i]->waitForClose(10000)) << "CDU terminal " << i;
    EXPECT_TRUE(waitLog(" - USBHIDDevice - Not able to retrieve NV data ", 30, 4)) << log();
    // The silent connections are refused once their 10 s are up, not before.
    if (Clock::now() - stallsBegan < std::chrono::milliseconds(9800)) {
        EXPECT_EQ(logCount(" - DeviceMgr - Descriptor '' not found "), 0);
    }
    EXPECT_TRUE(waitLog(" - DeviceMgr - Descriptor '' not found ", 30, 50)) << log();
    EXPECT_GE(Clock::now() - stallsBegan, std::chrono::seconds(10));
    int ended = 0;
    waitFor([&] {
        ended = 0;
        for (const platform::Socket& s : peers) ended += endedBySystem(s) ? 1 : 0;
        return ended == static_cast<int>(peers.size());
    }, 20);
    EXPECT_EQ(ended, static_cast<int>(peers.size())) << "connections still open";
    for (std::size_t i = 1; i <= 5; ++i) {
        bool told = false;
        for (const vdev::Output& o : panels[i]->outputs())
            if (o.kind == vdev::Output::TextLine &&
                o.text.find("MSG:This device cannot be used on current aircraft !") != std::string::npos)
                told = true;
        EXPECT_TRUE(told) << "CDU terminal " << i;
    }

    // And the cockpit still flies.
    const int before = emulatorCount("event AP_MASTER");
    ASSERT_TRUE(apl.setSwitch(2, 1));
    ASSERT_TRUE(apl.setSwitch(2, 0));
    EXPECT_GE(millisecondsUntil([&] { return emulatorCount("event AP_MASTER") > before; }, kServedWithinMs), 0);
}

}  // namespace
