// Waking a thread that waits on a socket: the wake ends a wait without time
// limit, a raise before the wait counts, the raises are taken by the wait that
// reports them, and data on the watched socket still ends the wait.
#include <gtest/gtest.h>

#include <thread>

#include "platform/Clock.h"
#include "platform/SocketWake.h"
#include "platform/Sockets.h"

namespace {

// A loopback datagram socket to watch, and a sender to it.
struct Watched {
    Watched() {
        platform::bindSocket(socket.get(), platform::loopbackAddress(0));
        platform::localEndpoint(socket.get(), at);
    }
    void send() {
        const char byte = 'x';
        platform::sendDatagram(sender.get(), &byte, 1, at);
    }
    platform::Socket socket{platform::openUdpSocket()};
    platform::Socket sender{platform::openUdpSocket()};
    platform::Ipv4Endpoint at;
};

TEST(SocketWake, ARaiseFromAnotherThreadEndsAWaitWithoutTimeLimit) {
    platform::SocketWake wake;
    ASSERT_TRUE(wake.valid());
    Watched watched;
    std::thread raiser([&wake] {
        platform::sleepMs(100);
        wake.raise();
    });
    const std::uint32_t start = platform::tickCount();
    EXPECT_EQ(wake.waitReadable(watched.socket.get(), platform::kWaitForever), 0);
    EXPECT_GE(platform::tickCount() - start, 90u);
    raiser.join();
}

TEST(SocketWake, RaisesBeforeTheWaitEndItOnceThenTheTimeOutComes) {
    platform::SocketWake wake;
    Watched watched;
    wake.raise();
    wake.raise();
    EXPECT_EQ(wake.waitReadable(watched.socket.get(), 5000), 0);
    const std::uint32_t start = platform::tickCount();
    EXPECT_EQ(wake.waitReadable(watched.socket.get(), 50), 0);
    EXPECT_GE(platform::tickCount() - start, 40u);
}

TEST(SocketWake, DataOnTheWatchedSocketEndsTheWait) {
    platform::SocketWake wake;
    Watched watched;
    std::thread sender([&watched] {
        platform::sleepMs(50);
        watched.send();
    });
    EXPECT_EQ(wake.waitReadable(watched.socket.get(), platform::kWaitForever), 1);
    sender.join();
    // Still readable until it is received: the wait says so at once.
    EXPECT_EQ(wake.waitReadable(watched.socket.get(), 0), 1);
}

}  // namespace
