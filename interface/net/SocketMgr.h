#pragma once
// The device listener: accepts every device connection on the TCP device port and
// hands the connected socket to the main thread through `onAccept`. Once it
// listens it starts the discovery responder with the port actually bound.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "interface/base/Thread.h"
#include "interface/net/BroadcastListener.h"
#include "platform/SocketWake.h"
#include "platform/Sockets.h"

class SocketMgr : public Thread {
public:
    // Sent, without terminator, to a client that onAccept refused.
    static constexpr const char kRefusal[] = "ERROR: MAX CONNECTIONS REACHED\n";
    static constexpr int kRefusalLength = 31;

    // Receives each accepted socket. Nonzero: the receiver owns the socket now;
    // zero: refused (the client gets kRefusal and is closed). Runs on the listener's
    // thread. A receiver that waits must give up when the listener is being stopped
    // (see stopDeviceListener in the core).
    using AcceptHandler = std::function<int(platform::SocketHandle)>;

    // `port` 0 lets the system choose.
    explicit SocketMgr(std::uint16_t port);
    // Ends the accept loop and the discovery responder and waits for both.
    ~SocketMgr() override;

    int run() override;

    // Set after construction and before start.
    AcceptHandler onAccept;
    // The UDP port of the discovery responder it starts (tests pass 0). Before start.
    void setDiscoveryPort(std::uint16_t port) { discoveryPort_ = port; }

    std::uint16_t port() const { return port_; }
    // The port actually bound; 0 until listening and when set-up failed.
    std::uint16_t boundPort() const { return boundPort_.load(); }
    // The discovery responder, once listening (null before and after a failed set-up).
    BroadcastListener* discovery() const { return discovery_.load(); }

private:
    const std::uint16_t port_;
    std::uint16_t discoveryPort_ = BroadcastListener::kDiscoveryPort;
    platform::Socket listenSocket_;
    std::atomic<std::uint16_t> boundPort_{0};
    std::unique_ptr<BroadcastListener> discoveryOwner_;
    std::atomic<BroadcastListener*> discovery_{nullptr};
    // Ends the accept loop's wait when the listener is being destroyed.
    platform::SocketWake wake_;
};
