/*
 * Builds and reads the fields by shifting, so the host's byte order and the pointer's alignment do
 * not matter; the caller provides the two or four bytes.
 */
#pragma once
// Little-endian fields of the panel protocols, one byte at a time.
#include <cstdint>

namespace wire {

inline void putU16(std::uint8_t* at, std::uint16_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void putU32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::uint16_t getU16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}
inline std::uint32_t getU32(const std::uint8_t* at) {
    // Each byte is widened before its shift, as a high byte shifted by 24 would not fit a signed
    // int.
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}
inline std::int16_t getI16(const std::uint8_t* at) { return static_cast<std::int16_t>(getU16(at)); }
// FE FF FF FF reads as -2.
inline std::int32_t getI32(const std::uint8_t* at) { return static_cast<std::int32_t>(getU32(at)); }

}  // namespace wire
