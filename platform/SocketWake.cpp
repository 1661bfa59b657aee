#include "platform/SocketWake.h"

#include <algorithm>

#include "platform/Clock.h"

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
    if (ready & 2) takeRaises();
    return (ready & 1) ? 1 : 0;
}

int SocketWake::waitReadableAny(const SocketHandle* sockets, std::size_t count, std::uint32_t timeoutMs,
                                std::uint8_t* readyOut) {
    if (count > 0 && (!sockets || !readyOut)) return -1;
    if (!socket_.valid()) {
        const std::uint32_t wait = std::min(timeoutMs, kFallbackPollMs);
        if (count == 0) {
            sleepMs(wait);
            return 0;
        }
        return platform::waitReadableAny(sockets, count, wait, readyOut);
    }
    many_.assign(sockets, sockets + count);
    many_.push_back(socket_.get());
    manyReady_.assign(count + 1, 0);
    const int ready = platform::waitReadableAny(many_.data(), many_.size(), timeoutMs, manyReady_.data());
    if (ready < 0) return -1;
    if (manyReady_[count]) takeRaises();
    int watched = 0;
    for (std::size_t i = 0; i < count; ++i) {
        readyOut[i] = manyReady_[i];
        watched += manyReady_[i];
    }
    return watched;
}

void SocketWake::takeRaises() {
    char byte[16];
    Ipv4Endpoint from;
    do {
        receiveDatagram(socket_.get(), byte, sizeof byte, from);
    } while (platform::waitReadable(socket_.get(), 0) > 0);
}

}  // namespace platform
