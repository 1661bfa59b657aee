#pragma once
// The second-generation panel protocol: short messages whose byte 0 carries a
// 4-bit command (bits 0..3) and a 4-bit parameter (bits 4..7); unused bits and
// bytes are 0. Builders for what the system sends and readers for what the panel
// sends; nothing here touches a connection.
//
// Framing over TCP (a byte stream, unlike the panel's USB reports): a stored-data
// reply is 11 bytes, a switch-state reply 3 bytes, and every other panel message
// is as long as the input message length (10, or 3 for older firmware).
#include <array>
#include <cstdint>

namespace winusbmsg {

inline constexpr int kMaxSize = 11;
inline constexpr int kMaxStoredLength = 8;
inline constexpr int kDefaultInputLength = 10;
inline constexpr int kShortInputLength = 3;
inline constexpr int kStoredReplyLength = 11;
inline constexpr int kSwitchReplyLength = 3;
inline constexpr int kKeepAliveEchoLength = 6;

enum Command : int {
    kKeepAlive = 0,
    kLed = 1,
    kDigit = 2,
    kRotary = 3,
    kSwitch = 4,
    kSwitchState = 5,   // system: ask; panel: reply
    kValue = 6,
    kChannel = 7,
    kBacklight = 8,
    kPair = 9,
    kRestart = 10,
    kStored = 14,       // system: read or write; panel: reply
    kRunFlag = 15,
};

struct Message {
    std::array<std::uint8_t, kMaxSize> bytes{};
    int length = 0;
};

Message led(int index, int on);                 // index 255: every LED
Message digit(int position, int value);         // value 0..15, 15 blank
Message askSwitch(int index);
Message value(int index, std::int32_t newValue, std::int32_t previousValue);
Message channel(int channel, int value);
Message backlight(int level);                   // bit 0 of the level
Message pair(int a, int b, int c);
Message restart();
Message readStored(int address, int length);    // length cut to 8
Message writeStored(int address, const std::uint8_t* data, int length);
Message runFlag(int flag);

inline int command(std::uint8_t first) { return first & 0x0F; }
inline int parameter(std::uint8_t first) { return first >> 4; }
// Length of the panel message that begins with `first` (see the framing above).
int panelMessageLength(std::uint8_t first, int inputLength);

}  // namespace winusbmsg
