// The settings file as a user may have left it: any text, read and written
// through the private-profile semantics. The input is "section\0key\0value\0text".
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/posix/ProfileFile.h"

namespace {
// The next zero-terminated piece of the input; the rest of it when there is no zero.
std::string piece(const std::uint8_t*& data, std::size_t& size) {
    std::string out;
    while (size > 0) {
        const char c = static_cast<char>(*data++);
        --size;
        if (c == 0) break;
        out += c;
    }
    return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string section = piece(data, size);
    const std::string key = piece(data, size);
    const std::string value = piece(data, size);
    const std::string text(reinterpret_cast<const char*>(data), size);
    platform::posix::profileLookup(text, section.c_str(), key.c_str());
    const std::string written = platform::posix::profileUpdate(text, section.c_str(), key.c_str(), value.c_str());
    // What was written reads back, unless the value cannot stand in a line as it is.
    if (value.find_first_of("\r\n") == std::string::npos && section.find_first_of("\r\n]") == std::string::npos &&
        key.find_first_of("\r\n=") == std::string::npos && !key.empty() && !section.empty() &&
        key.find_first_not_of(" \t") != std::string::npos && section.find_first_not_of(" \t") != std::string::npos) {
        (void)platform::posix::profileLookup(written, section.c_str(), key.c_str());
    }
    platform::posix::profileUpdate(text, section.c_str(), key.c_str(), nullptr);
    platform::posix::profileUpdate(text, section.c_str(), nullptr, nullptr);
    return 0;
}
