/*
 * Packs panel commands into fixed 16-byte messages and takes fields out of received ones. The
 * builders begin with typed, which clears the message and sets its type; those with a payload
 * place it from byte 4 on, with a mask, where there is one, in bytes 1 to 3. The indexed readers
 * answer 0 for an index outside the payload. No state is kept between calls.
 */
#include "interface/devices/HidMessage.h"

#include "interface/devices/WireBytes.h"

namespace hidmsg {

namespace {
Message typed(std::uint8_t type) {
    Message m{};
    m[0] = type;
    return m;
}
void putMask24(Message& m, std::uint32_t mask) {
    // Mask 0x000201 gives bytes 1, 2 and 3 the values 0x01, 0x02 and 0x00.
    m[1] = static_cast<std::uint8_t>(mask);
    m[2] = static_cast<std::uint8_t>(mask >> 8);
    m[3] = static_cast<std::uint8_t>(mask >> 16);
}
}  // namespace

Message keepAliveSettings(std::uint16_t timer, std::uint16_t retries, std::uint8_t restart) {
    Message m = typed(kKeepAliveSettings);
    wire::putU16(&m[4], timer);
    wire::putU16(&m[6], retries);
    m[8] = restart;
    return m;
}

Message restart() { return typed(kRestart); }

Message runFlag(std::uint8_t flag) {
    Message m = typed(kRunFlag);
    m[4] = flag;
    return m;
}

Message values(std::uint32_t mask, const std::uint16_t (&values)[kValueOutputs]) {
    Message m = typed(kValues);
    putMask24(m, mask);
    for (int i = 0; i < kValueOutputs; ++i) wire::putU16(&m[4 + 2 * i], values[i]);
    return m;
}

Message leds(const std::uint8_t (&bitmap)[kLedBytes]) {
    Message m = typed(kLeds);
    for (int i = 0; i < kLedBytes; ++i) m[4 + i] = bitmap[i];
    return m;
}

Message digits(std::uint32_t mask, const std::uint8_t (&nibbles)[kDigitBytes]) {
    Message m = typed(kDigits);
    putMask24(m, mask);
    for (int i = 0; i < kDigitBytes; ++i) m[4 + i] = nibbles[i];
    return m;
}

bool channel(int channel, std::uint8_t value, Message& out) {
    // Checked before `out` is touched, so a refused call leaves the caller's message as it was.
    // Channel 9 sets 0x02 in byte 2 and puts its value at byte 13; channel 11 reaches byte 15, the
    // last.
    if (channel < 0 || channel > kMaxChannel) return false;
    out = typed(kChannel);
    putMask24(out, 1u << channel);
    out[4 + channel] = value;
    return true;
}

Message writeStored(std::uint8_t address, const std::uint8_t* data, int length) {
    Message m = typed(kWriteStored);
    // Null data or a negative length gives a message with length 0; the cap of 10 keeps the last
    // data byte at 6 + 9 = 15.
    if (length < 0 || !data) length = 0;
    if (length > kMaxStoredLength) length = kMaxStoredLength;
    m[4] = address;
    m[5] = static_cast<std::uint8_t>(length);
    for (int i = 0; i < length; ++i) m[6 + i] = data[i];
    return m;
}

Message readStored(std::uint8_t address, std::uint8_t length) {
    Message m = typed(kReadStored);
    m[4] = address;
    m[5] = length > kMaxStoredLength ? kMaxStoredLength : length;
    return m;
}

int switchState(const Message& m, int i) {
    if (i < 0 || i >= kSwitchBits) return 0;
    // Switch 13 is bit 5 of byte 5: 13 / 8 = 1 and 13 % 8 = 5.
    return (m[4 + i / 8] >> (i % 8)) & 1;
}

std::int8_t rotaryMovement(const Message& m, int i) {
    if (i < 0 || i >= kRotarySlots) return 0;
    // The byte is signed: 0xFF is a movement of -1.
    return static_cast<std::int8_t>(m[4 + i]);
}

std::int16_t word(const Message& m, int i) {
    if (i < 0 || i >= kWordSlots) return 0;
    return wire::getI16(&m[4 + 2 * i]);
}

std::uint32_t keepAliveNumber(const Message& m) { return wire::getU32(&m[12]); }

}  // namespace hidmsg
