#pragma once
// The sockets library's lifetime (Windows: WSAStartup 2.2 / WSACleanup; POSIX:
// nothing to start), and what the computer is called on the network.
#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// 0 on success, else the library's error code.
int startSockets();
void stopSockets();

// The computer's host name, cut to `size` - 1 characters. Needs the library started.
bool hostName(char* buffer, std::size_t size);
// The IPv4 addresses that `host` resolves to, dotted, in the resolver's order
// (each once). False when it does not resolve.
bool hostAddresses(const char* host, std::vector<std::string>& out);

}  // namespace platform
