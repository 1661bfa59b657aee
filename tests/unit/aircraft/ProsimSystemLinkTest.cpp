// The link to ProSim737's system service against a service on a real loopback
// socket: encoder steps out, text chunks in, and a service that goes away and
// comes back.
#include <gtest/gtest.h>

#include <cstdlib>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TestFolder.h"
#include "TestLog.h"
#include "interface/aircraft/prosim/ProsimSystemLink.h"
#include "net/NetTestSupport.h"
#include "platform/Window.h"

namespace {

using nettest::eventually;

// Plays the service on a loopback listening socket and lets a window with the title the link looks
// for stand in for the running program. The link connects only once that window exists, so
// startLinked creates the window, starts the link and accepts its connection as `peer`. From then
// on a test writes to or reads from `peer` and compares that with what the link's own calls give.
// The link works beside the test, so what it does is polled for with eventually.
class ProsimSystemLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Windows of its own: tests that run beside it show the same program's window.
        setenv("KR_RUNTIME_DIR", (folder.path() + "/run").c_str(), 1);
        listening = platform::Socket(platform::openTcpSocket());
        platform::bindSocket(listening.get(), platform::loopbackAddress(0));
        platform::listenSocket(listening.get(), 4);
        // The bind to port 0 lets the system pick a free port. It has to be read back here, before
        // a link is built from the endpoint.
        platform::localEndpoint(listening.get(), endpoint);
    }
    void TearDown() override {
        // The link goes first, while the window and the listening socket it deals with still
        // exist.
        link.reset();
        if (window) platform::destroyWindow(window);
        unsetenv("KR_RUNTIME_DIR");
    }
    // Gives an empty Socket when nobody connects in time, so callers check valid(). Waiting first
    // keeps the accept from blocking.
    platform::Socket accept(std::uint32_t timeoutMs = 5000) {
        if (platform::waitReadable(listening.get(), timeoutMs) <= 0) return {};
        return platform::Socket(platform::acceptSocket(listening.get()));
    }
    void startLinked() {
        window = platform::createWindow({"TSystemStandIn", 0, 0}, ProsimSystemLink::kWindowTitle, nullptr);
        link = std::make_unique<ProsimSystemLink>(endpoint);
        ASSERT_EQ(link->start(), 1);
        peer = accept();
        ASSERT_TRUE(peer.valid());
        // The accept can finish on this side before the link has noted its connection, and a step
        // sent too early is lost.
        ASSERT_TRUE(eventually([&] { return link->connected(); }));
    }
    std::string takeWithin() {
        std::string text;
        eventually([&] { return link->takeChunk(text); });
        return text;
    }

    TestFolder folder;
    TestLog testLog;
    platform::Socket listening;
    platform::Ipv4Endpoint endpoint;
    platform::WindowHandle window = 0;
    std::unique_ptr<ProsimSystemLink> link;
    platform::Socket peer;
};

TEST_F(ProsimSystemLinkTest, WaitsForTheProgramsWindow) {
    link = std::make_unique<ProsimSystemLink>(endpoint);
    ASSERT_EQ(link->start(), 1);
    // A good run spends this whole wait, hence the short time.
    EXPECT_FALSE(accept(300).valid());
    EXPECT_EQ(link->sendEncoder("EFIS1_BARO_ENC", 1), 0);  // lost: not connected
    window = platform::createWindow({"TSystemStandIn", 0, 0}, ProsimSystemLink::kWindowTitle, nullptr);
    EXPECT_TRUE(accept().valid());
    // Read without waiting: the link has to log the detection before it connects.
    EXPECT_NE(TestLog::text().find("PROSIM737 - ThreadProc: ProSim737 System detected"), std::string::npos);
}

TEST_F(ProsimSystemLinkTest, SendsEncoderStepsAndHandsOverWhatComes) {
    startLinked();
    EXPECT_EQ(link->sendEncoder("EFIS1_BARO_ENC", -2), 1);
    // 14 characters of name, "=-2" and the line end make 19 bytes.
    EXPECT_EQ(nettest::receiveSome(peer, 19), "EFIS1_BARO_ENC=-2\r\n");

    ASSERT_TRUE(nettest::sendText(peer, "MCP_A=1\r\n"));
    EXPECT_EQ(takeWithin(), "MCP_A=1\r\n");
    std::string none;
    EXPECT_FALSE(link->takeChunk(none));

    // A chunk waits until the last one was taken: nothing is overwritten.
    ASSERT_TRUE(nettest::sendText(peer, "B=2\r\n"));
    ASSERT_TRUE(eventually([&] { return link->takeChunk(none); }));
    EXPECT_EQ(none, "B=2\r\n");
    // 600 bytes need at least two chunks of up to 511. Where the socket splits them is open, so
    // only the limit and the joined text are checked.
    const std::string big(600, 'x');
    ASSERT_TRUE(nettest::sendText(peer, big));
    std::string received;
    ASSERT_TRUE(eventually([&] {
        std::string chunk;
        if (link->takeChunk(chunk)) {
            EXPECT_LE(chunk.size(), 511u);
            received += chunk;
        }
        return received.size() == big.size();
    }));
    EXPECT_EQ(received, big);
}

TEST_F(ProsimSystemLinkTest, ConnectsAgainWhenTheServiceComesBack) {
    startLinked();
    peer.close();
    EXPECT_TRUE(eventually([] { return TestLog::text().find("Connection to ProSim737 lost") != std::string::npos; }));
    peer = accept();
    ASSERT_TRUE(peer.valid());
    // Steps refused while unconnected are not queued, so the retries leave just one line to
    // receive.
    ASSERT_TRUE(eventually([&] { return link->sendEncoder("EFIS2_MINS_ENC", 3) == 1; }));
    EXPECT_EQ(nettest::receiveSome(peer, 18), "EFIS2_MINS_ENC=3\r\n");
}

TEST_F(ProsimSystemLinkTest, StoppingEndsAReceiveThatWaits) {
    startLinked();
    // The peer has sent nothing, so the link must give up an idle connection for the peer to see
    // its end.
    link.reset();
    bool ended = false;
    nettest::receiveToEnd(peer, ended, 2000);
    EXPECT_TRUE(ended);
}

TEST(ProsimSystemText, WalksNameValueLines) {
    struct Case {
        const char* name;
        std::string text;
        // The calls expected, in order. The floats are compared exactly, so the values are ones a
        // float holds exactly.
        std::vector<std::pair<std::string, float>> values;
    };
    const Case cases[] = {
        {"two values", "A=1\r\nB_C=-2.5\r\n", {{"A", 1.0f}, {"B_C", -2.5f}}},
        {"G_ lines skipped", "G_SYS = on\r\nX=3\r\n", {{"X", 3.0f}}},
        {"line without '='", "HELLO\r\nX=4\r\n", {{"X", 4.0f}}},
        {"last line without its end", "X=5", {{"X", 5.0f}}},
        {"cut after the '='", "X=", {{"X", 0.0f}}},
        {"value not a number", "X=abc\r\n", {{"X", 0.0f}}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, float>> seen;
        walkSystemText(c.text, [&](std::string_view name, float value) { seen.emplace_back(std::string(name), value); });
        EXPECT_EQ(seen, c.values);
    }
}

}  // namespace
