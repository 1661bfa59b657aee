#pragma once
// The first-generation panel protocol: every message is 16 bytes, byte 0 its type,
// unused bytes 0. Builders for what the system sends and readers for what the
// panel sends; nothing here touches a connection.
#include <array>
#include <cstdint>

namespace hidmsg {

inline constexpr int kSize = 16;
using Message = std::array<std::uint8_t, kSize>;

// System to panel, byte 0.
enum Type : std::uint8_t {
    kKeepAliveSettings = 0,
    kRestart = 4,
    kRunFlag = 8,
    kValues = 24,
    kLeds = 28,
    kDigits = 32,
    kChannel = 40,
    kWriteStored = 48,
    kReadStored = 52,
};

// Panel to system: byte 0 divided by 4 (its two low bits carry nothing).
enum Class : int {
    kClassKeepAlive = 0,
    kClassSwitches = 3,
    kClassRotaries = 4,
    kClassAxes = 5,
    kClassValues = 6,
    kClassStoredReply = 13,
};

inline constexpr int kLedBytes = 8;       // 64 LEDs
inline constexpr int kDigitBytes = 12;    // 24 digit positions, two per byte
inline constexpr int kDigitPositions = 24;
inline constexpr int kValueOutputs = 6;
inline constexpr int kMaxChannel = 11;    // the value goes at byte 4 + channel
inline constexpr int kMaxStoredLength = 10;
inline constexpr int kSwitchBits = 96;    // bytes 4..15
inline constexpr int kRotarySlots = 12;   // bytes 4..15
inline constexpr int kWordSlots = 6;      // 16-bit fields at 4, 6 .. 14

Message keepAliveSettings(std::uint16_t timer, std::uint16_t retries, std::uint8_t restart);
Message restart();
Message runFlag(std::uint8_t flag);
// `mask`: bit i set for each value i written (24 bits, low byte first at byte 1).
Message values(std::uint32_t mask, const std::uint16_t (&values)[kValueOutputs]);
Message leds(const std::uint8_t (&bitmap)[kLedBytes]);
Message digits(std::uint32_t mask, const std::uint8_t (&nibbles)[kDigitBytes]);
// One control channel: the mask with only bit `channel` set, the value at byte
// 4 + channel. False for a channel outside 0..11.
bool channel(int channel, std::uint8_t value, Message& out);
// At most 10 bytes of `data` go; a longer `length` is cut.
Message writeStored(std::uint8_t address, const std::uint8_t* data, int length);
Message readStored(std::uint8_t address, std::uint8_t length);

inline int messageClass(const Message& m) { return m[0] / 4; }
inline bool isStoredReply(std::uint8_t first) { return (first & ~3) == kReadStored; }
inline bool isStoredReply(const Message& m) { return isStoredReply(m[0]); }
// Switch i of a switch message (0 or 1); 0 beyond the bitmap.
int switchState(const Message& m, int i);
// Movement of encoder i of a rotary message; 0 beyond the message.
std::int8_t rotaryMovement(const Message& m, int i);
// 16-bit field i (bytes 4 + 2i) of an axis or value message; 0 beyond the message.
std::int16_t word(const Message& m, int i);
inline std::uint8_t keepAliveRetry(const Message& m) { return m[10]; }
inline std::uint8_t keepAliveCounter(const Message& m) { return m[11]; }
std::uint32_t keepAliveNumber(const Message& m);

}  // namespace hidmsg
