// The discovery responder over real loopback UDP, on a port of the system's choice
// (12080 may be taken on the machine).
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "NetTestSupport.h"
#include "TestFolder.h"
#include "TestLog.h"
#include "interface/base/Log.h"
#include "interface/net/BroadcastListener.h"

namespace {

using nettest::eventually;

// Runs the discovery responder against real loopback sockets: a request datagram must bring back
// the response naming the service port, and other datagrams end up in the log at most. The
// responder works on its own thread, so tests wait for its bound port before they send and use
// eventually() for what it does in its own time. Since UDP may drop datagrams, the flood test
// retries its question.
const std::string kRequest = "KR_AUTODISCOVERY_PROTOCOL_V1.0_REQUEST";
const std::string kResponse = "KR_AUTODISCOVERY_PROTOCOL_V1.0_RESPONSE:9000";

class Discovery : public ::testing::Test {
protected:
    // start() returns before the socket is bound, and the port stays 0 until then. Without the
    // wait ask() could send to port 0.
    void SetUp() override {
        responder.start();
        ASSERT_TRUE(eventually([&] { return responder.boundPort() != 0; }));
    }
    platform::Socket asker() {
        platform::Socket s(platform::openUdpSocket());
        platform::bindSocket(s.get(), platform::loopbackAddress(0));
        return s;
    }
    void ask(const platform::Socket& s, const std::string& datagram) {
        platform::sendDatagram(s.get(), datagram.data(), static_cast<int>(datagram.size()),
                               platform::loopbackAddress(responder.boundPort()));
    }

    TestFolder folder;
    TestLog testLog;
    // 9000 is the port named in the response, and 0 lets the system choose the listening port.
    // Declared last, the responder is destroyed first, while the log still exists.
    BroadcastListener responder{9000, 0};
};

TEST_F(Discovery, AnswersTheRequestAndIgnoresWhatFollowsIt) {
    // The datagrams are 38, 43 and 98 bytes long; just the first 38 have to match.
    const std::string cases[] = {kRequest, kRequest + "EXTRA", kRequest + std::string(60, '#')};
    for (const std::string& datagram : cases) {
        platform::Socket s = asker();
        ask(s, datagram);
        EXPECT_EQ(nettest::receiveDatagram(s, 5000), kResponse) << datagram.size();
    }
    EXPECT_NE(TestLog::text().find(" - BroadcastListener - Response sent to 127.0.0.1 \r\n"), std::string::npos);
}

TEST_F(Discovery, WrongChallengeIsLoggedAndNotAnswered) {
    // A request cut short, an empty datagram, bytes with a leading NUL (hence the explicit length
    // 5) and a request wrong in its last letter.
    const std::string cases[] = {kRequest.substr(0, 20), "", std::string("\x00\xFF\x01KR", 5),
                                 "KR_AUTODISCOVERY_PROTOCOL_V1.0_REQUESX"};
    for (const std::string& wrong : cases) {
        platform::Socket s = asker();
        ask(s, wrong);
        ask(s, kRequest);  // answered; an answer to the wrong one would have come first
        EXPECT_EQ(nettest::receiveDatagram(s, 5000), kResponse);
        EXPECT_EQ(nettest::receiveDatagram(s, 300), "") << wrong;
    }
    EXPECT_NE(TestLog::text().find(" - BroadcastListener - Received wrong challenge string: " +
                                      kRequest.substr(0, 20) + " \r\n"),
              std::string::npos)
        << TestLog::text();
}

// Wrong requests from one sender: the first few are logged whole, the rest as
// one count when the minute is over; right ones are still answered.
TEST(DiscoveryLog, AFloodOfWrongRequestsLogsAFewLinesAndACount) {
    TestFolder folder;
    TestLog testLog;
    // Atomic because the test moves the clock while the responder's thread reads it.
    std::atomic<std::uint32_t> now{1000};
    {
        BroadcastListener responder(9000, 0);
        responder.setClock([&now] { return now.load(); });
        responder.start();
        ASSERT_TRUE(eventually([&] { return responder.boundPort() != 0; }));
        platform::Socket s(platform::openUdpSocket());
        platform::bindSocket(s.get(), platform::loopbackAddress(0));
        auto ask = [&](const std::string& datagram) {
            platform::sendDatagram(s.get(), datagram.data(), static_cast<int>(datagram.size()),
                                   platform::loopbackAddress(responder.boundPort()));
        };
        for (int i = 0; i < 50; ++i) ask("wrong " + std::to_string(i));
        // Sent last on the same socket, so its answer shows that the flood has been worked through
        // and the count below is final.
        ask(kRequest);
        EXPECT_EQ(nettest::receiveDatagram(s, 5000), kResponse);
        EXPECT_EQ(TestLog::count("Received wrong challenge string"), LogLimit::kWholePerSender);
        // Ends the window without sending another datagram, so the responder has to write the
        // summary on its own. Three of the 50 were logged whole, which leaves 47.
        now += LogLimit::kWindowMs;
        EXPECT_TRUE(eventually([&] {
            return TestLog::count(" - BroadcastListener - 47 more wrong challenge strings from 127.0.0.1 in the last minute ") == 1;
        })) << TestLog::text();
    }
}

TEST_F(Discovery, TwoAskersAreEachAnsweredAtTheirOwnPort) {
    platform::Socket a = asker(), b = asker();
    ask(a, kRequest);
    ask(b, kRequest);
    platform::Ipv4Endpoint fromA, fromB;
    EXPECT_EQ(nettest::receiveDatagram(a, 5000, &fromA), kResponse);
    EXPECT_EQ(nettest::receiveDatagram(b, 5000, &fromB), kResponse);
    EXPECT_EQ(fromA.port, responder.boundPort());
    EXPECT_EQ(fromB.port, responder.boundPort());
    // A second datagram here would mean that b's answer also went to a.
    EXPECT_EQ(nettest::receiveDatagram(a, 100), "");
}

TEST_F(Discovery, FloodOfDatagramsLeavesTheResponderWorking) {
    closeLog();  // thousands of log lines are not the point here
    platform::Socket s = asker();
    // Half are real requests, the rest 64 copies of a byte that changes with i.
    for (int i = 0; i < 5000; ++i) ask(s, i % 2 ? std::string(64, static_cast<char>(i)) : kRequest);
    // Answers to the flood (some may have been dropped by the system), then a fresh asker.
    while (!nettest::receiveDatagram(s, 200).empty()) {
    }
    platform::Socket late = asker();
    std::string answer;
    // Up to 20 tries of 500 ms, as a single datagram may be lost without the responder being at
    // fault.
    for (int i = 0; i < 20 && answer.empty(); ++i) {
        ask(late, kRequest);
        answer = nettest::receiveDatagram(late, 500);
    }
    EXPECT_EQ(answer, kResponse);
    EXPECT_FALSE(responder.hasEnded());
}

// The holder keeps its port for the whole test, so the responder's bind must fail. It then ends by
// itself with exit code 1 and its port still 0, which callers can tell from a running one.
TEST(DiscoveryPort, TakenPortEndsTheResponder) {
    platform::Socket holder(platform::openUdpSocket());
    ASSERT_EQ(platform::bindSocket(holder.get(), platform::anyAddress(0)), 0);
    platform::Ipv4Endpoint local;
    platform::localEndpoint(holder.get(), local);
    BroadcastListener responder(9000, local.port);
    responder.start();
    ASSERT_TRUE(eventually([&] { return responder.hasEnded(); }));
    EXPECT_EQ(responder.exitCode(), 1);
    EXPECT_EQ(responder.boundPort(), 0);
}

}  // namespace
