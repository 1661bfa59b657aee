#pragma once
// X-Plane's side of the link's tests: a UDP socket on a loopback address that
// takes requests and sends answers (or plays a stranger).
#include <gtest/gtest.h>

#include <vector>

#include "interface/simlink/XPlaneMessages.h"
#include "platform/Clock.h"
#include "platform/Sockets.h"

// A UDP socket on a loopback address that plays X-Plane (or a stranger).
class XPlaneTestPeer {
public:
    using Bytes = std::vector<std::uint8_t>;

    explicit XPlaneTestPeer(std::uint8_t last = 1) : socket_(platform::openUdpSocket()) {
        EXPECT_EQ(platform::bindSocket(socket_.get(), platform::Ipv4Endpoint{{127, 0, 0, last}, 0}), 0);
        platform::localEndpoint(socket_.get(), where_);
    }
    const platform::Ipv4Endpoint& where() const { return where_; }
    // The next datagram within a second; empty when none came.
    Bytes next() {
        if (platform::waitReadable(socket_.get(), 1000) != 1) return {};
        Bytes b(2048);
        const int n = platform::receiveDatagram(socket_.get(), b.data(), static_cast<int>(b.size()), client_);
        b.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return b;
    }
    // The next `count` subscription requests, as far as they come.
    std::vector<xplane::RrefRequest> subscriptions(int count) {
        std::vector<xplane::RrefRequest> all;
        for (int i = 0; i < count; ++i) {
            xplane::RrefRequest r;
            if (xplane::parseRrefRequest(next(), r) != xplane::Refusal::Ok) break;
            all.push_back(r);
        }
        return all;
    }
    void send(const Bytes& b, const platform::Ipv4Endpoint& to) {
        platform::sendDatagram(socket_.get(), b.data(), static_cast<int>(b.size()), to);
    }
    void answer(const std::vector<xplane::RrefPair>& pairs) { send(xplane::rrefAnswer(pairs), client_); }
    const platform::Ipv4Endpoint& client() const { return client_; }
    // Answers whatever asked since the last look with the heartbeat and `version`.
    void answerAnyone(float version) {
        while (platform::waitReadable(socket_.get(), 0) == 1) {
            Bytes b(2048);
            platform::receiveDatagram(socket_.get(), b.data(), static_cast<int>(b.size()), client_);
            answer({{0, 1}, {1, version}});
        }
    }

private:
    platform::Socket socket_;
    platform::Ipv4Endpoint where_;
    platform::Ipv4Endpoint client_;
};

