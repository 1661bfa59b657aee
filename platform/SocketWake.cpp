#include "platform/SocketWake.h"

#include <algorithm>

namespace platform {

SocketWake::SocketWake() : socket_(openUdpSocket()) {
    if (!socket_.valid()) return;
    if (bindSocket(socket_.get(), loopbackAddress(0)) != 0 || localEndpoint(socket_.get(), self_) != 0)
        socket_.close();
}

void SocketWake::close() {
    std::lock_guard<std::mutex> guard(lock_);
    socket_.close();
}

void SocketWake::raise() {
    std::lock_guard<std::mutex> guard(lock_);
    if (!socket_.valid()) return;
    const char byte = 1;
    sendDatagram(socket_.get(), &byte, 1, self_);
}

int SocketWake::waitReadable(SocketHandle s, std::uint32_t timeoutMs) {
    if (!socket_.valid()) return platform::waitReadable(s, std::min(timeoutMs, kFallbackPollMs));
    const int ready = waitReadableEither(s, socket_.get(), timeoutMs);
    if (ready < 0) return -1;
    if (ready & 2) {
        // Every raise so far is taken: the next wait sleeps again.
        char byte[16];
        Ipv4Endpoint from;
        do {
            receiveDatagram(socket_.get(), byte, sizeof byte, from);
        } while (platform::waitReadable(socket_.get(), 0) > 0);
    }
    return (ready & 1) ? 1 : 0;
}

}  // namespace platform
