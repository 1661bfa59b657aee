/*
 * Wraps the BSD socket calls behind handles and IPv4 endpoints. Sockets made by the open and
 * accept functions are moved off the standard descriptors and closed on exec. Most wrappers turn
 * failure into -1 and leave the reason in errno, where lastSocketError picks it up, so it has to
 * be read before another call changes it. Transfers and waits are repeated when a signal
 * interrupts them, so callers do not see EINTR from those. The wait functions only report
 * readiness; the receive or accept that follows delivers the data, the connection or the error.
 */
#include "platform/Sockets.h"
#include "platform/SocketAddress.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace platform {

// POSIX sockets need no process-wide setup, so starting succeeds at once and stopping has nothing
// to undo.
int startSockets() { return 0; }
void stopSockets() {}

namespace {

// Keeps sockets off descriptors 0..2: the hand-off slot uses 0 for "no socket", and
// a program started without standard streams must not write device data to them.
SocketHandle aboveStandardStreams(int fd) {
    if (fd < 0 || fd > 2) return fd;
    // Duplicates to the lowest free descriptor from 3 up, then closes the low one. A socket on 0
    // may thus come back as 3. A failed socket call, -1, passes through above unchanged.
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    // close may change errno, and the caller needs the reason a failed fcntl left there.
    int saved = errno;
    ::close(fd);
    errno = saved;
    return moved;
}

int fd(SocketHandle s) { return static_cast<int>(s); }

}  // namespace

SocketHandle openTcpSocket() { return aboveStandardStreams(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)); }

SocketHandle openUdpSocket() { return aboveStandardStreams(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)); }

int closeSocket(SocketHandle s) { return ::close(fd(s)) == 0 ? 0 : -1; }

int setSocketOption(SocketHandle s, SocketOption option, int value) {
    int level = SOL_SOCKET, name = SO_REUSEADDR;
    switch (option) {
        case SocketOption::ReuseAddress: name = SO_REUSEADDR; break;
        case SocketOption::KeepAlive: name = SO_KEEPALIVE; break;
        // TCP_NODELAY belongs to the TCP level; the other two options are set at the socket level.
        case SocketOption::NoDelay: level = IPPROTO_TCP; name = TCP_NODELAY; break;
    }
    std::int32_t v = value;
    return ::setsockopt(fd(s), level, name, &v, sizeof v) == 0 ? 0 : -1;
}

int setSendTimeout(SocketHandle s, std::uint32_t ms) {
    // 1500 ms becomes 1 s and 500000 µs. Zero switches the limit off, so a blocking send may then
    // wait indefinitely.
    timeval tv{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>(ms % 1000) * 1000};
    return ::setsockopt(fd(s), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0 ? 0 : -1;
}

int bindSocket(SocketHandle s, const Ipv4Endpoint& local) {
    sockaddr_in a = toSockaddr(local);
    return ::bind(fd(s), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 ? 0 : -1;
}

int listenSocket(SocketHandle s, int backlog) { return ::listen(fd(s), backlog) == 0 ? 0 : -1; }
int maxListenBacklog() { return SOMAXCONN; }

// `out` is written only on success, here and in peerEndpoint.
int localEndpoint(SocketHandle s, Ipv4Endpoint& out) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (::getsockname(fd(s), reinterpret_cast<sockaddr*>(&a), &len) != 0) return -1;
    out = fromSockaddr(a);
    return 0;
}

int peerEndpoint(SocketHandle s, Ipv4Endpoint& out) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (::getpeername(fd(s), reinterpret_cast<sockaddr*>(&a), &len) != 0) return -1;
    out = fromSockaddr(a);
    return 0;
}

SocketHandle acceptSocket(SocketHandle listening) {
    int r;
    do {
        // The peer's address is not requested here; peerEndpoint gives it for the accepted socket.
        r = ::accept4(fd(listening), nullptr, nullptr, SOCK_CLOEXEC);
    } while (r < 0 && errno == EINTR);
    return aboveStandardStreams(r);
}

int connectSocket(SocketHandle s, const Ipv4Endpoint& remote) {
    sockaddr_in a = toSockaddr(remote);
    return ::connect(fd(s), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 ? 0 : -1;
}

int sendBytes(SocketHandle s, const void* data, int length) {
    if (length < 0) return -1;
    ssize_t r;
    do {
        // MSG_NOSIGNAL makes a send to a closed connection fail with EPIPE instead of ending the
        // process by SIGPIPE. The result may be less than `length`, so the caller has to send the
        // rest.
        r = ::send(fd(s), data, static_cast<size_t>(length), MSG_NOSIGNAL);
    } while (r < 0 && errno == EINTR);
    return static_cast<int>(r);
}

// For a TCP socket and a nonzero size, 0 means that the peer has finished sending; -1 is an error.
int receiveBytes(SocketHandle s, void* buffer, int size) {
    if (size < 0) return -1;
    ssize_t r;
    do {
        r = ::recv(fd(s), buffer, static_cast<size_t>(size), 0);
    } while (r < 0 && errno == EINTR);
    return static_cast<int>(r);
}

int sendDatagram(SocketHandle s, const void* data, int length, const Ipv4Endpoint& to) {
    if (length < 0) return -1;
    sockaddr_in a = toSockaddr(to);
    ssize_t r;
    do {
        r = ::sendto(fd(s), data, static_cast<size_t>(length), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&a),
                     sizeof a);
    } while (r < 0 && errno == EINTR);
    return static_cast<int>(r);
}

int receiveDatagram(SocketHandle s, void* buffer, int size, Ipv4Endpoint& from) {
    if (size < 0) return -1;
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ssize_t r;
    do {
        // A datagram longer than the buffer is cut and its remainder lost. Unlike on a TCP stream,
        // 0 is a valid, empty datagram.
        r = ::recvfrom(fd(s), buffer, static_cast<size_t>(size), 0, reinterpret_cast<sockaddr*>(&a), &len);
    } while (r < 0 && errno == EINTR);
    if (r >= 0) from = fromSockaddr(a);
    return static_cast<int>(r);
}

int shutdownSocket(SocketHandle s, ShutdownHow how) {
    int h = how == ShutdownHow::Send ? SHUT_WR : how == ShutdownHow::Receive ? SHUT_RD : SHUT_RDWR;
    return ::shutdown(fd(s), h) == 0 ? 0 : -1;
}

// Returns 1 when a receive or accept has something to report, 0 on timeout and -1 on error.
int waitReadable(SocketHandle s, std::uint32_t timeoutMs) {
    pollfd p{fd(s), POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, static_cast<int>(timeoutMs));
    } while (r < 0 && errno == EINTR);
    if (r < 0) return -1;
    if (r == 0) return 0;
    // poll reports a descriptor that is not open as an event, not as a failure, so it is turned
    // into EBADF here.
    if (p.revents & POLLNVAL) {
        errno = EBADF;
        return -1;
    }
    return 1;  // data, end of stream, a pending connection or an error the receive will report
}

// The result is a bit set: 1 for `s`, 2 for `other`, 3 for both and 0 on timeout. One closed
// descriptor fails the whole call.
int waitReadableEither(SocketHandle s, SocketHandle other, std::uint32_t timeoutMs) {
    pollfd p[2] = {{fd(s), POLLIN, 0}, {fd(other), POLLIN, 0}};
    // poll takes a signed int in which a negative value means no limit. The cap keeps a long
    // finite wait finite: 3000000000 ms becomes 2147483647.
    const int timeout =
        timeoutMs == kWaitForever ? -1 : static_cast<int>(std::min<std::uint32_t>(timeoutMs, 0x7FFFFFFF));
    int r;
    do {
        r = ::poll(p, 2, timeout);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return -1;
    if ((p[0].revents | p[1].revents) & POLLNVAL) {
        errno = EBADF;
        return -1;
    }
    return (p[0].revents ? 1 : 0) | (p[1].revents ? 2 : 0);
}

// Returns how many sockets are ready and marks each in `readyOut`, which needs room for `count`
// bytes. On -1 those bytes are left as they were; on timeout they are all zero.
int waitReadableAny(const SocketHandle* sockets, std::size_t count, std::uint32_t timeoutMs,
                    std::uint8_t* readyOut) {
    if (!sockets || !readyOut || count == 0) {
        errno = EINVAL;
        return -1;
    }
    std::vector<pollfd> p(count);
    for (std::size_t i = 0; i < count; ++i) p[i] = pollfd{fd(sockets[i]), POLLIN, 0};
    const int timeout =
        timeoutMs == kWaitForever ? -1 : static_cast<int>(std::min<std::uint32_t>(timeoutMs, 0x7FFFFFFF));
    int r;
    do {
        r = ::poll(p.data(), static_cast<nfds_t>(count), timeout);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return -1;
    int ready = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // A socket that is not open (POLLNVAL) is reported too: its receive tells.
        readyOut[i] = p[i].revents ? 1 : 0;
        ready += readyOut[i];
    }
    return ready;
}

int lastSocketError() { return errno; }

// These errors from accept concern the one pending connection, not the listening socket, which can
// go on accepting.
bool isAbortedConnection(int error) { return error == ECONNABORTED || error == EPROTO; }

}  // namespace platform
