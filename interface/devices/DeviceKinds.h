#pragma once
// The device kinds a connection can announce, in the order the device manager
// searches them. The descriptor is the text a device sends as its first message;
// the model name is also what the binary panels keep in their stored data. Below
// them, what the firmware of particular stored models does differently.
#include <array>
#include <cstdint>
#include <optional>

struct DeviceKind {
    std::int32_t id;
    char model[16];       // at most 15 characters
    char descriptor[65];  // at most 64 characters
};

inline constexpr int kDeviceKindCount = 14;

inline constexpr std::array<DeviceKind, kDeviceKindCount> kDeviceKinds = {{
    {.id = 1, .model = "APL737", .descriptor = "Kestrova APL737"},
    {.id = 2, .model = "APL737R", .descriptor = "Kestrova APL737R"},
    {.id = 3, .model = "CRD737", .descriptor = "Kestrova CRD737"},
    {.id = 4, .model = "NRD737", .descriptor = "Kestrova NRD737"},
    {.id = 5, .model = "XPD737", .descriptor = "Kestrova XPD737"},
    {.id = 6, .model = "DSP737", .descriptor = "Kestrova DSP737"},
    {.id = 7, .model = "IBD737", .descriptor = "Kestrova IBD737"},
    {.id = 8, .model = "TQD737", .descriptor = "Kestrova TQD737"},
    {.id = 9, .model = "GDP190", .descriptor = "Kestrova GDP190"},
    {.id = 11, .model = "FMT", .descriptor = "Kestrova FMT "},
    {.id = 12, .model = "FMT7", .descriptor = "Kestrova FMT7"},
    {.id = 13, .model = "FMTA320", .descriptor = "Kestrova FMTA320"},
    {.id = 14, .model = "IOC", .descriptor = "Kestrova IOC"},
    {.id = 15, .model = "IOX", .descriptor = "Kestrova Multi I/O Unit"},
}};

// Kind ids that have a class of their own.
enum DeviceKindId : std::int32_t {
    kKindAPL737 = 1,
    kKindAPL737R = 2,
    kKindCRD737 = 3,
    kKindNRD737 = 4,
    kKindXPD737 = 5,
    kKindDSP737 = 6,
    kKindIBD737 = 7,
    kKindTQD737 = 8,
    kKindGDP190 = 9,
    kKindFMT = 11,
    kKindFMT7 = 12,
    kKindFMTA320 = 13,
    kKindIOC = 14,
    kKindIOX = 15,
};

// The first row whose descriptor agrees with `received` over the received text's
// length (at most 64 characters), where the received text holds at least the
// maker's word and the whole kind name (the descriptor without its trailing
// spaces): "Kestrova FMT" finds the FMT row before FMT7, "Kestrova APL737R" does
// not take the APL737 row, and a stray "K" or "Kestrova APL" from anyone on the
// network is no device. Null for no match, and for an empty or missing text.
const DeviceKind* findDeviceKind(const char* received);
// The row of kind `id`, or null.
const DeviceKind* deviceKindById(int id);

// Where the second-generation firmware of a stored model differs from the rest,
// by firmware version. The rows are keyed by the model name a panel keeps in
// its stored data, which need not be a kind's (APL737E is none); a stored model
// without a row differs in nothing.
struct PanelFirmware {
    char model[16];  // at most 15 characters
    // Firmware below this version sends 3-byte input messages (0: none does).
    std::uint16_t shortInputBelow = 0;
    // From this firmware on, control channel 7 is set to 0 at start.
    std::optional<std::uint16_t> channel7ClearedFrom = std::nullopt;
    // From this firmware on, a rotary message names its encoder in byte 2.
    std::optional<std::uint16_t> encoderInByte2From = std::nullopt;

    constexpr bool shortInput(std::uint16_t firmware) const { return firmware < shortInputBelow; }
    constexpr bool clearsChannel7(std::uint16_t firmware) const {
        return channel7ClearedFrom && firmware >= *channel7ClearedFrom;
    }
    constexpr bool namesEncoderInByte2(std::uint16_t firmware) const {
        return encoderInByte2From && firmware >= *encoderInByte2From;
    }
};

inline constexpr std::array<PanelFirmware, 5> kPanelFirmware = {{
    {.model = "APL737E", .shortInputBelow = 0x0103},
    {.model = "APL737", .shortInputBelow = 0x0127, .channel7ClearedFrom = 0x0127},
    {.model = "DSP737", .shortInputBelow = 0x0124},
    {.model = "IBD737", .shortInputBelow = 0x0106},
    {.model = "GDP190", .encoderInByte2From = 0x0102},
}};

// The row of stored model `model` (the whole name, over at most 16
// characters), or null; null for a missing name.
const PanelFirmware* findPanelFirmware(const char* model);
