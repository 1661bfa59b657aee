// The X-Plane link over real loopback sockets, with the test as X-Plane: what it
// subscribes, what the answers set, what it sends for commands and writes, the
// datagrams it leaves out, and the silence after which the link is lost.
#include <gtest/gtest.h>

#include <cstring>

#include "SimlinkFixture.h"
#include "XPlaneTestPeer.h"
#include "interface/simlink/XPlaneComm.h"
#include "interface/simlink/XPlaneMessages.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Peer = XPlaneTestPeer;

class XPlaneCommTest : public SimlinkFixture {
protected:
    std::uint32_t now = 1000;
    Peer xplane;
    XPlaneComm link{xplane.where(), 12, [this] { return now; }};

    // Until the link has taken `count` answers or a second has passed.
    int receiveAll(int count = 1) {
        int taken = 0;
        for (int i = 0; i < 100 && taken < count; ++i) {
            taken += link.receive();
            if (taken < count) platform::sleepMs(10);
        }
        return taken;
    }
};

// The rows of a profile: two share a dataref, one names an element, one is no dataref.
const OutputRow kRows[] = {
    {.sourceKind = kSourceDataref, .token = tok::MCP_HDGSEL,
     .dataref = {.path = "sim/cockpit2/autopilot/heading_dial_deg_mag_pilot"}},
    {.sourceKind = kSourceDataref, .token = tok::MIP_LIGHT,
     .dataref = {.path = "sim/cockpit2/switches/panel_brightness_ratio", .index = 1, .rate = 5}},
    {.sourceKind = kSourceProfile, .token = tok::MCP_NEGVS},
    {.sourceKind = kSourceDataref, .token = tok::MCP_LFD,
     .dataref = {.path = "sim/cockpit2/autopilot/flight_director_mode", .rate = 2}},
    {.sourceKind = kSourceDataref, .token = tok::MCP_RFD,
     .dataref = {.path = "sim/cockpit2/autopilot/flight_director_mode", .rate = 30}},
};

TEST_F(XPlaneCommTest, SubscribesEachDatarefOnceAndAnswersReachTheRows) {
    ASSERT_EQ(link.Attach(), 1);
    const auto own = xplane.subscriptions(2);
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[0].path, XPlaneComm::kHeartbeatDataref);
    EXPECT_EQ(own[1].path, XPlaneComm::kVersionDataref);
    EXPECT_FALSE(link.answered());

    link.SetDataDefinition(kRows, 5);
    const auto rows = xplane.subscriptions(3);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].path, "sim/cockpit2/autopilot/heading_dial_deg_mag_pilot");
    EXPECT_EQ(rows[0].frequency, XPlaneComm::kDefaultRate);
    EXPECT_EQ(rows[1].path, "sim/cockpit2/switches/panel_brightness_ratio[1]");
    EXPECT_EQ(rows[1].frequency, 5);
    EXPECT_EQ(rows[2].path, "sim/cockpit2/autopilot/flight_director_mode");
    EXPECT_EQ(rows[2].frequency, 30);  // the highest rate its rows ask for
    EXPECT_EQ(link.rowSubscriptions(), 3u);

    xplane.answer({{XPlaneComm::kHeartbeatIndex, 1}, {rows[0].index, 123}, {rows[1].index, 0.5f}, {rows[2].index, 1}});
    ASSERT_EQ(receiveAll(), 1);
    EXPECT_TRUE(link.answered());
    link.ReadOutputs();
    EXPECT_EQ(link.GetCurrent(0), 123);
    EXPECT_EQ(link.GetCurrent(1), 0.5);
    EXPECT_EQ(link.GetCurrent(3), 1);
    EXPECT_EQ(link.GetCurrent(4), 1);

    // A new table ends the old subscriptions first.
    link.SetDataDefinition(kRows, 1);
    const auto again = xplane.subscriptions(4);
    ASSERT_EQ(again.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(again[static_cast<std::size_t>(i)].frequency, 0) << i;
    EXPECT_EQ(again[3].path, "sim/cockpit2/autopilot/heading_dial_deg_mag_pilot");
    EXPECT_EQ(again[3].frequency, XPlaneComm::kDefaultRate);

    // Detaching ends them all, its own two included.
    link.Detach();
    const auto ended = xplane.subscriptions(3);
    ASSERT_EQ(ended.size(), 3u);
    for (const auto& r : ended) EXPECT_EQ(r.frequency, 0) << r.path;
}

TEST_F(XPlaneCommTest, CommandsAndWritesGoToXPlane) {
    ASSERT_EQ(link.Attach(), 1);
    xplane.subscriptions(2);
    EXPECT_EQ(link.RunCommand("sim/autopilot/heading_up"), 1);
    std::string path;
    ASSERT_EQ(xplane::parseCmndRequest(xplane.next(), path), xplane::Refusal::Ok);
    EXPECT_EQ(path, "sim/autopilot/heading_up");

    EXPECT_EQ(link.WriteDataref({.path = "sim/cockpit2/switches/panel_brightness_ratio", .index = 2}, 0.25f), 1);
    xplane::DrefRequest d;
    ASSERT_EQ(xplane::parseDrefRequest(xplane.next(), d), xplane::Refusal::Ok);
    EXPECT_EQ(d.path, "sim/cockpit2/switches/panel_brightness_ratio[2]");
    EXPECT_EQ(d.value, 0.25f);

    EXPECT_EQ(link.RunCommand(""), 0);
    EXPECT_EQ(link.WriteDataref({}, 1), 0);
}

TEST_F(XPlaneCommTest, BadDatagramsAreLeftOutWithALogLine) {
    ASSERT_EQ(link.Attach(), 1);
    link.SetDataDefinition(kRows, 1);
    const auto subs = xplane.subscriptions(3);
    ASSERT_EQ(subs.size(), 3u);
    const std::int32_t heading = subs[2].index;
    xplane.answer({{heading, 100}});
    ASSERT_EQ(receiveAll(), 1);
    link.ReadOutputs();
    ASSERT_EQ(link.GetCurrent(0), 100);

    Bytes longest(xplane::kMaxDatagram + 8, 0);
    std::memcpy(longest.data(), "RREF,", 5);
    struct Case {
        const char* what;
        Bytes datagram;
        const char* logged;
    };
    const Case cases[] = {
        {"short", {'R', 'R', 'E', 'F', ','}, "left out: short packet"},
        {"long", longest, "left out: long packet"},
        {"unknown", {'D', 'A', 'T', 'A', 0, 1, 2, 3, 4, 5, 6, 7, 8}, "left out: unknown packet"},
        {"index not asked for", xplane::rrefAnswer(std::vector<xplane::RrefPair>{{999, 5}}),
         "left out: index 999 not asked for"},
    };
    // Each bad datagram is followed by a good heartbeat: once that is taken, the
    // bad one has been seen, and only the heartbeat counted.
    const auto heartbeat = xplane::rrefAnswer(std::vector<xplane::RrefPair>{{XPlaneComm::kHeartbeatIndex, 1}});
    for (const Case& c : cases) {
        xplane.send(c.datagram, xplane.client());
        xplane.send(heartbeat, xplane.client());
        EXPECT_EQ(receiveAll(), 1) << c.what;
        EXPECT_TRUE(logged(c.logged)) << c.what << "\n" << TestLog::text();
    }
    // From another address, even with a good answer.
    Peer stranger(3);
    stranger.send(xplane::rrefAnswer(std::vector<xplane::RrefPair>{{heading, 5}}), xplane.client());
    xplane.send(heartbeat, xplane.client());
    EXPECT_EQ(receiveAll(), 1);
    EXPECT_TRUE(logged("datagram from 127.0.0.3:")) << TestLog::text();
    EXPECT_TRUE(logged("left out: foreign address"));
    link.ReadOutputs();
    EXPECT_EQ(link.GetCurrent(0), 100);

    // A flood from one sender: a few lines a minute, the rest counted.
    for (int i = 0; i < 40; ++i) stranger.send(xplane::rrefAnswer(std::vector<xplane::RrefPair>{{heading, 5}}), xplane.client());
    platform::sleepMs(100);
    link.receive();
    EXPECT_EQ(TestLog::count("left out: foreign address"), LogLimit::kWholePerSender);
    now += LogLimit::kWindowMs + 1;
    link.receive();
    EXPECT_TRUE(logged("more datagrams from 127.0.0.3:")) << TestLog::text();
    EXPECT_TRUE(logged("(foreign address) left out"));
    EXPECT_EQ(link.GetCurrent(0), 100);
}

// Beyond kFloodPerSecond datagrams in a second the rest of it goes unread, said once.
TEST_F(XPlaneCommTest, AFloodIsCutAtItsLimitForTheSecond) {
    ASSERT_EQ(link.Attach(), 1);
    xplane.subscriptions(2);
    const auto heartbeat = xplane::rrefAnswer(std::vector<xplane::RrefPair>{{XPlaneComm::kHeartbeatIndex, 1}});
    int taken = 0;
    for (int chunk = 0; chunk < 6; ++chunk) {
        for (int i = 0; i < 100; ++i) xplane.send(heartbeat, xplane.client());
        platform::sleepMs(20);
        taken += link.receive();
    }
    EXPECT_EQ(taken, XPlaneComm::kFloodPerSecond);
    EXPECT_EQ(TestLog::count("left out: flood, more than 500 datagrams in a second"), 1);
    // The next second takes answers again.
    now += 1000;
    xplane.send(heartbeat, xplane.client());
    EXPECT_EQ(receiveAll(), 1);
}

TEST_F(XPlaneCommTest, SilenceLosesTheLink) {
    ASSERT_EQ(link.Attach(), 1);
    xplane.subscriptions(2);
    xplane.answer({{XPlaneComm::kHeartbeatIndex, 1}});
    ASSERT_EQ(receiveAll(), 1);
    now += XPlaneComm::kSilenceMs;
    EXPECT_EQ(link.CheckConnection(), 1);  // just within
    xplane.answer({{XPlaneComm::kHeartbeatIndex, 1}});
    ASSERT_EQ(receiveAll(), 1);
    now += XPlaneComm::kSilenceMs - 1;
    EXPECT_EQ(link.CheckConnection(), 1);  // the answer started the time again
    now += 2;
    EXPECT_EQ(link.CheckConnection(), 0);
    EXPECT_EQ(link.running, 0);
    EXPECT_TRUE(logged("X-Plane at " + link.endpointText() + ": no answer for 3000 ms, link lost"));
    EXPECT_EQ(link.CheckConnection(), 0);
    EXPECT_EQ(TestLog::count("link lost"), 1);
}

TEST_F(XPlaneCommTest, TheVersionComesFromTheBeaconElseFromItsDataref) {
    EXPECT_EQ(link.versionMajor(), 12);
    XPlaneComm unknown{xplane.where(), 0, [this] { return now; }};
    ASSERT_EQ(unknown.Attach(), 1);
    xplane.subscriptions(4);  // both links' own two
    EXPECT_EQ(unknown.versionMajor(), 0);
    xplane.send(xplane::rrefAnswer(std::vector<xplane::RrefPair>{{XPlaneComm::kVersionIndex, 115200}}),
                platform::Ipv4Endpoint{{127, 0, 0, 1}, unknown.localPort()});
    for (int i = 0; i < 100 && !unknown.answered(); ++i) {
        unknown.receive();
        platform::sleepMs(10);
    }
    EXPECT_EQ(unknown.versionMajor(), 11);
}

}  // namespace
