// A datagram on the discovery port, from anyone on the network.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "interface/net/BroadcastListener.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // As received: at most 64 bytes.
    char received[BroadcastListener::kReceiveSize + 1] = {};
    const int n = static_cast<int>(size < BroadcastListener::kReceiveSize ? size : BroadcastListener::kReceiveSize);
    std::memcpy(received, data, static_cast<std::size_t>(n));
    char response[BroadcastListener::kReceiveSize];
    BroadcastListener::answer(received, n, 9000, response, sizeof response);
    return 0;
}
