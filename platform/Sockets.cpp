#include "platform/Sockets.h"

#include <cstdio>

namespace platform {

void formatAddress(const Ipv4Endpoint& endpoint, char* text, std::size_t size) {
    if (!text || size == 0) return;
    std::snprintf(text, size, "%u.%u.%u.%u", endpoint.address[0], endpoint.address[1], endpoint.address[2],
                  endpoint.address[3]);
}

}  // namespace platform
