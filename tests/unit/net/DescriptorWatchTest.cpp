// Connections waiting for their descriptor share one watch thread: a crowd of
// connections that say nothing costs one thread, whatever its size; one that
// speaks late still gets its reader and is served; the descriptor wait running
// out does what it always did; and connections dropped while watched end cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "NetTestSupport.h"
#include "TestLog.h"
#include "TestFolder.h"
#include "interface/net/DescriptorWatch.h"
#include "interface/net/IPComm.h"
#include "platform/Clock.h"

namespace {

using nettest::eventually;

constexpr int kCrowd = 200;

// One connection and what it was told.
struct Watched {
    platform::Socket device;
    std::unique_ptr<IPComm> comm;
    std::atomic<int> descriptorCalls{0};
    std::atomic<int> ended{0};
};

class DescriptorWatchTest : public ::testing::Test {
protected:
    // `count` loopback connections begun on the shared watch; `onDescriptor` runs
    // for each (with its index) after the descriptor step.
    void open(int count, std::uint32_t descriptorWaitMs, std::function<void(Watched&)> onDescriptor = {}) {
        for (int i = 0; i < count; ++i) {
            nettest::Pair pair = nettest::connectedPair();
            ASSERT_TRUE(pair.device.valid() && pair.system.valid()) << i;
            auto w = std::make_unique<Watched>();
            Watched* raw = w.get();
            w->device = std::move(pair.device);
            w->comm = std::make_unique<IPComm>([raw] { raw->ended.fetch_add(1); });
            w->comm->watchWith(&watch);
            w->comm->setDescriptorWait(descriptorWaitMs);
            ASSERT_EQ(w->comm->begin(pair.system.release(),
                                     [raw, onDescriptor] {
                                         raw->descriptorCalls.fetch_add(1);
                                         if (onDescriptor) onDescriptor(*raw);
                                     }),
                      1)
                << i;
            connections.push_back(std::move(w));
        }
    }
    // Threads now, at most `extra` more than at the start, checked every few
    // milliseconds for `ms`.
    bool threadsStayWithin(int extra, std::uint32_t ms) {
        const std::uint32_t start = platform::tickCount();
        do {
            const int now = nettest::threadCount();
            if (now > threadsBefore + extra) {
                ADD_FAILURE() << now << " threads, " << threadsBefore << " before";
                return false;
            }
            platform::sleepMs(5);
        } while (platform::tickCount() - start < ms);
        return true;
    }

    void SetUp() override {
        threadsBefore = nettest::threadCount();
        descriptorsBefore = nettest::openDescriptors();
        if (threadsBefore < 0 || descriptorsBefore < 0) GTEST_SKIP() << "the system does not list threads";
    }

    TestFolder folder;
    TestLog log;
    int threadsBefore = -1;
    int descriptorsBefore = -1;
    DescriptorWatch watch;  // outlives the connections
    std::vector<std::unique_ptr<Watched>> connections;
};

TEST_F(DescriptorWatchTest, ACrowdThatSaysNothingCostsOneThreadAndALateSpeakerIsServed) {
    open(kCrowd, 10000);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(eventually([&] { return watch.watched() == static_cast<std::size_t>(kCrowd); }));
    // The watch, and no thread per connection, while they all say nothing.
    EXPECT_TRUE(threadsStayWithin(1, 300));
    for (auto& c : connections) EXPECT_TRUE(c->comm->isConnected());
    for (auto& c : connections) EXPECT_EQ(c->descriptorCalls.load(), 0);

    // One of them speaks at last: its reader starts from its descriptor and serves it.
    Watched& late = *connections[137];
    ASSERT_TRUE(nettest::sendText(late.device, "Kestrova FMT alias=CDU1 serial=A1"));
    ASSERT_TRUE(eventually([&] { return late.descriptorCalls.load() == 1; }));
    EXPECT_STREQ(late.comm->descriptor, "Kestrova FMT alias=CDU1 serial=A1");
    char name[512];
    late.comm->deviceName(name, sizeof name);
    EXPECT_STREQ(name, "Kestrova FMT");
    EXPECT_TRUE(eventually([&] { return watch.watched() == static_cast<std::size_t>(kCrowd - 1); }));
    ASSERT_TRUE(nettest::sendText(late.device, "KA"));
    EXPECT_EQ(nettest::receiveSome(late.device, 3), "KA\n");
    char line[16];
    int length = 0;
    late.comm->readLine(line, sizeof line, length);  // a text connection from here
    ASSERT_TRUE(nettest::sendText(late.device, "KEY 12\n"));
    ASSERT_TRUE(eventually([&] { return late.comm->waitingLines() == 1; }));
    ASSERT_EQ(late.comm->readLine(line, sizeof line, length), 1);
    EXPECT_STREQ(line, "KEY 12");
    // Its reader and the watch.
    EXPECT_TRUE(threadsStayWithin(2, 50));
    const std::string text = TestLog::text();
    const std::string connected = " - IPComm - Connected to Kestrova FMT alias=CDU1 serial=A1 @ 127.0.0.1:";
    char own[64];
    std::snprintf(own, sizeof own, " - IPComm - ThreaProc id=%lx, socket=%d \r\n",
                  static_cast<unsigned long>(late.comm->workerId()), late.comm->socketNumber());
    const std::size_t threaProc = text.find(own);  // its reader's
    EXPECT_NE(threaProc, std::string::npos);
    EXPECT_LT(threaProc, text.find(connected));
    EXPECT_EQ(late.descriptorCalls.load(), 1);
    for (auto& c : connections) {
        if (c.get() != &late) {
            EXPECT_EQ(c->descriptorCalls.load(), 0);
        }
    }
}

TEST_F(DescriptorWatchTest, DroppingWatchedConnectionsEndsThemAndLeavesNothingBehind) {
    open(kCrowd, 10000);
    ASSERT_FALSE(HasFatalFailure());
    // A third is destroyed while watched, a third closed (the device closes on the
    // end of the stream, or is cut after the close wait), a third aborted from
    // another thread.
    std::vector<int> sockets;
    for (auto& c : connections) sockets.push_back(c->comm->socketNumber());
    for (int i = 0; i < kCrowd; i += 3) connections[static_cast<std::size_t>(i)]->comm.reset();
    std::thread aborter([&] {
        for (int i = 2; i < kCrowd; i += 3) connections[static_cast<std::size_t>(i)]->comm->abort();
    });
    for (int i = 1; i < kCrowd; i += 3) {
        Watched& c = *connections[static_cast<std::size_t>(i)];
        c.comm->beginClose();
        if (i % 2) c.device.close();  // the others keep their side open
    }
    aborter.join();
    for (int i = 1; i < kCrowd; i += 3) EXPECT_EQ(connections[static_cast<std::size_t>(i)]->comm->close(), 1);
    EXPECT_TRUE(threadsStayWithin(1, 10));
    for (std::size_t i = 0; i < connections.size(); ++i) {
        Watched& c = *connections[i];
        if (c.comm) {
            EXPECT_TRUE(eventually([&] { return c.comm->over(); })) << i;
            EXPECT_FALSE(c.comm->isConnected()) << i;
        }
        // Told once, as a reader would have been, whatever ended it.
        EXPECT_EQ(c.descriptorCalls.load(), 1) << i;
        EXPECT_EQ(c.ended.load(), 1) << i;
        if (c.device.valid()) {
            bool ended = false;
            nettest::receiveToEnd(c.device, ended);
            EXPECT_TRUE(ended) << i;
        }
    }
    EXPECT_EQ(watch.watched(), 0u);
    const std::string text = TestLog::text();
    for (int i = 1; i < kCrowd; i += 3) {
        const std::string socket = std::to_string(sockets[static_cast<std::size_t>(i)]);
        const std::size_t shutting = text.find(" - IPComm - Shutting down socket : " + socket + "  \r\n");
        const std::size_t closed = text.find(" - IPComm - Socket " + socket + " closed \r\n");
        EXPECT_NE(shutting, std::string::npos) << socket;
        EXPECT_NE(closed, std::string::npos) << socket;
        EXPECT_LT(shutting, closed) << socket;
    }
    connections.clear();
    EXPECT_EQ(nettest::openDescriptors(), descriptorsBefore + 1);  // the watch's wake
    watch.stop();
    EXPECT_EQ(nettest::openDescriptors(), descriptorsBefore + 1);  // kept until the watch goes
    EXPECT_TRUE(eventually([&] { return nettest::threadCount() == threadsBefore; }));
}

TEST_F(DescriptorWatchTest, TheWaitRunningOutIsNoDescriptorAndARefusedConnectionEndsWithoutAThread) {
    // As the device manager does with an empty descriptor: refused and closed.
    open(kCrowd / 2, 300, [](Watched& w) {
        if (w.comm->descriptor[0] == 0) w.comm->beginClose();
    });
    ASSERT_FALSE(HasFatalFailure());
    // Half of the devices close on the end of the stream; the others keep their side
    // open and are cut after the close wait. No thread for any of it.
    std::vector<bool> closesItsSide;
    for (std::size_t i = 0; i < connections.size(); ++i) closesItsSide.push_back(i % 2 == 0);
    const std::uint32_t start = platform::tickCount();
    std::size_t done = 0;
    while (done < connections.size() && platform::tickCount() - start < 5000) {
        done = 0;
        for (std::size_t i = 0; i < connections.size(); ++i) {
            Watched& c = *connections[i];
            if (c.descriptorCalls.load() && closesItsSide[i] && c.device.valid() &&
                platform::waitReadable(c.device.get(), 0) > 0) {
                char byte;
                if (platform::receiveBytes(c.device.get(), &byte, 1) == 0) c.device.close();
            }
            if (c.ended.load()) ++done;
        }
        EXPECT_LE(nettest::threadCount(), threadsBefore + 1);
        platform::sleepMs(5);
    }
    const std::uint32_t took = platform::tickCount() - start;
    EXPECT_EQ(done, connections.size());
    EXPECT_GE(took, IPComm::kCloseWaitMs);  // the ones that kept their side open were waited for
    for (auto& c : connections) {
        EXPECT_EQ(c->descriptorCalls.load(), 1);
        EXPECT_STREQ(c->comm->descriptor, "");
        EXPECT_TRUE(eventually([&] { return c->comm->over(); }));
        EXPECT_FALSE(c->comm->started());  // no reader was ever made
    }
    // Line by line what a reader logged at the end of its wait.
    const std::string text = TestLog::text();
    for (std::size_t i = 0; i < connections.size(); ++i) {
        const std::string socket = std::to_string(connections[i]->comm->socketNumber());
        const std::size_t own = text.find(", socket=" + socket + " \r\n");
        const std::size_t shutting = text.find(" - IPComm - Shutting down socket : " + socket + "  \r\n");
        const std::size_t closed = text.find(" - IPComm - Socket " + socket + " closed \r\n");
        EXPECT_NE(own, std::string::npos) << socket;
        EXPECT_NE(closed, std::string::npos) << socket;
        EXPECT_LT(own, shutting) << socket;
        EXPECT_LT(shutting, closed) << socket;
    }
    EXPECT_EQ(TestLog::count(" - IPComm - Connected to  @ 127.0.0.1:"), kCrowd / 2);
    EXPECT_EQ(TestLog::count(" Disconnected res=0, wsa=0 \r\n"), kCrowd / 2);
}

TEST_F(DescriptorWatchTest, AWaitThatRanOutLeavesTheConnectionInUseWhenNobodyRefusesIt) {
    open(3, 200);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(eventually([&] {
        return std::all_of(connections.begin(), connections.end(), [](auto& c) { return c->descriptorCalls.load() == 1; });
    }));
    // Each has its reader now, for ordinary traffic.
    Watched& c = *connections[1];
    EXPECT_TRUE(eventually([&] { return watch.watched() == 0; }));
    EXPECT_TRUE(c.comm->started());
    char line[16];
    int length = 0;
    c.comm->readLine(line, sizeof line, length);
    ASSERT_TRUE(nettest::sendText(c.device, "LATE\n"));
    ASSERT_TRUE(eventually([&] { return c.comm->waitingLines() == 1; }));
    ASSERT_EQ(c.comm->readLine(line, sizeof line, length), 1);
    EXPECT_STREQ(line, "LATE");
    EXPECT_STREQ(c.comm->descriptor, "");
    // The "Disconnected" line names the thread that logged "ThreaProc" (the watch's).
    c.device.close();
    ASSERT_TRUE(eventually([&] { return !c.comm->isConnected(); }));
    const std::string text = TestLog::text();
    const std::string socket = std::to_string(c.comm->socketNumber());
    const std::size_t at = text.find(", socket=" + socket + " \r\n");
    ASSERT_NE(at, std::string::npos);
    const std::size_t idAt = text.rfind("ThreaProc id=", at) + std::strlen("ThreaProc id=");
    const std::string id = text.substr(idAt, at - idAt);
    EXPECT_NE(text.find(" - IPComm - id=" + id + " Disconnected res=0, wsa=0 \r\n"), std::string::npos) << id;
}

TEST(DescriptorWatchAlone, StopEndsTheConnectionsStillWatchedAndRefusesNewOnes) {
    DescriptorWatch watch;
    nettest::Pair pair = nettest::connectedPair();
    IPComm comm;
    std::atomic<int> told{0};
    comm.watchWith(&watch);
    ASSERT_EQ(comm.begin(pair.system.release(), [&told] { told.fetch_add(1); }), 1);
    watch.stop();
    EXPECT_EQ(told.load(), 1);
    EXPECT_FALSE(comm.isConnected());
    EXPECT_TRUE(comm.over());
    bool ended = false;
    nettest::receiveToEnd(pair.device, ended);
    EXPECT_TRUE(ended);

    nettest::Pair other = nettest::connectedPair();
    IPComm refused;
    refused.watchWith(&watch);
    EXPECT_EQ(refused.begin(other.system.release(), {}), 0);
    nettest::receiveToEnd(other.device, ended);
    EXPECT_TRUE(ended);  // its socket was closed
}

}  // namespace
