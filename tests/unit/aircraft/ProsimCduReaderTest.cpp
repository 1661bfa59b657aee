// The ProSim737 CDU reader against a CDU service on a real loopback socket: it
// waits for the program's window, connects, composes what the service sends,
// sends keys, and comes back when the service goes away and returns.
#include <gtest/gtest.h>

#include <cstdlib>

#include <memory>
#include <string>
#include <vector>

#include "TestFolder.h"
#include "TestLog.h"
#include "interface/aircraft/prosim/PROSIM737CDU.h"
#include "net/NetTestSupport.h"
#include "platform/Clock.h"
#include "platform/Window.h"

namespace {

using nettest::eventually;

CduScreenLines g_lines;

// The service's side: a listening socket on a free loopback port.
class CduService {
public:
    CduService() {
        listening_ = platform::Socket(platform::openTcpSocket());
        platform::setSocketOption(listening_.get(), platform::SocketOption::ReuseAddress, 1);
        platform::bindSocket(listening_.get(), platform::loopbackAddress(0));
        platform::listenSocket(listening_.get(), 4);
        platform::localEndpoint(listening_.get(), endpoint_);
    }
    platform::Ipv4Endpoint endpoint() const { return endpoint_; }
    // The next client within `timeoutMs`; invalid when none came.
    platform::Socket accept(std::uint32_t timeoutMs = 5000) {
        if (platform::waitReadable(listening_.get(), timeoutMs) <= 0) return {};
        return platform::Socket(platform::acceptSocket(listening_.get()));
    }

private:
    platform::Socket listening_;
    platform::Ipv4Endpoint endpoint_;
};

const std::string kScreen =
    "<exec state=\"true\"/>\r\n<screen>\r\n<title><text color=\"white\"><![CDATA[ROUTE]]></text></title>\r\n"
    "<line3><upper><text color=\"cyan\"><![CDATA[ABC]]></text></upper><lower><text color=\"green\"><![CDATA[DEF]]>"
    "</text></lower></line3>\r\n<scratchpad><![CDATA[KJFK]]></scratchpad>\r\n</screen>\r\n";

class ProsimCduReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Windows of its own: tests that run beside it show the same program's window.
        setenv("KR_RUNTIME_DIR", (folder.path() + "/run").c_str(), 1);
        g_lines = {};
    }
    void TearDown() override {
        reader.reset();
        if (window) platform::destroyWindow(window);
        unsetenv("KR_RUNTIME_DIR");
    }
    void showWindow(const char* title) { window = platform::createWindow({"TCduStandIn", 0, 0}, title, nullptr); }
    // The program's window shown and the reader started: the service's side of
    // its connection (invalid when it did not come).
    platform::Socket startReader() {
        showWindow(PROSIM737CDU::kWindowTitle);
        reader = std::make_unique<PROSIM737CDU>(service.endpoint());
        if (reader->start() != 1) return {};
        return service.accept();
    }
    // Publishes as the profile's poll does, until line `line` reads `expected`.
    bool published(int line, const std::string& expected) {
        return eventually([&] {
            reader->publish(g_lines, annunciators, parameters, 0);
            return expected == g_lines.line[line];
        });
    }

    TestFolder folder;
    TestLog testLog;
    CduService service;
    std::unique_ptr<PROSIM737CDU> reader;
    platform::WindowHandle window = 0;
    std::uint8_t annunciators[kCduAnnunciatorCount] = {};
    std::vector<double> parameters = std::vector<double>(kCduLineCount, 0.0);
};

TEST_F(ProsimCduReaderTest, WaitsForTheProgramThenReadsItsScreens) {
    reader = std::make_unique<PROSIM737CDU>(service.endpoint());
    ASSERT_EQ(reader->start(), 1);
    // No window, no connection.
    EXPECT_FALSE(service.accept(300).valid());
    EXPECT_FALSE(reader->detected());
    EXPECT_EQ(reader->sendKey("A\n"), 0);  // dropped while not connected

    showWindow(PROSIM737CDU::kDemoWindowTitle);
    platform::Socket peer = service.accept();
    ASSERT_TRUE(peer.valid());
    EXPECT_TRUE(eventually([&] { return reader->connected(); }));
    EXPECT_NE(TestLog::text().find("PROSIM737CDU - ThreadProc: ProSim737 CDU detected"), std::string::npos);

    // The screen in two pieces, cut inside a tag.
    const std::size_t cut = kScreen.find("<line3>") + 4;
    ASSERT_TRUE(nettest::sendText(peer, kScreen.substr(0, cut)));
    platform::sleepMs(50);
    reader->publish(g_lines, annunciators, parameters, 0);
    EXPECT_STREQ(g_lines.line[5], "");  // nothing before the screen is complete
    ASSERT_TRUE(nettest::sendText(peer, kScreen.substr(cut)));
    ASSERT_TRUE(published(5, "LINE05:ABC;C10003"));
    EXPECT_STREQ(g_lines.line[6], "LINE06:DEF;C20303");
    EXPECT_STREQ(g_lines.line[13], "LINE13:KJFK");
    EXPECT_EQ(parameters[5], 1.0);
    EXPECT_EQ(annunciators[kCduExec], 1);

    // Keys go the other way on the same connection.
    EXPECT_EQ(reader->sendKey("EXEC\n"), 1);
    EXPECT_EQ(nettest::receiveSome(peer, 5), "EXEC\n");

    // Two documents in one piece: the annunciator after the first is kept.
    std::string second = kScreen;
    second.replace(second.find("ABC"), 3, "XYZ");
    ASSERT_TRUE(nettest::sendText(peer, second + "<exec state=\"false\"/>\r\n"));
    ASSERT_TRUE(published(5, "LINE05:XYZ;C10003"));
    EXPECT_TRUE(eventually([&] {
        reader->publish(g_lines, annunciators, parameters, 0);
        return annunciators[kCduExec] == 0;
    }));
}

TEST_F(ProsimCduReaderTest, ComesBackWhenTheServiceReturns) {
    platform::Socket peer = startReader();
    ASSERT_TRUE(peer.valid());
    ASSERT_TRUE(nettest::sendText(peer, kScreen));
    ASSERT_TRUE(published(0, "LINE00:" + std::string(9, ' ') + "ROUTE" + std::string(10, ' ') + ";C60905"));

    // The service goes away; the reader connects again at once (the listening
    // socket takes the connection before it is accepted).
    peer.close();
    EXPECT_TRUE(eventually([] { return TestLog::text().find("ProsimCDU::ThreadProc - Socket error=") != std::string::npos; }));
    peer = service.accept();
    ASSERT_TRUE(peer.valid());
    std::string next = kScreen;
    next.replace(next.find("KJFK"), 4, "EGLL");
    ASSERT_TRUE(nettest::sendText(peer, next));
    EXPECT_TRUE(published(13, "LINE13:EGLL"));
}

TEST_F(ProsimCduReaderTest, DropsWhatNeverCompletesAndGoesOn) {
    platform::Socket peer = startReader();
    ASSERT_TRUE(peer.valid());
    // A line longer than the receive buffer, then a malformed document, then a good one.
    ASSERT_TRUE(nettest::sendText(peer, "<screen>\r\n<title>" + std::string(5000, 'x')));
    EXPECT_TRUE(eventually([] { return TestLog::text().find("Receive buffer full") != std::string::npos; }));
    ASSERT_TRUE(nettest::sendText(peer, "\r\n<screen>\r\n<line1><upper><text><![CDATA[A]]></text></upper></line1>\r\n"));
    ASSERT_TRUE(nettest::sendText(peer, kScreen));
    EXPECT_TRUE(published(13, "LINE13:KJFK"));
    EXPECT_TRUE(reader->connected());
}

TEST_F(ProsimCduReaderTest, NothingOfAMalformedDocumentIsShown) {
    platform::Socket peer = startReader();
    ASSERT_TRUE(peer.valid());
    ASSERT_TRUE(nettest::sendText(peer, kScreen));
    const std::string title = "LINE00:" + std::string(9, ' ') + "ROUTE" + std::string(10, ' ') + ";C60905";
    ASSERT_TRUE(published(0, title));

    // A title over 24 characters spoils its document: the lines read after it,
    // its scratchpad and its closing screen tag must show nothing.
    std::string bad = kScreen;
    bad.replace(bad.find("ROUTE"), 5, std::string(30, 'T'));
    bad.replace(bad.find("KJFK"), 4, "BAD1");
    ASSERT_TRUE(nettest::sendText(peer, bad));
    ASSERT_TRUE(eventually([] { return TestLog::count("Malformed CDATA field") == 1; }));
    platform::sleepMs(200);  // the rest of that data is read within microseconds
    parameters.assign(kCduLineCount, 0.0);
    EXPECT_EQ(reader->publish(g_lines, annunciators, parameters, 0), 0);
    EXPECT_EQ(g_lines.line[0], title);
    EXPECT_STREQ(g_lines.line[13], "LINE13:KJFK");

    // The next document shows whole.
    std::string next = kScreen;
    next.replace(next.find("KJFK"), 4, "EGLL");
    ASSERT_TRUE(nettest::sendText(peer, next));
    ASSERT_TRUE(published(13, "LINE13:EGLL"));
    EXPECT_EQ(g_lines.line[0], title);
}

TEST_F(ProsimCduReaderTest, ADocumentWithALineLongerThanTheBufferShowsNothing) {
    platform::Socket peer = startReader();
    ASSERT_TRUE(peer.valid());
    ASSERT_TRUE(nettest::sendText(peer, kScreen));
    ASSERT_TRUE(published(13, "LINE13:KJFK"));

    // A title line twice as long as the buffer: the buffer is dropped once, the
    // rest of the line passed over as it comes, and what the document says after
    // it, up to its end, shows nothing.
    ASSERT_TRUE(nettest::sendText(peer, "<screen>\r\n<title>" + std::string(PROSIM737CDU::kBufferBytes, 'x')));
    EXPECT_TRUE(eventually([] { return TestLog::count("Receive buffer full") == 1; }));
    ASSERT_TRUE(nettest::sendText(peer, std::string(PROSIM737CDU::kBufferBytes, 'x') +
                                            "</title>\r\n<scratchpad><![CDATA[BAD2]]></scratchpad>\r\n</screen>\r\n"));
    platform::sleepMs(300);  // read within microseconds once it is there
    EXPECT_EQ(reader->publish(g_lines, annunciators, parameters, 0), 0);
    EXPECT_STREQ(g_lines.line[13], "LINE13:KJFK");
    EXPECT_EQ(TestLog::count("Receive buffer full"), 1);

    // The document after it shows whole.
    std::string next = kScreen;
    next.replace(next.find("KJFK"), 4, "EGLL");
    ASSERT_TRUE(nettest::sendText(peer, next));
    EXPECT_TRUE(published(13, "LINE13:EGLL"));
    EXPECT_TRUE(reader->connected());
}

TEST_F(ProsimCduReaderTest, StoppingEndsAReceiveThatWaits) {
    platform::Socket peer = startReader();
    ASSERT_TRUE(peer.valid());
    ASSERT_TRUE(eventually([&] { return reader->connected(); }));
    reader.reset();  // returns although the service sends nothing
    bool ended = false;
    nettest::receiveToEnd(peer, ended, 2000);
    EXPECT_TRUE(ended);  // the socket was closed
}

}  // namespace
