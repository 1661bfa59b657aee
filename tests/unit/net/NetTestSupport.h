#pragma once
// The device's side of loopback connections, and small waits for the tests of the
// network layer. Everything goes through the platform's socket shim.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Sockets.h"

namespace nettest {

// A connected TCP client on 127.0.0.1:`port`, with Nagle off so that every send
// leaves as its own segment; invalid when the connection failed.
platform::Socket connectTo(std::uint16_t port);

// Both ends of one loopback connection: `device` is the client, `system` the
// accepted socket.
struct Pair {
    platform::Socket device;
    platform::Socket system;
};
Pair connectedPair();

bool sendText(const platform::Socket& s, const std::string& text);

// Receives until `wanted` bytes came, the stream ended or `timeoutMs` passed.
std::string receiveSome(const platform::Socket& s, std::size_t wanted, std::uint32_t timeoutMs = 5000);
// Receives until the end of the stream; `ended` says whether it came within `timeoutMs`.
std::string receiveToEnd(const platform::Socket& s, bool& ended, std::uint32_t timeoutMs = 5000);

// Polls `condition` every millisecond; true as soon as it holds, false after `timeoutMs`.
bool eventually(const std::function<bool()>& condition, std::uint32_t timeoutMs = 5000);

// One datagram within `timeoutMs`; empty when none came.
std::string receiveDatagram(const platform::Socket& s, std::uint32_t timeoutMs, platform::Ipv4Endpoint* from = nullptr);

// Open descriptors and threads of this process; -1 where the system cannot tell.
int openDescriptors();
int threadCount();

}  // namespace nettest
