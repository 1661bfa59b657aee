#include "platform/Sockets.h"
#include "platform/SocketAddress.h"

// Name resolution and the multicast options are the same calls on both systems;
// only their headers differ.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace platform {

sockaddr_in toSockaddr(const Ipv4Endpoint& e) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(e.port);
    std::memcpy(&a.sin_addr.s_addr, e.address, 4);  // both already in network order
    return a;
}

Ipv4Endpoint fromSockaddr(const sockaddr_in& a) {
    Ipv4Endpoint e;
    std::memcpy(e.address, &a.sin_addr.s_addr, 4);
    e.port = ntohs(a.sin_port);
    return e;
}

void formatAddress(const Ipv4Endpoint& endpoint, char* text, std::size_t size) {
    if (!text || size == 0) return;
    std::snprintf(text, size, "%u.%u.%u.%u", endpoint.address[0], endpoint.address[1], endpoint.address[2],
                  endpoint.address[3]);
}

int joinMulticastGroup(SocketHandle s, const Ipv4Endpoint& group, const Ipv4Endpoint& onInterface) {
    ip_mreq request{};
    std::memcpy(&request.imr_multiaddr.s_addr, group.address, 4);
    std::memcpy(&request.imr_interface.s_addr, onInterface.address, 4);
    return setsockopt(static_cast<decltype(socket(0, 0, 0))>(s), IPPROTO_IP, IP_ADD_MEMBERSHIP,
                      reinterpret_cast<const char*>(&request), sizeof request) == 0 ? 0 : -1;
}

int setMulticastSending(SocketHandle s, const Ipv4Endpoint& onInterface, int ttl) {
    const auto handle = static_cast<decltype(socket(0, 0, 0))>(s);
    in_addr address{};
    std::memcpy(&address.s_addr, onInterface.address, 4);
    // Both systems take 32-bit values for the time-to-live and the loop switch.
    const int loop = 1;
    if (setsockopt(handle, IPPROTO_IP, IP_MULTICAST_IF, reinterpret_cast<const char*>(&address), sizeof address) != 0)
        return -1;
    if (setsockopt(handle, IPPROTO_IP, IP_MULTICAST_TTL, reinterpret_cast<const char*>(&ttl), sizeof ttl) != 0)
        return -1;
    return setsockopt(handle, IPPROTO_IP, IP_MULTICAST_LOOP, reinterpret_cast<const char*>(&loop), sizeof loop) == 0
               ? 0
               : -1;
}

bool hostName(char* buffer, std::size_t size) {
    if (!buffer || size == 0) return false;
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return false;
    std::size_t n = std::min(size - 1, std::char_traits<char>::length(name));
    std::copy(name, name + n, buffer);
    buffer[n] = '\0';
    return true;
}

bool hostAddresses(const char* host, std::vector<std::string>& out) {
    out.clear();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (!host || getaddrinfo(host, nullptr, &hints, &list) != 0) return false;
    for (addrinfo* a = list; a; a = a->ai_next) {
        if (a->ai_family != AF_INET || !a->ai_addr) continue;
        char dotted[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        if (!inet_ntop(AF_INET, &in->sin_addr, dotted, sizeof dotted)) continue;
        if (std::find(out.begin(), out.end(), dotted) == out.end()) out.emplace_back(dotted);
    }
    freeaddrinfo(list);
    return true;
}

}  // namespace platform
