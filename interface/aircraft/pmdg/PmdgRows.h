#pragma once
// Rows of the PMDG aircraft's profiles for Flight Simulator 2020/2024: values
// read from the SDK's data area (the profile's data block 0) and inputs sent as
// the aircraft's events, with the simulator's mouse codes as their parameters.
#include <cstddef>
#include <cstdint>

#include "interface/tokens/MapRows.h"

namespace pmdg {

// The simulator's mouse codes, the parameters of the aircraft's click events.
inline constexpr std::int32_t kLeftClick = 0x20000000;
inline constexpr std::int32_t kLeftRelease = 0x20000;
inline constexpr std::int32_t kWheelUp = 0x4000;
inline constexpr std::int32_t kWheelDown = 0x2000;

// `size` bytes at `at` of a data area of `areaBytes` bytes.
constexpr OutputRow areaRow(std::uint32_t token, std::size_t areaBytes, std::size_t at, std::uint8_t size,
                            std::uint16_t flags) {
    return {.sourceKind = kSourceLocalBytes,
            .token = token,
            .local = blockBytes(0, static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(areaBytes - at)),
            .flags = flags,
            .size = size};
}

// The rows of a data area of `AreaBytes` bytes, by their type.
template <std::size_t AreaBytes>
struct AreaRows {
    static constexpr OutputRow u8(std::uint32_t token, std::size_t at) {
        return areaRow(token, AreaBytes, at, 1, kFlagInteger);
    }
    static constexpr OutputRow u16(std::uint32_t token, std::size_t at) {
        return areaRow(token, AreaBytes, at, 2, kFlagInteger);
    }
    static constexpr OutputRow i16(std::uint32_t token, std::size_t at) {
        return areaRow(token, AreaBytes, at, 2, kFlagInteger | kFlagSigned);
    }
    static constexpr OutputRow f32(std::uint32_t token, std::size_t at) {
        return areaRow(token, AreaBytes, at, 4, kFlagFloat);
    }
};

// A value the profile computes (its rules publish it).
constexpr OutputRow computed(std::uint32_t token) {
    return {.sourceKind = kSourceProfile, .token = token, .flags = kFlagInteger, .size = 4};
}

// The aircraft's event `number` (from its first event on) at `position`.
constexpr InputRow addOnEvent(std::uint32_t token, std::uint8_t position, std::uint32_t number,
                              std::int32_t parameter) {
    return {.actionKind = kActionSimEvent, .token = token, .position = position,
            .event = {.controlNumber = 69632 + number, .eventParameter = parameter}};
}
// A key or button: clicked when pressed, released when let go.
constexpr InputRow press(std::uint32_t token, std::uint32_t number) {
    return addOnEvent(token, 1, number, kLeftClick);
}
constexpr InputRow letGo(std::uint32_t token, std::uint32_t number) {
    return addOnEvent(token, 0, number, kLeftRelease);
}
// A switch position that goes through the control area.
constexpr InputRow control(std::uint32_t token, std::uint8_t position, std::uint32_t number, std::int32_t value) {
    return {.actionKind = kActionProfile, .token = token, .position = position,
            .profile = {.number = 69632 + number, .value = value}};
}
// A value set in an MCP window, which the driver sends as the direct-set event.
constexpr InputRow window(std::uint32_t token) {
    return {.actionKind = kActionProfile, .token = token, .position = 0};
}

}  // namespace pmdg
