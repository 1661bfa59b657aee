#pragma once
// Sockets: the library's lifetime (Windows: WSAStartup 2.2 / WSACleanup; POSIX:
// nothing to start) and a thin IPv4 shim over Winsock and BSD sockets, so that the
// network code is the same on both systems.
//
// Results follow the sockets API: 0 or a count on success, -1 on failure, with the
// system's error number in lastSocketError() (WSAGetLastError / errno) of the
// calling thread. Sockets are blocking; waitReadable bounds a wait.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// 0 on success, else the library's error code.
int startSockets();
void stopSockets();

// A socket as a signed integer wide enough for a Windows SOCKET and a POSIX
// descriptor. The invalid socket is -1 on both (INVALID_SOCKET is ~0).
using SocketHandle = std::intptr_t;
inline constexpr SocketHandle kInvalidSocket = -1;

struct Ipv4Endpoint {
    std::uint8_t address[4] = {};  // in transmission order: 127.0.0.1 is {127, 0, 0, 1}
    std::uint16_t port = 0;        // host order
};
inline constexpr Ipv4Endpoint anyAddress(std::uint16_t port) { return Ipv4Endpoint{{0, 0, 0, 0}, port}; }
inline constexpr Ipv4Endpoint loopbackAddress(std::uint16_t port) { return Ipv4Endpoint{{127, 0, 0, 1}, port}; }

// Dotted form "a.b.c.d" into `text` (at least 16 bytes for the whole address).
void formatAddress(const Ipv4Endpoint& endpoint, char* text, std::size_t size);
// "a.b.c.d:port".
inline std::string endpointText(const Ipv4Endpoint& endpoint) {
    char dotted[16] = {};
    formatAddress(endpoint, dotted, sizeof dotted);
    return std::string(dotted) + ":" + std::to_string(endpoint.port);
}
// The same address, whatever the ports.
inline bool sameAddress(const Ipv4Endpoint& a, const Ipv4Endpoint& b) {
    return a.address[0] == b.address[0] && a.address[1] == b.address[1] && a.address[2] == b.address[2] &&
           a.address[3] == b.address[3];
}

// New IPv4 sockets, kInvalidSocket on failure. They are not inherited by child processes.
SocketHandle openTcpSocket();
SocketHandle openUdpSocket();
int closeSocket(SocketHandle s);

enum class SocketOption { ReuseAddress, KeepAlive, NoDelay };
// Sets a boolean option to the 32-bit value `value`.
int setSocketOption(SocketHandle s, SocketOption option, int value);
// A blocking send that cannot go on for `ms` fails instead of waiting for ever.
int setSendTimeout(SocketHandle s, std::uint32_t ms);

int bindSocket(SocketHandle s, const Ipv4Endpoint& local);  // address 0.0.0.0 = all local addresses
// Receives the datagrams sent to multicast group `group` (port: unused) arriving
// on the interface that has address `onInterface` (0.0.0.0: the system's choice).
int joinMulticastGroup(SocketHandle s, const Ipv4Endpoint& group, const Ipv4Endpoint& onInterface);
// Multicast sent on `s` leaves by the interface with address `onInterface`, with
// time-to-live `ttl` (0: never past this computer), and is looped back to this
// computer's own listeners.
int setMulticastSending(SocketHandle s, const Ipv4Endpoint& onInterface, int ttl);  // address 0.0.0.0 = all local addresses
int listenSocket(SocketHandle s, int backlog);
// The longest backlog of waiting connections the system grants (SOMAXCONN).
int maxListenBacklog();
int localEndpoint(SocketHandle s, Ipv4Endpoint& out);
int peerEndpoint(SocketHandle s, Ipv4Endpoint& out);
// The peer's address is not asked for.
SocketHandle acceptSocket(SocketHandle listening);
int connectSocket(SocketHandle s, const Ipv4Endpoint& remote);

// One send with flags 0: bytes sent or -1. A send to a vanished peer fails with an
// error; it never raises a signal.
int sendBytes(SocketHandle s, const void* data, int length);
// One receive: bytes received, 0 at the end of the stream, -1 on error.
int receiveBytes(SocketHandle s, void* buffer, int size);
int sendDatagram(SocketHandle s, const void* data, int length, const Ipv4Endpoint& to);
// One datagram; a longer one is cut to `size` bytes on both systems (Winsock would
// report WSAEMSGSIZE for it).
int receiveDatagram(SocketHandle s, void* buffer, int size, Ipv4Endpoint& from);

enum class ShutdownHow { Send, Receive, Both };
int shutdownSocket(SocketHandle s, ShutdownHow how);

// 1 when a receive or accept on `s` would not block, 0 when `timeoutMs` passed
// first, -1 on error.
int waitReadable(SocketHandle s, std::uint32_t timeoutMs);
// No time limit for waitReadableEither.
inline constexpr std::uint32_t kWaitForever = 0xFFFFFFFFu;
// Waits until `s` or `other` (two different sockets) is readable, at most
// `timeoutMs` (kWaitForever: no limit). Bit 0 set when `s` is, bit 1 when
// `other` is; 0 when the time passed first; -1 on error.
int waitReadableEither(SocketHandle s, SocketHandle other, std::uint32_t timeoutMs);
// Waits until at least one of the `count` sockets (all different, at least one)
// is readable, at most `timeoutMs` (kWaitForever: no limit). `readyOut[i]` is set
// to 1 for each readable socket and to 0 for the others. The number of readable
// sockets; 0 when the time passed first; -1 on error. No limit of the system's
// select sets: Windows gets a set as large as the list.
int waitReadableAny(const SocketHandle* sockets, std::size_t count, std::uint32_t timeoutMs,
                    std::uint8_t* readyOut);

int lastSocketError();
// The error of an accept whose client went away before it was taken from the backlog
// (Winsock reports it; the listening socket is fine).
bool isAbortedConnection(int error);

// Owns one socket and closes it exactly once.
class Socket {
public:
    Socket() = default;
    explicit Socket(SocketHandle handle) : handle_(handle) {}
    ~Socket() { close(); }
    Socket(Socket&& other) noexcept : handle_(other.release()) {}
    Socket& operator=(Socket&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = other.release();
        }
        return *this;
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    SocketHandle get() const { return handle_; }
    bool valid() const { return handle_ != kInvalidSocket; }
    // Gives up ownership without closing.
    SocketHandle release() {
        SocketHandle h = handle_;
        handle_ = kInvalidSocket;
        return h;
    }
    // 0 when closed (or nothing to close), -1 when the system refused.
    int close() {
        if (handle_ == kInvalidSocket) return 0;
        int result = closeSocket(handle_);
        handle_ = kInvalidSocket;
        return result;
    }

private:
    SocketHandle handle_ = kInvalidSocket;
};
// The computer's host name, cut to `size` - 1 characters. Needs the library started.
bool hostName(char* buffer, std::size_t size);
// The IPv4 addresses that `host` resolves to, dotted, in the resolver's order
// (each once). False when it does not resolve.
bool hostAddresses(const char* host, std::vector<std::string>& out);

}  // namespace platform
