// Finding X-Plane: the settings' address in its forms, a link handed over only
// once X-Plane answered it, and of two beacons the configured one, else the
// first. The beacons go out on loopback only, time-to-live 0 (the tests run in
// a private network namespace).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SimlinkFixture.h"
#include "UnderEmulator.h"
#include "XPlaneTestPeer.h"
#include "interface/simlink/XPlaneFinder.h"
#include "platform/Sockets.h"

namespace {

class XPlaneFinderTest : public SimlinkFixture {
protected:
    std::uint32_t now = 5000;
    XPlaneFinder finder{[this] { return now; }};

    // Calls find while `peer` answers, at most two seconds; the link it gave.
    std::unique_ptr<XPlaneComm> findWith(XPlaneTestPeer& peer, float version) {
        for (int i = 0; i < 200; ++i) {
            if (auto link = finder.find()) return link;
            peer.answerAnyone(version);
            platform::sleepMs(10);
        }
        return nullptr;
    }
    // A beacon for `peer` from its address, as X-Plane `version` sends it.
    static void beacon(const XPlaneTestPeer& peer, std::int32_t version) {
        platform::Socket s(platform::openUdpSocket());
        platform::Ipv4Endpoint from = peer.where();
        from.port = 0;
        ASSERT_EQ(platform::bindSocket(s.get(), from), 0);
        ASSERT_EQ(platform::setMulticastSending(s.get(), platform::loopbackAddress(0), 0), 0);
        xplane::Beacon b{.major = 1, .minor = 2, .hostId = 1, .version = version, .role = 1,
                         .port = peer.where().port, .computer = "sim", .raknetPort = 49010};
        const std::vector<std::uint8_t> m = xplane::beaconMessage(b);
        platform::Ipv4Endpoint group{{239, 255, 1, 1}, xplane::kBeaconPort};
        ASSERT_EQ(platform::sendDatagram(s.get(), m.data(), static_cast<int>(m.size()), group),
                  static_cast<int>(m.size()));
    }
    static std::string text(const platform::Ipv4Endpoint& e) { return platform::endpointText(e); }
};

TEST_F(XPlaneFinderTest, TheSettingNamesAnAddressAndAPort) {
    // A computer's name is the system resolver's to answer: "localhost" is
    // taken when this machine resolves it to an IPv4 address, refused when not.
    std::vector<std::string> local;
    const bool localhostResolves = platform::hostAddresses("localhost", local) && !local.empty();
    struct Case {
        const char* setting;
        bool usable;
        bool configured;
        std::uint8_t last;
        std::uint16_t port;
    };
    const Case cases[] = {
        {"", true, false, 0, 0},
        {"127.0.0.2", true, true, 2, 49000},
        {"127.0.0.2:49010", true, true, 2, 49010},
        {"localhost:49001", localhostResolves, localhostResolves, 1, 49001},
        {"127.0.0.2:0", false, false, 0, 0},
        {"127.0.0.2:70000", false, false, 0, 0},
        {"127.0.0.2:port", false, false, 0, 0},
        {"127.0.0.2:", false, false, 0, 0},
        {"no-such-computer.invalid", false, false, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(finder.configure(c.setting), c.usable) << c.setting;
        ASSERT_EQ(finder.configured().has_value(), c.configured) << c.setting;
        if (!c.configured) continue;
        EXPECT_EQ(finder.configured()->address[3], c.last) << c.setting;
        EXPECT_EQ(finder.configured()->port, c.port) << c.setting;
    }
    EXPECT_TRUE(logged("XPLANE 127.0.0.2:0: the port is no number from 1 to 65535"));
    EXPECT_TRUE(logged("XPLANE no-such-computer.invalid: no such computer; X-Plane is looked for by its beacon"));
}

TEST_F(XPlaneFinderTest, AConfiguredXPlaneIsLinkedOnceItAnswers) {
    XPlaneTestPeer peer(2);
    finder.setBeaconPort(0);
    ASSERT_TRUE(finder.configure(text(peer.where())));
    // Not a word from X-Plane yet: no link, however often it is looked for.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(finder.find(), nullptr);
    auto link = findWith(peer, 121400);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->simulator, Simulator::XPlane);
    EXPECT_STREQ(link->GetTitle(), "X-Plane 12");
    EXPECT_EQ(link->TakeTitleChanged(), 1);
    EXPECT_TRUE(logged(" - FSCommMgr - FS name = X-Plane 12 at " + text(peer.where()) + " "));
}

TEST_F(XPlaneFinderTest, AnUnansweredXPlaneIsTriedAgainLater) {
    XPlaneTestPeer silent(2);
    finder.setBeaconPort(0);
    ASSERT_TRUE(finder.configure(text(silent.where())));
    EXPECT_EQ(finder.find(), nullptr);
    EXPECT_EQ(silent.subscriptions(2).size(), 2u);
    now += XPlaneComm::kSilenceMs + 1;
    EXPECT_EQ(finder.find(), nullptr);
    EXPECT_TRUE(logged("no answer from X-Plane at " + text(silent.where())));
    // The dropped link ends its two subscriptions.
    const auto ended = silent.subscriptions(2);
    ASSERT_EQ(ended.size(), 2u);
    for (const auto& r : ended) EXPECT_EQ(r.frequency, 0) << r.path;
    // Nothing is asked again before the retry's time.
    now += XPlaneFinder::kRetryMs - 1;
    EXPECT_EQ(finder.find(), nullptr);
    EXPECT_TRUE(silent.next().empty());
    now += 2;
    EXPECT_EQ(finder.find(), nullptr);
    EXPECT_EQ(silent.subscriptions(2).size(), 2u);
    // X-Plane without a version, answering the link that asked last: once the
    // version has been waited for, it is still named.
    silent.answer({{XPlaneComm::kHeartbeatIndex, 1}, {XPlaneComm::kVersionIndex, 0}});
    std::unique_ptr<XPlaneComm> link;
    for (int i = 0; i < 100 && !link; ++i) {
        link = finder.find();
        platform::sleepMs(10);
        now += 50;
    }
    ASSERT_NE(link, nullptr);
    EXPECT_STREQ(link->GetTitle(), "X-Plane");
    EXPECT_TRUE(logged("X-Plane's version is not known"));
    EXPECT_EQ(TestLog::count("no answer from X-Plane"), 1);
}

// The first answers may be the heartbeat's alone: the link waits a while for
// the version, so that X-Plane is named with it.
TEST_F(XPlaneFinderTest, TheVersionIsWaitedForAfterTheFirstAnswer) {
    XPlaneTestPeer peer(2);
    finder.setBeaconPort(0);
    ASSERT_TRUE(finder.configure(text(peer.where())));
    EXPECT_EQ(finder.find(), nullptr);
    ASSERT_EQ(peer.subscriptions(2).size(), 2u);  // the heartbeat and the version asked for
    peer.answer({{XPlaneComm::kHeartbeatIndex, 1}});
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(finder.find(), nullptr) << "answered, without the version, " << i * 10 << " ms after";
        platform::sleepMs(10);
    }
    now += XPlaneFinder::kVersionWaitMs - 1;
    peer.answer({{XPlaneComm::kVersionIndex, 121400}});
    std::unique_ptr<XPlaneComm> link;
    for (int i = 0; i < 100 && !link; ++i) {
        link = finder.find();
        platform::sleepMs(10);
    }
    ASSERT_NE(link, nullptr);
    EXPECT_STREQ(link->GetTitle(), "X-Plane 12");
    EXPECT_FALSE(logged("X-Plane's version is not known"));
}

TEST_F(XPlaneFinderTest, OfTwoBeaconsTheFirstIsTakenElseTheConfiguredOne) {
    // The test's beacons need a multicast interface, which the 32-bit build's
    // user-mode emulator refuses to set.
    if (underEmulator()) GTEST_SKIP() << "under " << underEmulator() << " a multicast interface cannot be set";
    for (bool configured : {false, true}) {
        SCOPED_TRACE(configured ? "configured" : "first");
        XPlaneFinder beacons{[this] { return now; }};
        XPlaneTestPeer first(2), second(3);
        if (configured) {
            ASSERT_TRUE(beacons.configure("127.0.0.3:" + std::to_string(second.where().port)));
        }
        EXPECT_EQ(beacons.find(), nullptr);  // listens from now on
        beacon(first, 121400);
        beacon(second, 115200);
        XPlaneTestPeer& chosen = configured ? second : first;
        std::unique_ptr<XPlaneComm> link;
        for (int i = 0; i < 200 && !link; ++i) {
            link = beacons.find();
            chosen.answerAnyone(0);
            platform::sleepMs(10);
        }
        ASSERT_NE(link, nullptr) << TestLog::text();
        EXPECT_EQ(link->endpointText(), text(chosen.where()));
        EXPECT_STREQ(link->GetTitle(), configured ? "X-Plane 11" : "X-Plane 12");  // the beacon's version
        EXPECT_TRUE(logged("X-Plane 12 beacon from " + text(first.where()) + " (sim)")) << TestLog::text();
        const XPlaneTestPeer& other = configured ? first : second;
        EXPECT_TRUE(logged("two X-Plane beacons: " + text(chosen.where()) + " is linked (" +
                           (configured ? "configured" : "the first") + "), " + text(other.where()) + " is not"))
            << TestLog::text();
    }
}

}  // namespace
