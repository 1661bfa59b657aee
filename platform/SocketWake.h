#pragma once
// Waking a thread that waits on a socket: a loopback datagram socket of its own
// that raise() sends one byte to, and the wait that returns when the watched
// socket is readable, when the wake was raised, or when the time is up. It
// lets a worker sleep on its socket without a time limit and still end, or
// change what it waits for, the moment its owner asks.
//
// When no socket can be had for it (the system is out of them), the wait looks
// at least every kFallbackPollMs instead, as a worker did before.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/Sockets.h"

namespace platform {

class SocketWake {
public:
    static constexpr std::uint32_t kFallbackPollMs = 50;

    SocketWake();
    SocketWake(const SocketWake&) = delete;
    SocketWake& operator=(const SocketWake&) = delete;

    // Any thread. A wake raised before the wait ends it at once.
    void raise();
    // Waits at most `timeoutMs` (kWaitForever: no limit) for `s`: 1 when it is
    // readable, 0 when woken or the time passed (a raised wake is taken), -1 on
    // an error of the wait.
    int waitReadable(SocketHandle s, std::uint32_t timeoutMs);
    // The same over `count` sockets (none is allowed: the wait is then for the wake
    // and the time alone): the number of them readable, each marked in `readyOut`
    // (platform::waitReadableAny); 0 when woken or the time passed; -1 on an error
    // of the wait. One thread at a time waits (the list is kept here).
    int waitReadableAny(const SocketHandle* sockets, std::size_t count, std::uint32_t timeoutMs,
                        std::uint8_t* readyOut);
    bool valid() const { return socket_.valid(); }
    // Any thread, while nobody waits: gives its socket back (a thread that has
    // done waiting need not keep it); raise does nothing from then on.
    void close();

private:
    std::mutex lock_;  // raise against close
    // Takes every raise so far, so that the next wait sleeps again.
    void takeRaises();

    Socket socket_;
    Ipv4Endpoint self_{};
    std::vector<SocketHandle> many_;  // waitReadableAny's list: the sockets, then the wake's
    std::vector<std::uint8_t> manyReady_;
};

}  // namespace platform
