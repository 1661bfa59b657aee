// The multi I/O unit's user profile file "profiles/iox.cfg", line by line as the
// unit reads it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "interface/devices/DeviceMultiIo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DeviceMultiIo unit;
    char line[DeviceMultiIo::kLineLength + 1];
    std::size_t at = 0;
    while (at < size) {
        // As fgets gives them: at most 63 characters, up to and with a line feed.
        std::size_t n = 0;
        while (n < DeviceMultiIo::kLineLength && at + n < size) {
            line[n] = static_cast<char>(data[at + n]);
            ++n;
            if (line[n - 1] == '\n') break;
        }
        line[n] = 0;
        at += n;
        DeviceMultiIo::applyProfileLine(line, unit.inventory);
    }
    return 0;
}
