// Bytes and lines from a device, through the device's own parsing into the core
// with a profile loaded. The first byte picks the device kind and how the bytes
// arrive (how many at a time); the rest is what the device sends.
#include <cstddef>
#include <cstdint>

#include "FuzzCockpit.h"
#include "interface/devices/DeviceKinds.h"

namespace {
// The kinds with a class: binary panels of both generations, the text devices.
constexpr int kKinds[] = {kKindAPL737, kKindAPL737R, kKindNRD737, kKindDSP737, kKindIBD737, kKindGDP190,
                          kKindFMT,    kKindFMT7,    kKindFMTA320, kKindIOC,   kKindIOX};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int kind = kKinds[data[0] % (sizeof kKinds / sizeof kKinds[0])];
    const std::size_t chunk = 1 + (data[0] >> 4);  // 1 to 16 bytes a read
    fuzz::Cockpit cockpit;
    cockpit.fly(kind, data + 1, size - 1, chunk, 4096);
    return 0;
}
