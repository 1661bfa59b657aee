/*
 * Builds each outgoing panel message as a plain value and tells the length of incoming ones. Most
 * commands fit the two-byte form made by two(); stored-data access and value changes have longer
 * layouts of their own. Fields too wide for their place are cut by masks or casts, not reported.
 */
#include "interface/devices/WinUsbMessage.h"

#include "interface/devices/WireBytes.h"

namespace winusbmsg {

namespace {
// Command in the low half of byte 0, parameter in the high half: led(5, 1) gives 0x11 0x05, and
// digit(3, 15) gives 0xF2 0x03.
Message two(int command, int param, int byte1) {
    Message m;
    m.bytes[0] = static_cast<std::uint8_t>((command & 0x0F) | ((param & 0x0F) << 4));
    m.bytes[1] = static_cast<std::uint8_t>(byte1);
    m.length = 2;
    return m;
}
// Both directions use command 14, with parameter 1 for a write. The message is 11 bytes long
// whatever the data length; unused bytes stay 0.
Message stored(bool write, int address, const std::uint8_t* data, int length) {
    Message m;
    if (length < 0) length = 0;
    if (length > kMaxStoredLength) length = kMaxStoredLength;
    m.bytes[0] = write ? 0x1E : 0x0E;
    m.bytes[1] = static_cast<std::uint8_t>(address);
    m.bytes[2] = static_cast<std::uint8_t>(length);
    if (write && data)
        for (int i = 0; i < length; ++i) m.bytes[3 + i] = data[i];
    m.length = kMaxSize;
    return m;
}
}  // namespace

Message led(int index, int on) { return two(kLed, on ? 1 : 0, index); }
Message digit(int position, int value) { return two(kDigit, value, position); }
Message askSwitch(int index) { return two(kSwitchState, 0, index); }

// Carries the new value and then previous minus new: from 100 to 130, bytes 2..5 hold 130 and
// bytes 6..9 hold -30 (E2 FF FF FF).
Message value(int index, std::int32_t newValue, std::int32_t previousValue) {
    Message m;
    m.bytes[0] = 0x16;
    m.bytes[1] = static_cast<std::uint8_t>(index);
    wire::putU32(&m.bytes[2], static_cast<std::uint32_t>(newValue));
    // Unsigned arithmetic: the difference wraps instead of overflowing.
    wire::putU32(&m.bytes[6], static_cast<std::uint32_t>(previousValue) - static_cast<std::uint32_t>(newValue));
    m.length = 10;
    return m;
}

Message channel(int channel, int value) { return two(kChannel, channel, value); }
Message backlight(int level) { return two(kBacklight, level & 1, 0); }
// b and c share byte 1 as bits 0 and 1: pair(2, 1, 1) gives 0x29 0x03.
Message pair(int a, int b, int c) { return two(kPair, a, (b & 1) | ((c & 1) << 1)); }
Message restart() { return two(kRestart, 0, 0); }
Message readStored(int address, int length) { return stored(false, address, nullptr, length); }
Message writeStored(int address, const std::uint8_t* data, int length) { return stored(true, address, data, length); }
Message runFlag(int flag) { return two(kRunFlag, flag & 1, 0); }

int panelMessageLength(std::uint8_t first, int inputLength) {
    switch (command(first)) {
    case kStored: return kStoredReplyLength;
    case kSwitchState: return kSwitchReplyLength;
    default: return inputLength;
    }
}

}  // namespace winusbmsg
