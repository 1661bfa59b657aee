// Byte layouts of both panel protocol generations.
#include <gtest/gtest.h>

#include <vector>

#include "interface/devices/HidMessage.h"
#include "interface/devices/WinUsbMessage.h"

namespace {

using Bytes = std::vector<int>;

// Compares the messages built for both panel generations byte by byte, and checks how incoming
// ones are read. First generation messages are fixed arrays of 16 bytes, with a header in bytes 0
// to 3 and the payload from byte 4. Second generation ones carry their own length, so just the
// bytes in use are compared. Both bytesOf() overloads widen to int, which lets one expected type
// serve both and makes failures print as numbers.
Bytes bytesOf(const hidmsg::Message& m) { return Bytes(m.begin(), m.end()); }
Bytes bytesOf(const winusbmsg::Message& m) { return Bytes(m.bytes.begin(), m.bytes.begin() + m.length); }

TEST(FirstGenerationMessages, SystemMessagesAreByteExact) {
    const std::uint16_t values[6] = {1, 2, 0x0304, 0, 0, 0xFFFF};
    const std::uint8_t leds[8] = {0x81, 0, 0, 0, 0, 0, 0, 0x40};
    std::uint8_t nibbles[12];
    // Gives 0x0F, 0x1F and so on up to 0xBF, twelve different bytes, so a swapped or shifted
    // position would show.
    for (int i = 0; i < 12; ++i) nibbles[i] = static_cast<std::uint8_t>(0x10 * i + 0xF);
    const std::uint8_t stored[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    hidmsg::Message channel3{}, channel7{};
    ASSERT_TRUE(hidmsg::channel(3, 0x3F, channel3));
    ASSERT_TRUE(hidmsg::channel(7, 0, channel7));

    struct Case {
        const char* name;
        hidmsg::Message message;
        Bytes expected;
    };
    // Masks and words go low byte first: 0x800001 becomes 01 00 80 and 0x0304 becomes 04 03.
    // Channel n sets bit n of the mask and puts its value in byte 4 + n, so channel 3 gives 0x08
    // and byte 7. A stored write spends two payload bytes on address and count, which leaves room
    // for 10 of the 12 offered.
    const Case cases[] = {
        {"keep-alive settings", hidmsg::keepAliveSettings(0x1234, 5, 1),
         {0, 0, 0, 0, 0x34, 0x12, 5, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"restart", hidmsg::restart(), {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"run flag", hidmsg::runFlag(1), {8, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"values", hidmsg::values(0x000025, values),
         {24, 0x25, 0, 0, 1, 0, 2, 0, 4, 3, 0, 0, 0, 0, 0xFF, 0xFF}},
        {"LEDs", hidmsg::leds(leds), {28, 0, 0, 0, 0x81, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0}},
        {"digits", hidmsg::digits(0x800001, nibbles),
         {32, 0x01, 0x00, 0x80, 0x0F, 0x1F, 0x2F, 0x3F, 0x4F, 0x5F, 0x6F, 0x7F, 0x8F, 0x9F, 0xAF, 0xBF}},
        {"channel 3", channel3, {40, 0x08, 0, 0, 0, 0, 0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"channel 7", channel7, {40, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"write stored", hidmsg::writeStored(28, stored, 1), {48, 0, 0, 0, 28, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"write stored cut at 10", hidmsg::writeStored(0, stored, 12),
         {48, 0, 0, 0, 0, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"read stored", hidmsg::readStored(24, 8), {52, 0, 0, 0, 24, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(bytesOf(c.message), c.expected) << c.name;

    hidmsg::Message untouched{};
    // Channel n needs byte 4 + n and the last byte is 15, so 12 is the first number without a
    // place.
    EXPECT_FALSE(hidmsg::channel(12, 1, untouched));
    EXPECT_FALSE(hidmsg::channel(-1, 1, untouched));
}

TEST(FirstGenerationMessages, PanelMessagesAreReadFieldByField) {
    hidmsg::Message m{};
    m[0] = 13;  // switches, low bits ignored
    m[4] = 0x08;
    m[15] = 0x80;
    EXPECT_EQ(hidmsg::messageClass(m), hidmsg::kClassSwitches);
    EXPECT_EQ(hidmsg::switchState(m, 3), 1);
    EXPECT_EQ(hidmsg::switchState(m, 2), 0);
    // Switch 95 is byte 4 + 95 / 8 = 15, bit 7, the last bit of the message. Index 96 would read
    // past the end and must give 0.
    EXPECT_EQ(hidmsg::switchState(m, 95), 1);
    EXPECT_EQ(hidmsg::switchState(m, 96), 0);

    hidmsg::Message r{};
    r[0] = 16;
    r[5] = 0xFE;
    EXPECT_EQ(hidmsg::rotaryMovement(r, 1), -2);
    EXPECT_EQ(hidmsg::rotaryMovement(r, 12), 0);

    hidmsg::Message v{};
    v[0] = 24;
    v[8] = 0x18;
    v[9] = 0xFC;  // -1000
    EXPECT_EQ(hidmsg::messageClass(v), hidmsg::kClassValues);
    // Word 2 starts at byte 4 + 2 * 2 = 8. Its bytes make 0xFC18, or 64536, which is -1000 as a
    // signed 16-bit number.
    EXPECT_EQ(hidmsg::word(v, 2), -1000);

    hidmsg::Message k{};
    k[10] = 2;
    k[11] = 17;
    k[12] = 0x78;
    k[13] = 0x56;
    k[14] = 0x34;
    k[15] = 0x12;
    EXPECT_EQ(hidmsg::keepAliveRetry(k), 2);
    EXPECT_EQ(hidmsg::keepAliveCounter(k), 17);
    EXPECT_EQ(hidmsg::keepAliveNumber(k), 0x12345678u);

    hidmsg::Message reply{};
    // 55 is 52 with both low bits set; those bits do not count, as with 13 above. 48 is the stored
    // write, not a reply.
    reply[0] = 55;
    EXPECT_TRUE(hidmsg::isStoredReply(reply));
    reply[0] = 48;
    EXPECT_FALSE(hidmsg::isStoredReply(reply));
}

TEST(SecondGenerationMessages, SystemMessagesAreByteExact) {
    // The nines would show up if a write of one byte copied more than the 2.
    const std::uint8_t data[10] = {2, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    struct Case {
        const char* name;
        winusbmsg::Message message;
        Bytes expected;
    };
    // The low half of the first byte is the command and the high half often a small argument: LED
    // on is 0x11, digit code 15 is 0xF2. A value is sent as two 32-bit numbers, the value itself
    // and its predecessor minus it: 900 - 1000 = -100, hence 9C FF FF FF.
    const Case cases[] = {
        {"LED on", winusbmsg::led(5, 1), {0x11, 5}},
        {"all LEDs off", winusbmsg::led(255, 0), {0x01, 0xFF}},
        {"digit blank", winusbmsg::digit(7, 15), {0xF2, 7}},
        {"switch question", winusbmsg::askSwitch(3), {0x05, 3}},
        {"value", winusbmsg::value(2, 1000, 900), {0x16, 2, 0xE8, 0x03, 0, 0, 0x9C, 0xFF, 0xFF, 0xFF}},
        {"channel 7", winusbmsg::channel(7, 0), {0x77, 0}},
        {"channel 2", winusbmsg::channel(2, 1), {0x27, 1}},
        {"lighting from an odd level", winusbmsg::backlight(3), {0x18, 0}},
        {"lighting from an even level", winusbmsg::backlight(2), {0x08, 0}},
        {"pair", winusbmsg::pair(1, 1, 1), {0x19, 3}},
        {"restart", winusbmsg::restart(), {0x0A, 0}},
        {"stored read", winusbmsg::readStored(16, 8), {0x0E, 16, 8, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"stored read cut at 8", winusbmsg::readStored(0, 12), {0x0E, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"stored write", winusbmsg::writeStored(28, data, 1), {0x1E, 28, 1, 2, 0, 0, 0, 0, 0, 0, 0}},
        {"run flag", winusbmsg::runFlag(1), {0x1F, 0}},
        {"run flag off", winusbmsg::runFlag(0), {0x0F, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(bytesOf(c.message), c.expected) << c.name;
}

// The low half of the first byte decides. Stored-data replies count as 11 bytes and switch-state
// replies as 3, whatever length came in; the other commands shown keep the input length.
TEST(SecondGenerationMessages, PanelMessageLengthFollowsTheCommand) {
    struct Case {
        std::uint8_t first;
        int inputLength;
        int expected;
    };
    const Case cases[] = {
        {0x0E, 10, 11}, {0x0E, 3, 11},  // stored-data reply
        {0x15, 10, 3},  {0x05, 3, 3},   // switch-state reply
        {0x14, 10, 10}, {0x14, 3, 3},   // switch
        {0x13, 3, 3},   {0x20, 10, 10}, // rotary, keep-alive
    };
    for (const Case& c : cases)
        EXPECT_EQ(winusbmsg::panelMessageLength(c.first, c.inputLength), c.expected) << int(c.first);
}

}  // namespace
