// 1000 device connections through the whole network stack, with the stack itself
// started and stopped every 100 connections: nothing may be left behind (threads,
// sockets; memory is for the sanitizer builds to judge).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "NetTestSupport.h"
#include "interface/net/IPComm.h"
#include "interface/net/SocketMgr.h"

namespace {

using nettest::eventually;

TEST(Cycles, ThousandConnectionsLeaveNothingBehind) {
    // The accepted socket waits here until the test takes it.
    std::atomic<platform::SocketHandle> slot{0};
    const int descriptorsBefore = nettest::openDescriptors();
    const int threadsBefore = nettest::threadCount();

    std::unique_ptr<SocketMgr> listener;
    for (int i = 0; i < 1000; ++i) {
        if (i % 100 == 0) {
            listener.reset();
            listener = std::make_unique<SocketMgr>(0);
            listener->setDiscoveryPort(0);
            listener->onAccept = [&slot](platform::SocketHandle s) {
                slot.store(s);
                return 1;
            };
            listener->start();
            ASSERT_TRUE(eventually([&] { return listener->boundPort() != 0; })) << i;
        }
        platform::Socket device = nettest::connectTo(listener->boundPort());
        ASSERT_TRUE(device.valid()) << i;
        ASSERT_TRUE(nettest::sendText(device, "Kestrova MCP737"));
        ASSERT_TRUE(eventually([&slot] { return slot.load() != 0; })) << i;
        IPComm comm;
        char name[512];
        ASSERT_EQ(comm.open(slot.exchange(0), name, sizeof name), 1) << i;
        ASSERT_STREQ(name, "Kestrova MCP737") << i;
        if (i % 2) {
            // The device goes away first.
            device.close();
            ASSERT_TRUE(eventually([&] { return !comm.isConnected(); })) << i;
            comm.close();
        } else {
            // The system ends the connection; the device closes on the end of the stream.
            nettest::sendText(device, "KA");
            ASSERT_EQ(nettest::receiveSome(device, 3), "KA\n") << i;
            bool ended = false;
            std::thread peer([&] {
                nettest::receiveToEnd(device, ended);
                device.close();
            });
            comm.close();
            peer.join();
            ASSERT_TRUE(ended) << i;
        }
    }
    listener.reset();

    if (descriptorsBefore < 0 || threadsBefore < 0) GTEST_SKIP() << "the system does not list descriptors and threads";
    EXPECT_EQ(nettest::openDescriptors(), descriptorsBefore);
    // A joined thread may still be listed for a moment (under qemu-i386-static the
    // guest's join returns before the host thread is gone); a thread left behind
    // stays listed.
    EXPECT_TRUE(eventually([&] { return nettest::threadCount() == threadsBefore; }))
        << nettest::threadCount() << " threads, " << threadsBefore << " before";
}

}  // namespace
