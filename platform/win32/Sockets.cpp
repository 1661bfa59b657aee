#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstring>
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "platform/Sockets.h"
#include "platform/SocketAddress.h"

namespace platform {

int startSockets() {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
}

void stopSockets() { WSACleanup(); }

namespace {

SOCKET sock(SocketHandle s) { return static_cast<SOCKET>(s); }

SocketHandle handle(SOCKET s) {
    if (s == INVALID_SOCKET) return kInvalidSocket;
    // Sockets are inheritable by default; the programs this one starts must not
    // hold device connections open.
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    return static_cast<SocketHandle>(s);
}

int result(int r) { return r == SOCKET_ERROR ? -1 : r; }

}  // namespace

SocketHandle openTcpSocket() { return handle(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)); }

SocketHandle openUdpSocket() { return handle(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)); }

int closeSocket(SocketHandle s) { return result(::closesocket(sock(s))); }

int setSocketOption(SocketHandle s, SocketOption option, int value) {
    int level = SOL_SOCKET, name = SO_REUSEADDR;
    switch (option) {
        case SocketOption::ReuseAddress: name = SO_REUSEADDR; break;
        case SocketOption::KeepAlive: name = SO_KEEPALIVE; break;
        case SocketOption::NoDelay: level = IPPROTO_TCP; name = TCP_NODELAY; break;
    }
    INT32 v = value;
    return result(::setsockopt(sock(s), level, name, reinterpret_cast<const char*>(&v), sizeof v));
}

int setSendTimeout(SocketHandle s, std::uint32_t ms) {
    DWORD v = ms;
    return result(::setsockopt(sock(s), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&v), sizeof v));
}

int bindSocket(SocketHandle s, const Ipv4Endpoint& local) {
    sockaddr_in a = toSockaddr(local);
    return result(::bind(sock(s), reinterpret_cast<sockaddr*>(&a), sizeof a));
}

int listenSocket(SocketHandle s, int backlog) { return result(::listen(sock(s), backlog)); }
int maxListenBacklog() { return SOMAXCONN; }

int localEndpoint(SocketHandle s, Ipv4Endpoint& out) {
    sockaddr_in a{};
    int len = sizeof a;
    if (::getsockname(sock(s), reinterpret_cast<sockaddr*>(&a), &len) == SOCKET_ERROR) return -1;
    out = fromSockaddr(a);
    return 0;
}

int peerEndpoint(SocketHandle s, Ipv4Endpoint& out) {
    sockaddr_in a{};
    int len = sizeof a;
    if (::getpeername(sock(s), reinterpret_cast<sockaddr*>(&a), &len) == SOCKET_ERROR) return -1;
    out = fromSockaddr(a);
    return 0;
}

SocketHandle acceptSocket(SocketHandle listening) { return handle(::accept(sock(listening), nullptr, nullptr)); }

int connectSocket(SocketHandle s, const Ipv4Endpoint& remote) {
    sockaddr_in a = toSockaddr(remote);
    return result(::connect(sock(s), reinterpret_cast<sockaddr*>(&a), sizeof a));
}

int sendBytes(SocketHandle s, const void* data, int length) {
    if (length < 0) return -1;
    return result(::send(sock(s), static_cast<const char*>(data), length, 0));
}

int receiveBytes(SocketHandle s, void* buffer, int size) {
    if (size < 0) return -1;
    return result(::recv(sock(s), static_cast<char*>(buffer), size, 0));
}

int sendDatagram(SocketHandle s, const void* data, int length, const Ipv4Endpoint& to) {
    if (length < 0) return -1;
    sockaddr_in a = toSockaddr(to);
    return result(
        ::sendto(sock(s), static_cast<const char*>(data), length, 0, reinterpret_cast<sockaddr*>(&a), sizeof a));
}

int receiveDatagram(SocketHandle s, void* buffer, int size, Ipv4Endpoint& from) {
    if (size < 0) return -1;
    sockaddr_in a{};
    int len = sizeof a;
    int r = ::recvfrom(sock(s), static_cast<char*>(buffer), size, 0, reinterpret_cast<sockaddr*>(&a), &len);
    // A datagram longer than the buffer fills it and is cut, as on POSIX.
    if (r == SOCKET_ERROR && WSAGetLastError() == WSAEMSGSIZE) r = size;
    if (r == SOCKET_ERROR) return -1;
    from = fromSockaddr(a);
    return r;
}

int shutdownSocket(SocketHandle s, ShutdownHow how) {
    int h = how == ShutdownHow::Send ? SD_SEND : how == ShutdownHow::Receive ? SD_RECEIVE : SD_BOTH;
    return result(::shutdown(sock(s), h));
}

int waitReadable(SocketHandle s, std::uint32_t timeoutMs) {
    // The read set alone: a reset or closed connection shows as readable (the
    // receive then tells the error), and the except set only adds out-of-band data
    // and failed non-blocking connects, which these sockets never have. The same
    // socket in two sets also ends Wine 8's server when connections close under
    // load (assertion in complete_async_poll), taking every program with it.
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(sock(s), &readable);
    timeval tv{static_cast<long>(timeoutMs / 1000), static_cast<long>(timeoutMs % 1000) * 1000};
    int r = ::select(0, &readable, nullptr, nullptr, &tv);
    if (r == SOCKET_ERROR) return -1;
    return r == 0 ? 0 : 1;
}

int waitReadableEither(SocketHandle s, SocketHandle other, std::uint32_t timeoutMs) {
    // Two sockets in the read set only, for the reasons of waitReadable.
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(sock(s), &readable);
    FD_SET(sock(other), &readable);
    timeval tv{static_cast<long>(timeoutMs / 1000), static_cast<long>(timeoutMs % 1000) * 1000};
    int r = ::select(0, &readable, nullptr, nullptr, timeoutMs == kWaitForever ? nullptr : &tv);
    if (r == SOCKET_ERROR) return -1;
    return (FD_ISSET(sock(s), &readable) ? 1 : 0) | (FD_ISSET(sock(other), &readable) ? 2 : 0);
}

int waitReadableAny(const SocketHandle* sockets, std::size_t count, std::uint32_t timeoutMs,
                    std::uint8_t* readyOut) {
    if (!sockets || !readyOut || count == 0) {
        WSASetLastError(WSAEINVAL);
        return -1;
    }
    // The read set only, for the reasons of waitReadable. Winsock's set is a count
    // followed by the sockets, and select takes any count: a set of FD_SETSIZE
    // (64) would cap the sockets watched, so this one is as long as the list. Its
    // storage is SOCKETs, which also gives the count's place the SOCKET alignment
    // that fd_array has after it.
    static_assert(offsetof(fd_set, fd_array) == sizeof(SOCKET), "fd_set: a count, then the sockets");
    std::vector<SOCKET> storage(count + 1);
    fd_set* readable = reinterpret_cast<fd_set*>(storage.data());
    SOCKET* entries = storage.data() + 1;
    readable->fd_count = static_cast<u_int>(count);
    for (std::size_t i = 0; i < count; ++i) entries[i] = sock(sockets[i]);
    timeval tv{static_cast<long>(timeoutMs / 1000), static_cast<long>(timeoutMs % 1000) * 1000};
    int r = ::select(0, readable, nullptr, nullptr, timeoutMs == kWaitForever ? nullptr : &tv);
    if (r == SOCKET_ERROR) return -1;
    // select left the readable sockets, in some order, at the start of the set.
    std::vector<std::pair<SOCKET, std::size_t>> order(count);
    for (std::size_t i = 0; i < count; ++i) {
        order[i] = {sock(sockets[i]), i};
        readyOut[i] = 0;
    }
    std::sort(order.begin(), order.end());
    int ready = 0;
    const std::size_t left = std::min<std::size_t>(readable->fd_count, count);
    for (std::size_t k = 0; k < left; ++k) {
        auto at = std::lower_bound(order.begin(), order.end(), std::make_pair(entries[k], std::size_t{0}));
        if (at == order.end() || at->first != entries[k] || readyOut[at->second]) continue;
        readyOut[at->second] = 1;
        ++ready;
    }
    return ready;
}

int lastSocketError() { return WSAGetLastError(); }

bool isAbortedConnection(int error) { return error == WSAECONNRESET || error == WSAECONNABORTED; }

}  // namespace platform
