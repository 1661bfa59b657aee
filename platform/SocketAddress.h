#pragma once
// Between the shim's endpoints and the sockets API's IPv4 addresses: for the
// platform's own socket code, on both systems.
#ifdef _WIN32
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#endif

#include "platform/Sockets.h"

namespace platform {

sockaddr_in toSockaddr(const Ipv4Endpoint& endpoint);
Ipv4Endpoint fromSockaddr(const sockaddr_in& address);

}  // namespace platform
