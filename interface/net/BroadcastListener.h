#pragma once
// The discovery responder: devices on the local network send a fixed request text
// in a UDP datagram to port 12080 and are answered with a fixed response text and
// the TCP port on which devices are accepted.
//
// Wire format. Request: a datagram whose first 38 bytes are the request text;
// anything after them is ignored. Response, to the request's source address and
// port: the response prefix followed by the TCP port in decimal, no terminator.
#include <atomic>
#include <cstdint>
#include <functional>

#include "interface/base/Thread.h"
#include "interface/base/LogLimit.h"
#include "platform/SocketWake.h"

class BroadcastListener : public Thread {
public:
    static constexpr std::uint16_t kDiscoveryPort = 12080;
    static constexpr const char kRequest[] = "KR_AUTODISCOVERY_PROTOCOL_V1.0_REQUEST";
    static constexpr int kRequestLength = 38;
    static constexpr const char kResponsePrefix[] = "KR_AUTODISCOVERY_PROTOCOL_V1.0_RESPONSE:";
    static constexpr int kReceiveSize = 64;

    // `udpPort` is the port the responder listens on: 12080 in the program; tests
    // pass 0 to get a free one.
    explicit BroadcastListener(std::uint16_t tcpPort, std::uint16_t udpPort = kDiscoveryPort);
    ~BroadcastListener() override;

    int run() override;

    // The answer to a received datagram of `length` bytes: its length in
    // `response` (`size` bytes), 0 when the datagram is no request.
    static int answer(const char* datagram, int length, std::uint16_t tcpPort, char* response, int size);

    std::uint16_t tcpPort() const { return tcpPort_; }
    // The UDP port actually bound; 0 until the responder listens and after it gave up.
    std::uint16_t boundPort() const { return boundPort_.load(); }

    // The clock that times the log's minutes (tests set their own before start).
    void setClock(std::function<std::uint32_t()> clock) { clock_ = std::move(clock); }

private:
    const std::uint16_t tcpPort_;
    const std::uint16_t udpPort_;
    std::atomic<std::uint16_t> boundPort_{0};
    std::function<std::uint32_t()> clock_;
    // Wrong requests come from anyone on the network: they must not fill the log.
    LogLimit wrongRequests_;
    // Ends the receive loop's wait when the responder is being destroyed.
    platform::SocketWake wake_;
};
