// The device listener over real loopback sockets: the hand-off of each accepted
// socket, the backlog that holds clients while a hand-off is busy, the refusal,
// set-up failures with their log lines, the discovery responder it starts, and
// stopping the core's listener while connections wait for their descriptor.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "NetTestSupport.h"
#include "TestFolder.h"
#include "TestLog.h"
#include "interface/core/Core.h"
#include "interface/base/Settings.h"
#include "interface/net/IPComm.h"
#include "interface/net/SocketMgr.h"
#include "platform/Clock.h"

namespace {

using nettest::eventually;

// A receiver that takes one socket at a time: it waits until the test has taken
// the last one, so that the listener is busy meanwhile.
class OneSlot {
public:
    ~OneSlot() {
        stopping = true;
        if (platform::SocketHandle left = take()) platform::closeSocket(left);
    }
    SocketMgr::AcceptHandler handler() {
        return [this](platform::SocketHandle socket) {
            while (slot.load() != 0) {
                if (stopping.load()) {
                    platform::closeSocket(socket);
                    return 1;
                }
                platform::sleepMs(1);
            }
            slot.store(socket);
            ++handed;
            return 1;
        };
    }
    platform::SocketHandle waiting() const { return slot.load(); }
    platform::SocketHandle take() { return slot.exchange(0); }

    std::atomic<platform::SocketHandle> slot{0};
    std::atomic<int> handed{0};
    std::atomic<bool> stopping{false};
};

class Listener : public ::testing::Test {
protected:
    SocketMgr::AcceptHandler handOffSocket() { return slot.handler(); }

    static std::unique_ptr<SocketMgr> startListener(std::uint16_t port, SocketMgr::AcceptHandler handler) {
        auto listener = std::make_unique<SocketMgr>(port);
        listener->setDiscoveryPort(0);
        listener->onAccept = std::move(handler);
        listener->start();
        eventually([&] { return listener->discovery() != nullptr || listener->hasEnded(); });
        return listener;
    }
    // The client port of the connection waiting in the slot; 0 when none.
    std::uint16_t waitingClientPort() {
        platform::SocketHandle s = slot.waiting();
        platform::Ipv4Endpoint peer;
        if (s == 0 || platform::peerEndpoint(s, peer) != 0) return 0;
        return peer.port;
    }
    static std::uint16_t localPort(const platform::Socket& s) {
        platform::Ipv4Endpoint local;
        platform::localEndpoint(s.get(), local);
        return local.port;
    }

    OneSlot slot;
    Core core;
};

TEST_F(Listener, HandsConnectionsOverOneAtATimeWhileOthersWait) {
    auto listener = startListener(0, handOffSocket());
    ASSERT_NE(listener->boundPort(), 0);

    platform::Socket first = nettest::connectTo(listener->boundPort());
    ASSERT_TRUE(first.valid());
    ASSERT_TRUE(eventually([this] { return slot.waiting() != 0; }));
    EXPECT_EQ(waitingClientPort(), localPort(first));

    // While the receiver is busy with the first, the second is accepted by the
    // system but not handed over.
    platform::Socket second = nettest::connectTo(listener->boundPort());
    ASSERT_TRUE(second.valid());
    platform::sleepMs(200);
    EXPECT_EQ(waitingClientPort(), localPort(first));
    EXPECT_EQ(slot.handed.load(), 1);

    platform::Socket taken(slot.take());
    ASSERT_TRUE(eventually([this] { return slot.waiting() != 0; }));
    EXPECT_EQ(waitingClientPort(), localPort(second));

    // The handed-over socket is a working device connection.
    nettest::sendText(second, "Kestrova MCP737");
    IPComm comm;
    char name[512];
    ASSERT_EQ(comm.open(slot.take(), name, sizeof name), 1);
    EXPECT_STREQ(name, "Kestrova MCP737");
    EXPECT_EQ(slot.take(), 0);
}

// While the receiver holds the listener, clients wait in the system's backlog:
// hundreds of them complete their connection at once, none waits for the system
// to retry its connection request.
TEST_F(Listener, BacklogHoldsHundredsOfClientsWhileTheReceiverIsBusy) {
    std::atomic<bool> release{false};
    auto listener = startListener(0, [&](platform::SocketHandle socket) {
        while (!release.load()) platform::sleepMs(1);
        platform::closeSocket(socket);
        return 1;
    });
    ASSERT_NE(listener->boundPort(), 0);
    constexpr int kClients = 300;
    std::vector<platform::Socket> clients;
    int connected = 0;
    for (int i = 0; i < kClients; ++i) {
        platform::Socket client(platform::openTcpSocket());
        ASSERT_TRUE(client.valid());
        // A connection request that the system dropped would be retried a second later.
        platform::setSendTimeout(client.get(), 300);
        if (platform::connectSocket(client.get(), platform::loopbackAddress(listener->boundPort())) == 0) ++connected;
        clients.push_back(std::move(client));
    }
    release.store(true);
    EXPECT_EQ(connected, kClients);
}

TEST_F(Listener, RefusedClientGetsTheRefusalTextAndIsClosed) {
    const SocketMgr::AcceptHandler refusing[] = {[](platform::SocketHandle) { return 0; }, nullptr};
    for (const auto& handler : refusing) {
        auto listener = startListener(0, handler);
        platform::Socket client = nettest::connectTo(listener->boundPort());
        ASSERT_TRUE(client.valid());
        bool ended = false;
        std::string got = nettest::receiveToEnd(client, ended);
        EXPECT_EQ(got, std::string("ERROR: MAX CONNECTIONS REACHED\n", 31));
        EXPECT_TRUE(ended);
        // The listener goes on accepting.
        platform::Socket next = nettest::connectTo(listener->boundPort());
        EXPECT_EQ(nettest::receiveToEnd(next, ended).size(), 31u);
    }
}

TEST_F(Listener, ClientVanishingBeforeItIsTakenDoesNotStopTheListener) {
    auto listener = startListener(0, handOffSocket());
    // Connect and close at once, while the first waits in the slot.
    for (int i = 0; i < 4; ++i) nettest::connectTo(listener->boundPort());
    ASSERT_TRUE(eventually([this] { return slot.waiting() != 0; }));
    platform::Socket gone(slot.take());
    // The rest of the backlog comes through one by one, then a live device.
    platform::Socket live = nettest::connectTo(listener->boundPort());
    std::uint16_t livePort = localPort(live);
    bool reached = eventually([&] {
        if (waitingClientPort() == livePort) return true;
        if (platform::SocketHandle s = slot.take()) platform::closeSocket(s);
        return false;
    });
    EXPECT_TRUE(reached);
    EXPECT_FALSE(listener->hasEnded());
}

class ListenerLog : public Listener {
protected:
    TestFolder folder;
    TestLog testLog;
};

TEST_F(ListenerLog, RunLogsEveryStepWithTheBoundPort) {
    {
        auto listener = startListener(0, handOffSocket());
        ASSERT_NE(listener->boundPort(), 0);
        std::string log = TestLog::text();
        EXPECT_NE(log.find(" - SocketMgr - Created \r\n"), std::string::npos);
        EXPECT_NE(log.find(" - SocketMgr - Running threadid=" + std::to_string(listener->workerId()) + " \r\n"),
                  std::string::npos);
        char expected[80];
        std::snprintf(expected, sizeof expected, " - SocketMgr - id=%lx Listenning on port %u \r\n",
                      static_cast<unsigned long>(listener->workerId()), listener->boundPort());
        EXPECT_NE(log.find(expected), std::string::npos) << log;
        EXPECT_NE(log.find(" - BroadcastListener - Created \r\n"), std::string::npos);
        EXPECT_TRUE(eventually([] { return TestLog::text().find(" - BroadcastListener - Listenning on port ") !=
                                           std::string::npos; }));
    }
    EXPECT_NE(TestLog::text().find(" - SocketMgr - Destroyed \r\n"), std::string::npos);
}

TEST_F(ListenerLog, PortInUseEndsTheRunWithoutADiscoveryResponder) {
    platform::Socket holder(platform::openTcpSocket());
    ASSERT_EQ(platform::bindSocket(holder.get(), platform::anyAddress(0)), 0);
    ASSERT_EQ(platform::listenSocket(holder.get(), 1), 0);
    auto listener = startListener(localPort(holder), handOffSocket());
    ASSERT_TRUE(listener->hasEnded());
    EXPECT_EQ(listener->exitCode(), 0);
    EXPECT_EQ(listener->boundPort(), 0);
    EXPECT_EQ(listener->discovery(), nullptr);
    std::string log = TestLog::text();
    EXPECT_NE(log.find(" - SocketMgr - Could not bind "), std::string::npos) << log;
    EXPECT_EQ(log.find("BroadcastListener"), std::string::npos) << log;
}

TEST_F(Listener, DiscoveryResponseCarriesThePortActuallyBound) {
    for (std::uint16_t port : {std::uint16_t(0), std::uint16_t(9100)}) {
        auto listener = startListener(port, handOffSocket());
        ASSERT_FALSE(listener->hasEnded()) << "could not listen on port " << port;
        ASSERT_NE(listener->discovery(), nullptr);
        ASSERT_TRUE(eventually([&] { return listener->discovery()->boundPort() != 0; }));
        if (port != 0) {
            EXPECT_EQ(listener->boundPort(), port);
        }
        platform::Socket asker(platform::openUdpSocket());
        const char request[] = "KR_AUTODISCOVERY_PROTOCOL_V1.0_REQUEST";
        platform::sendDatagram(asker.get(), request, 38, platform::loopbackAddress(listener->discovery()->boundPort()));
        EXPECT_EQ(nettest::receiveDatagram(asker, 5000),
                  "KR_AUTODISCOVERY_PROTOCOL_V1.0_RESPONSE:" + std::to_string(listener->boundPort()));
    }
}

// The core's listener hands every connection to the device manager at once, also
// while others still wait for their descriptor; it stops without waiting for them
// and starts again, and the connections still waiting end with the devices.
TEST_F(Listener, CoreListenerStopsWhileConnectionsWaitForTheirDescriptorAndStartsAgain) {
    settings() = Settings{};
    settings().devicePort = 0;
    core.setDiscoveryPort(0);
    for (int round = 0; round < 2; ++round) {
        core.startCore();
        ASSERT_TRUE(eventually([this] { return core.deviceListenerPort() != 0; }));
        platform::Socket first = nettest::connectTo(core.deviceListenerPort());
        platform::Socket second = nettest::connectTo(core.deviceListenerPort());
        ASSERT_TRUE(first.valid());
        ASSERT_TRUE(second.valid());
        ASSERT_TRUE(eventually([this] { return core.devices().identificationsPending() == 2; })) << round;
        const std::uint32_t start = platform::tickCount();
        core.stopDeviceListener();
        EXPECT_LT(platform::tickCount() - start, 1000u) << round;
        EXPECT_EQ(core.deviceListenerPort(), 0);
        core.devices().destroyAll();
        EXPECT_EQ(core.devices().identificationsPending(), 0);
        for (platform::Socket* client : {&first, &second}) {
            bool ended = false;
            nettest::receiveToEnd(*client, ended);
            EXPECT_TRUE(ended) << round;
        }
    }
    settings() = Settings{};
}

}  // namespace
