// FSConnect's reply texts and the event request's text.
#include <gtest/gtest.h>

#include <cstring>

#include "interface/simlink/FSConnectClient.h"

namespace {

TEST(FSConnectReply, VersionExpressionAndVariableDecodeFieldByField) {
    FscVersionReply v;
    // The fields have fixed widths and no separators: five characters "1.5.0", eight hex digits
    // 00000105, eight more 00000900, and the rest is text.
    decodeFscVersion("1.5.00000010500000900FSConnect 8", v);
    EXPECT_STREQ(v.version, "1.5.0");
    EXPECT_EQ(v.first, 0x105u);
    EXPECT_EQ(v.second, 0x900u);
    EXPECT_STREQ(v.text, "FSConnect 8");

    // 2.5 is 0x4004000000000000: in memory order 00 00 00 00 00 00 04 40.
    FscExpressionReply e;
    // Widths 8, 16 and 8, then text. The "B" of "B737" is itself a hex digit, so only the fixed
    // width ends the number before it.
    decodeFscExpression("0000000100000000000004400000002AB737", e);
    EXPECT_EQ(e.status, 1u);
    EXPECT_EQ(e.value, 2.5);
    EXPECT_EQ(e.number, 0x2Au);
    EXPECT_STREQ(e.text, "B737");

    FscVariableReply r;
    // 0x6B is 107; 100.0 is 0x4059000000000000, again in memory order.
    decodeFscVariable("0000006B0000000000005940", r);
    EXPECT_EQ(r.number, 107u);
    EXPECT_EQ(r.value, 100.0);
}

TEST(FSConnectReply, ShortOrDamagedTextsReadAsZeroAndEmpty) {
    FscVersionReply v;
    decodeFscVersion("1.5", v);
    EXPECT_STREQ(v.version, "1.5");
    EXPECT_EQ(v.first, 0u);
    EXPECT_STREQ(v.text, "");
    FscExpressionReply e;
    decodeFscExpression("0000000", e);
    EXPECT_EQ(e.status, 0u);  // seven digits: read as far as they go
    EXPECT_EQ(e.value, 0.0);
    EXPECT_STREQ(e.text, "");
    decodeFscExpression("00000000ZZ", e);
    EXPECT_EQ(e.value, 0.0);
    FscVariableReply r;
    // A null text is accepted and reads as zero.
    decodeFscVariable(nullptr, r);
    EXPECT_EQ(r.number, 0u);
}

TEST(FSConnectReply, DoublesAndEventsAreWrittenAsTheyAreRead) {
    // Sixteen hex digits and the terminator.
    char text[17];
    encodeFscDouble(2.5, text);
    EXPECT_STREQ(text, "0000000000000440");
    // Unlike doubles, integers are written highest digit first: 65794 is 0x00010102. A parameter
    // of -1 becomes its two's complement, FFFFFFFF.
    encodeFscEvent(65794, 0, text);
    EXPECT_STREQ(text, "0001010200000000");
    encodeFscEvent(65879, -1, text);
    EXPECT_STREQ(text, "00010157FFFFFFFF");

    // The eight digits put in front are the variable's number, which the decoder expects before
    // the value.
    for (double value : {0.0, -1.25, 1e300, 118.3}) {
        char hex[17], reply[64];
        encodeFscDouble(value, hex);
        std::snprintf(reply, sizeof reply, "00000001%s", hex);
        FscVariableReply r;
        decodeFscVariable(reply, r);
        EXPECT_EQ(r.value, value);
    }
}

}  // namespace
