// One device connection over real loopback sockets: descriptor, keep-alive, the
// line ring, binary reads sharing the socket with the reader, the end of the
// connection, and input that must not crash or hang it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "NetTestSupport.h"
#include "interface/net/IPComm.h"
#include "platform/Clock.h"

namespace {

using nettest::eventually;
using nettest::sendText;

// A text device's first poll, which makes the connection a text connection.
void firstLinePoll(IPComm& comm) {
    char buffer[16];
    int length = -1;
    comm.readLine(buffer, sizeof buffer, length);
}

class IPCommTest : public ::testing::Test {
protected:
    void SetUp() override {
        pair = nettest::connectedPair();
        ASSERT_TRUE(pair.device.valid());
        ASSERT_TRUE(pair.system.valid());
    }

    // The device presents itself; open takes the system's end of the connection.
    int openAs(const std::string& descriptor) {
        if (!descriptor.empty()) sendText(pair.device, descriptor);
        return comm.open(pair.system.release(), name, sizeof name);
    }
    // A text device's first poll: makes the connection a text connection.
    void firstPoll() {
        char buffer[16];
        int length = -1;
        EXPECT_EQ(comm.readLine(buffer, sizeof buffer, length), 0);
        EXPECT_EQ(length, 0);
    }
    std::string line() {
        char buffer[16];
        int length = -1;
        if (comm.readLine(buffer, sizeof buffer, length) != 1) return "<none>";
        EXPECT_EQ(length, static_cast<int>(std::strlen(buffer)));
        return buffer;
    }
    bool linesWaiting(int n) {
        return eventually([&] { return comm.waitingLines() == n; });
    }
    std::string readBinary(int size) {
        char buffer[600];
        int count = -7;
        int result = comm.read(buffer, size, count);
        if (result != 1 || count <= 0) return "<result " + std::to_string(result) + " count " + std::to_string(count) + ">";
        return std::string(buffer, static_cast<std::size_t>(count));
    }

    nettest::Pair pair;
    // How often the connection said it ended.
    std::atomic<int> ended{0};
    // How many receives brought something for the device object.
    std::atomic<int> received{0};
    IPComm comm{[this] { ended.fetch_add(1); }, [this] { received.fetch_add(1); }};
    char name[512] = {};
};

TEST(IPCommDescriptor, KeepsTheFirstMessageAndGivesTheNameBeforeAlias) {
    struct Case {
        std::string sent, descriptor, name;
    };
    const std::string longText(511, 'D');
    const std::string garbage("\x01\xFF\x7F\x00\x41\x42", 6);
    const Case cases[] = {
        {"Kestrova MCP737", "Kestrova MCP737", "Kestrova MCP737"},
        {"Kestrova FMT alias=CDU1 serial=A1 hwver=1.0 swver=1.2 type=1",
         "Kestrova FMT alias=CDU1 serial=A1 hwver=1.0 swver=1.2 type=1", "Kestrova FMT"},
        {"alias=CDU1 serial=A1", "alias=CDU1 serial=A1", ""},
        {longText, std::string(127, 'D'), std::string(127, 'D')},
        {garbage, "\x01\xFF\x7F", "\x01\xFF\x7F"},
    };
    for (const Case& c : cases) {
        nettest::Pair pair = nettest::connectedPair();
        ASSERT_TRUE(pair.system.valid());
        ASSERT_TRUE(sendText(pair.device, c.sent));
        IPComm comm;
        char name[512];
        std::memset(name, 'z', sizeof name);
        EXPECT_EQ(comm.open(pair.system.release(), name, sizeof name), 1);
        EXPECT_EQ(std::string(comm.descriptor), c.descriptor) << c.sent;
        EXPECT_EQ(std::string(name), c.name) << c.sent;
        EXPECT_EQ(comm.descriptor[127], 0);
    }
}

TEST(IPCommDescriptor, NoSocketIsNoConnection) {
    IPComm comm;
    char name[512] = "unchanged";
    EXPECT_EQ(comm.open(0, name, sizeof name), 0);
    EXPECT_EQ(comm.open(platform::kInvalidSocket, name, sizeof name), 0);
    EXPECT_FALSE(comm.started());
    EXPECT_STREQ(name, "unchanged");
    EXPECT_FALSE(comm.isConnected());
    EXPECT_EQ(comm.close(), 1);
}

TEST_F(IPCommTest, SecondOpenIsRefusedAndDoesNotLeakItsSocket) {
    ASSERT_EQ(openAs("Kestrova FMT"), 1);
    nettest::Pair other = nettest::connectedPair();
    EXPECT_EQ(comm.open(other.system.release(), name, sizeof name), 0);
    bool ended = false;
    nettest::receiveToEnd(other.device, ended);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(comm.isConnected());  // the first connection is untouched
}

TEST_F(IPCommTest, ADeviceThatSaysNothingGivesAnEmptyDescriptorAndLaterTrafficIsNoDescriptor) {
    comm.setDescriptorWait(200);
    EXPECT_EQ(openAs(""), 1);
    EXPECT_STREQ(name, "");
    EXPECT_STREQ(comm.descriptor, "");
    EXPECT_TRUE(comm.isConnected());
    firstPoll();
    ASSERT_TRUE(sendText(pair.device, "LATE\n"));
    ASSERT_TRUE(linesWaiting(1));
    EXPECT_EQ(line(), "LATE");
    EXPECT_STREQ(comm.descriptor, "");
}

TEST_F(IPCommTest, KeepAliveIsAnsweredWithThreeBytesAndAddsNoLine) {
    ASSERT_EQ(openAs("Kestrova FMT alias=A"), 1);
    // Before and after the device's first poll; "KA" followed by more is still a keep-alive.
    for (const char* segment : {"KA", "KA and more\n"}) {
        ASSERT_TRUE(sendText(pair.device, segment));
        EXPECT_EQ(nettest::receiveSome(pair.device, 3), "KA\n") << segment;
        EXPECT_EQ(comm.waitingLines(), 0);
        firstPoll();
    }
    ASSERT_TRUE(sendText(pair.device, "X\n"));
    ASSERT_TRUE(linesWaiting(1));
    EXPECT_EQ(line(), "X");
    // Exactly three bytes each time: nothing else came before the end of the stream.
    comm.close();
    bool ended = false;
    EXPECT_EQ(nettest::receiveToEnd(pair.device, ended), "");
    EXPECT_TRUE(ended);
}

TEST_F(IPCommTest, SegmentIsSplitIntoLinesAndAnUnfinishedLineWaitsForItsEnd) {
    ASSERT_EQ(openAs("Kestrova FMT"), 1);
    firstPoll();
    ASSERT_TRUE(sendText(pair.device, "ONE\nTWO\nTHR"));
    ASSERT_TRUE(linesWaiting(2));
    EXPECT_EQ(line(), "ONE");
    EXPECT_EQ(line(), "TWO");
    EXPECT_EQ(line(), "<none>");
    ASSERT_TRUE(sendText(pair.device, "EE\nFOUR\n"));  // TCP may cut the stream anywhere
    ASSERT_TRUE(linesWaiting(2));
    EXPECT_EQ(line(), "THREE");
    EXPECT_EQ(line(), "FOUR");
}

TEST_F(IPCommTest, ALineCutAnywhereArrivesOnceAndWhole) {
    ASSERT_EQ(openAs("Kestrova IOC"), 1);
    firstPoll();
    // Every cut of "KEY:12\n", one byte a segment, and a long line cut in its kept part
    // and after it.
    const std::string text = "KEY:12\n";
    // Each part is sent only once the reader has taken the one before.
    auto sendPart = [&](const std::string& part) {
        const int before = received.load();
        return sendText(pair.device, part) && eventually([&] { return received.load() > before; });
    };
    for (std::size_t cut = 1; cut < text.size(); ++cut) {
        ASSERT_TRUE(sendPart(text.substr(0, cut)));
        EXPECT_EQ(comm.waitingLines(), 0) << cut;
        ASSERT_TRUE(sendText(pair.device, text.substr(cut)));
        ASSERT_TRUE(linesWaiting(1)) << cut;
        EXPECT_EQ(line(), "KEY:12") << cut;
    }
    for (char c : std::string("ONE\n")) ASSERT_TRUE(sendPart(std::string(1, c)));
    ASSERT_TRUE(sendPart("ABCDEFGHIJ"));
    ASSERT_TRUE(sendPart("KLMNOPQRSTUVWXYZ"));
    ASSERT_TRUE(sendText(pair.device, "KA, the long line's rest\nKA\n"));  // not keep-alives
    ASSERT_TRUE(linesWaiting(3));
    EXPECT_EQ(line(), "ONE");
    EXPECT_EQ(line(), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(line(), "KA");
    EXPECT_EQ(line(), "<none>");
}

TEST_F(IPCommTest, LineShapes) {
    ASSERT_EQ(openAs("Kestrova IOCP"), 1);
    firstPoll();
    ASSERT_TRUE(sendText(pair.device, "ABCDEFGHIJKLMNOPQRST\nCR\r\n\n"));
    ASSERT_TRUE(linesWaiting(3));
    EXPECT_EQ(line(), "ABCDEFGHIJKLMNO");  // 20 characters kept as 15
    EXPECT_EQ(line(), "CR\r");             // the carriage return stays
    EXPECT_EQ(line(), "");                 // an empty line is an entry of its own
    EXPECT_EQ(line(), "<none>");
    // The caller's buffer bounds the copy.
    ASSERT_TRUE(sendText(pair.device, "LONGLINE\n"));
    ASSERT_TRUE(linesWaiting(1));
    char small[5];
    int length = 0;
    EXPECT_EQ(comm.readLine(small, sizeof small, length), 1);
    EXPECT_STREQ(small, "LONG");
    EXPECT_EQ(length, 4);
}

TEST_F(IPCommTest, LinesBeyondTheRingWaitAndNoneIsDropped) {
    ASSERT_EQ(openAs("Kestrova FMT"), 1);
    firstPoll();
    auto name = [](int i) { return "L" + std::string(i < 10 ? "0" : "") + std::to_string(i); };
    std::string segment;
    for (int i = 0; i < 64; ++i) segment += name(i) + "\n";
    ASSERT_TRUE(sendText(pair.device, segment));
    ASSERT_TRUE(linesWaiting(64));  // 63 in the ring, the last one still queued
    EXPECT_EQ(line(), "L00");
    ASSERT_TRUE(sendText(pair.device, "NEW\n"));
    ASSERT_TRUE(linesWaiting(64));
    for (int i = 1; i < 64; ++i) EXPECT_EQ(line(), name(i));
    EXPECT_EQ(line(), "NEW");
    EXPECT_EQ(line(), "<none>");
}

TEST_F(IPCommTest, TextThatCameBeforeTheFirstPollIsNotLost) {
    ASSERT_EQ(openAs("Kestrova FMT"), 1);
    ASSERT_TRUE(sendText(pair.device, "A\nB\n"));
    ASSERT_TRUE(eventually([&] { return comm.queuedSegments() == 1; }));
    EXPECT_EQ(line(), "A");
    EXPECT_EQ(line(), "B");
    EXPECT_EQ(comm.queuedSegments(), 0);
    // A text connection gives nothing to binary reads.
    char buffer[16];
    int count = -1;
    EXPECT_EQ(comm.read(buffer, sizeof buffer, count), 0);
    EXPECT_EQ(count, 0);
}

TEST_F(IPCommTest, WriteSendsTheBytesAndReportsTheCount) {
    ASSERT_EQ(openAs("Kestrova FMT"), 1);
    int count = 0;
    EXPECT_EQ(comm.write("LED01:1\r\n", 9, count), 1);
    EXPECT_EQ(count, 9);
    EXPECT_EQ(nettest::receiveSome(pair.device, 9), "LED01:1\r\n");
}

// A binary panel's message: line feeds, zero bytes and "KA" inside it are its own.
const std::string kPanelMessage("\x0C\x00\x00\x00\x0A\x4B\x41\x0A\x00\xFF\x10\x20\x30\x40\x50\x60", 16);

TEST_F(IPCommTest, BinaryMessagesGoWholeToReadAndNothingToTheRing) {
    ASSERT_EQ(openAs("Kestrova MCP737"), 1);
    ASSERT_TRUE(sendText(pair.device, kPanelMessage));
    ASSERT_TRUE(eventually([&] { return comm.queuedSegments() == 1; }));
    EXPECT_EQ(readBinary(16), kPanelMessage);
    // Once binary, a segment beginning with "KA" is the device's too.
    const std::string startsLikeKeepAlive("KA\x01\x02\x0A\x00\x07\x08", 8);
    ASSERT_TRUE(sendText(pair.device, startsLikeKeepAlive));
    ASSERT_TRUE(eventually([&] { return comm.queuedSegments() == 1; }));
    EXPECT_EQ(readBinary(5), startsLikeKeepAlive.substr(0, 5));  // a short read leaves the rest
    EXPECT_EQ(readBinary(16), startsLikeKeepAlive.substr(5));
    EXPECT_EQ(comm.waitingLines(), 0);
    EXPECT_EQ(line(), "<none>");
    comm.close();
    bool ended = false;
    EXPECT_EQ(nettest::receiveToEnd(pair.device, ended), "");  // no keep-alive answer was sent
    EXPECT_TRUE(ended);
}

TEST_F(IPCommTest, QuietPanelReadReturnsAtOnceWithNothing) {
    ASSERT_EQ(openAs("Kestrova MCP737"), 1);
    // Should the read block, the device's close a second later would end it with
    // "closed" (result 1, count 0) instead of "nothing yet".
    std::thread closer([&] {
        platform::sleepMs(1000);
        pair.device.close();
    });
    char buffer[16];
    int count = -1;
    EXPECT_EQ(comm.read(buffer, sizeof buffer, count), 0);
    EXPECT_EQ(count, 0);
    closer.join();
}

TEST_F(IPCommTest, ReadWaitBoundsTheWaitForAnAnswer) {
    ASSERT_EQ(openAs("Kestrova MCP737"), 1);
    comm.setReadWait(2000);
    std::thread answer([&] {
        platform::sleepMs(50);
        sendText(pair.device, kPanelMessage);
    });
    EXPECT_EQ(readBinary(16), kPanelMessage);
    answer.join();
    comm.setReadWait(30);
    char buffer[16];
    int count = -1;
    EXPECT_EQ(comm.read(buffer, sizeof buffer, count), 0);
    EXPECT_EQ(count, 0);
}

TEST_F(IPCommTest, EveryByteReachesTheDeviceOnceAlsoWhenItReadsLate) {
    ASSERT_EQ(openAs("Kestrova MCP737"), 1);
    char first[1];
    int none = 0;
    comm.read(first, 1, none);  // the panel's family starts reading: a binary connection
    std::string stream;
    for (int i = 0; i < 20000; ++i) {
        char message[16];
        for (int k = 0; k < 16; ++k) message[k] = static_cast<char>((i * 7 + k * 13) & 0xFF);
        stream.append(message, 16);
    }
    std::thread device([&] { sendText(pair.device, stream); });
    // The reader fills its queue and stops receiving; TCP holds the rest.
    EXPECT_TRUE(eventually([&] { return comm.queuedSegments() == IPComm::kQueueChunks; }));
    comm.setReadWait(1000);
    std::string got;
    char buffer[16];
    while (got.size() < stream.size()) {
        int count = 0;
        if (comm.read(buffer, sizeof buffer, count) != 1 || count <= 0) break;
        ASSERT_LE(count, 16);
        got.append(buffer, static_cast<std::size_t>(count));
    }
    device.join();
    EXPECT_EQ(got.size(), stream.size());
    EXPECT_TRUE(got == stream);
}

TEST_F(IPCommTest, DeviceGoingAwayIsNoticedOnceAndCloseReturnsAtOnce) {
    ASSERT_EQ(openAs("Kestrova MCP737"), 1);
    ASSERT_TRUE(eventually([&] { return comm.alive.load(); }));
    EXPECT_EQ(ended.load(), 0);
    ASSERT_TRUE(sendText(pair.device, std::string("\x30\x01\x02", 3)));
    pair.device.close();
    ASSERT_TRUE(eventually([&] { return !comm.isConnected(); }));
    EXPECT_FALSE(comm.alive.load());
    EXPECT_EQ(ended.load(), 1);
    // What came before the end is still read, then the end itself.
    EXPECT_EQ(readBinary(16), std::string("\x30\x01\x02", 3));
    char buffer[16];
    int count = -1;
    EXPECT_EQ(comm.read(buffer, sizeof buffer, count), 1);
    EXPECT_EQ(count, 0);
    std::uint32_t start = platform::tickCount();
    EXPECT_EQ(comm.close(), 1);
    EXPECT_LT(platform::tickCount() - start, IPComm::kCloseWaitMs / 2);
    EXPECT_EQ(comm.write("x", 1, count), 0);
}

TEST_F(IPCommTest, CloseEndsTheStreamForTheDeviceAndRefusesFurtherUse) {
    ASSERT_EQ(openAs("Kestrova FMT"), 1);
    int count = 0;
    ASSERT_EQ(comm.write("MSG:bye\n", 8, count), 1);
    std::string seen;
    bool ended = false;
    std::thread device([&] {
        seen = nettest::receiveToEnd(pair.device, ended);
        pair.device.close();  // the device closes its side on the end of the stream
    });
    EXPECT_EQ(comm.close(), 1);
    device.join();
    EXPECT_EQ(seen, "MSG:bye\n");  // written text arrives before the end
    EXPECT_TRUE(ended);
    EXPECT_FALSE(comm.isConnected());
    count = 42;
    EXPECT_EQ(comm.write("x", 1, count), 0);
    EXPECT_EQ(count, 42);
    char buffer[4];
    EXPECT_EQ(comm.read(buffer, sizeof buffer, count), -1);
    EXPECT_EQ(count, 42);
    EXPECT_EQ(comm.close(), 1);
}

TEST_F(IPCommTest, CloseDoesNotHangOnADeviceThatKeepsItsSideOpen) {
    ASSERT_EQ(openAs("Kestrova FMT"), 1);
    EXPECT_EQ(comm.close(), 1);  // the device neither reads nor closes
    EXPECT_FALSE(comm.isConnected());
    bool ended = false;
    nettest::receiveToEnd(pair.device, ended);
    EXPECT_TRUE(ended);
}

TEST_F(IPCommTest, DestroyingAnOpenConnectionEndsIt) {
    {
        IPComm other;
        nettest::Pair second = nettest::connectedPair();
        sendText(second.device, "Kestrova FMT");
        ASSERT_EQ(other.open(second.system.release(), name, sizeof name), 1);
        ASSERT_TRUE(other.isConnected());
        pair.device = std::move(second.device);
    }
    bool ended = false;
    nettest::receiveToEnd(pair.device, ended);
    EXPECT_TRUE(ended);
}

// Input that must neither crash nor hang the reader: the connection stays usable or
// ends cleanly.
TEST_F(IPCommTest, LongLineWithoutLineFeedIsDropped) {
    ASSERT_EQ(openAs("Kestrova FMT"), 1);
    firstPoll();
    ASSERT_TRUE(sendText(pair.device, std::string(1000, 'x')));
    pair.device.close();
    ASSERT_TRUE(eventually([&] { return !comm.isConnected(); }));
    EXPECT_EQ(comm.waitingLines(), 0);
    EXPECT_EQ(line(), "<none>");
}

TEST_F(IPCommTest, DeviceVanishingInTheMiddleOfAMessage) {
    ASSERT_EQ(openAs("Kestrova MCP737"), 1);
    char buffer[16];
    int count = 0;
    comm.read(buffer, sizeof buffer, count);
    ASSERT_TRUE(sendText(pair.device, kPanelMessage.substr(0, 7)));
    pair.device.close();
    ASSERT_TRUE(eventually([&] { return !comm.isConnected(); }));
    EXPECT_EQ(readBinary(16), kPanelMessage.substr(0, 7));  // the part that came, and then the end
    EXPECT_EQ(comm.read(buffer, sizeof buffer, count), 1);
    EXPECT_EQ(count, 0);
}

TEST_F(IPCommTest, FloodOfLinesWhileTheMainThreadReads) {
    ASSERT_EQ(openAs("Kestrova FMT"), 1);
    firstPoll();
    std::string flood;
    for (int i = 0; i < 20000; ++i) flood += "KEY" + std::to_string(i % 100) + "\n";
    std::thread device([&] {
        sendText(pair.device, flood);
        pair.device.close();
    });
    // The reader holds back while the ring is full: every line comes once, in order.
    int lines = 0, outOfOrder = 0;
    while (comm.isConnected() || comm.waitingLines() > 0) {
        char buffer[16];
        int length = 0;
        if (comm.readLine(buffer, sizeof buffer, length) == 1) {
            if (std::string(buffer) != "KEY" + std::to_string(lines % 100)) ++outOfOrder;
            ++lines;
        } else {
            platform::sleepMs(1);
        }
    }
    device.join();
    EXPECT_EQ(lines, 20000);
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_EQ(ended.load(), 1);
}

TEST_F(IPCommTest, BeginCloseReturnsAtOnceAndTheConnectionEndsWhenTheDeviceClosesItsSide) {
    ASSERT_EQ(openAs("Kestrova FMT"), 1);
    ASSERT_TRUE(eventually([&] { return comm.alive.load(); }));
    const std::uint32_t start = platform::tickCount();
    comm.beginClose();
    EXPECT_LT(platform::tickCount() - start, IPComm::kCloseWaitMs / 4);
    EXPECT_FALSE(comm.alive.load());  // the device object is done with it
    int count = 42;
    EXPECT_EQ(comm.write("x", 1, count), 0);
    char buffer[4];
    EXPECT_EQ(comm.read(buffer, sizeof buffer, count), -1);
    // The device sees the end of the stream, closes, and the reader ends.
    bool ended = false;
    nettest::receiveToEnd(pair.device, ended);
    EXPECT_TRUE(ended);
    pair.device.close();
    EXPECT_TRUE(eventually([&] { return !comm.isConnected(); }));
    EXPECT_EQ(this->ended.load(), 1);
    EXPECT_EQ(comm.close(), 1);  // nothing left to wait for
}

TEST_F(IPCommTest, BeginCloseCutsADeviceThatKeepsItsSideOpenAfterTheCloseWait) {
    ASSERT_EQ(openAs("Kestrova FMT"), 1);
    const std::uint32_t start = platform::tickCount();
    comm.beginClose();
    // The device neither reads nor closes: its reader still runs a while, then the
    // connection is cut.
    EXPECT_TRUE(comm.isConnected());
    ASSERT_TRUE(eventually([&] { return !comm.isConnected(); }, 5000));
    EXPECT_GE(platform::tickCount() - start, IPComm::kCloseWaitMs);
    bool ended = false;
    nettest::receiveToEnd(pair.device, ended);
    EXPECT_TRUE(ended);
    EXPECT_EQ(this->ended.load(), 1);
}

TEST(IPCommData, EverythingForTheDeviceIsReportedAndAKeepAliveIsNot) {
    for (const bool text : {false, true}) {
        nettest::Pair pair = nettest::connectedPair();
        ASSERT_TRUE(sendText(pair.device, text ? "Kestrova FMT" : "Kestrova MCP737"));
        std::atomic<int> reported{0};
        IPComm comm({}, [&reported] { ++reported; });
        char name[512];
        ASSERT_EQ(comm.open(pair.system.release(), name, sizeof name), 1);
        EXPECT_EQ(reported.load(), 0);  // the descriptor is no data for the device
        ASSERT_TRUE(sendText(pair.device, "KA"));
        EXPECT_EQ(nettest::receiveSome(pair.device, 3), "KA\n");
        EXPECT_EQ(reported.load(), 0);
        char buffer[16];
        int count = 0;
        if (text)
            comm.readLine(buffer, sizeof buffer, count);
        else
            comm.read(buffer, sizeof buffer, count);
        ASSERT_TRUE(sendText(pair.device, text ? "KEY:3\n" : std::string("\x0C\x00\x00\x00\x01", 5)));
        EXPECT_TRUE(eventually([&] { return reported.load() == 1; })) << text;
    }
}

TEST(IPCommAbort, EndsTheWaitForADescriptorAtOnce) {
    nettest::Pair pair = nettest::connectedPair();
    IPComm comm;
    comm.setDescriptorWait(10000);
    char name[512] = "unchanged";
    std::thread aborter([&] {
        platform::sleepMs(100);
        comm.abort();
    });
    const std::uint32_t start = platform::tickCount();
    EXPECT_EQ(comm.open(pair.system.release(), name, sizeof name), 1);
    EXPECT_LT(platform::tickCount() - start, 2000u);
    aborter.join();
    EXPECT_STREQ(name, "");
    EXPECT_TRUE(eventually([&] { return !comm.isConnected(); }));
    bool ended = false;
    nettest::receiveToEnd(pair.device, ended);
    EXPECT_TRUE(ended);
}

// begin does not wait: the reader reports the descriptor, or that its wait ran
// out, on its own thread, once.
TEST(IPCommBegin, ReportsTheDescriptorOrTheEndOfItsWaitOnce) {
    for (const bool silent : {false, true}) {
        nettest::Pair pair = nettest::connectedPair();
        IPComm comm;
        comm.setDescriptorWait(300);
        std::atomic<int> reported{0};
        const std::uint32_t start = platform::tickCount();
        ASSERT_EQ(comm.begin(pair.system.release(), [&reported] { ++reported; }), 1);
        EXPECT_LT(platform::tickCount() - start, 200u);  // it waited for nothing
        if (!silent) {
            ASSERT_TRUE(sendText(pair.device, "Kestrova FMT alias=CDU1"));
        }
        ASSERT_TRUE(eventually([&] { return reported.load() == 1; })) << silent;
        if (silent) {
            EXPECT_GE(platform::tickCount() - start, 300u);
        }
        char name[512] = "unchanged";
        comm.deviceName(name, sizeof name);
        EXPECT_STREQ(name, silent ? "" : "Kestrova FMT");
        // Later traffic is no descriptor, and nothing is reported again.
        firstLinePoll(comm);
        ASSERT_TRUE(sendText(pair.device, "KEY:1\n"));
        ASSERT_TRUE(eventually([&] { return comm.waitingLines() == 1; }));
        EXPECT_EQ(reported.load(), 1);
        EXPECT_STREQ(comm.descriptor, silent ? "" : "Kestrova FMT alias=CDU1");
    }
}

}  // namespace
