// Decoding of output rows: the raw value from each source kind, and the flags in
// their order, alone and combined.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "FakeDataSource.h"
#include "interface/tokens/OutputDecoding.h"

namespace {

// One row's flags, size and parameter, the raw value given to it and the number it must decode to.
struct FlagCase {
    const char* what;
    std::uint16_t flags;
    std::uint8_t size;
    double parameter;
    // The 32 bits as fetched, before the size or the sign is applied. The decoder cuts them: 0x1FF
    // at size 1 decodes to 255.
    std::uint32_t raw;
    double expected;
};

// A float travels through the raw value as its bit pattern, so the cases need the bits and not the
// converted number.
std::uint32_t floatBits(float f) { return std::bit_cast<std::uint32_t>(f); }

TEST(DecodeRaw, FlagsAloneAndCombined) {
    // Each flag that applies overwrites the result so far: parameter, then integer, then float or
    // bit test, then equality, and not comes last. With flags 0x09, parameter 12 and raw 4 the bit
    // test gives 1, but equality follows and gives 0. An integer of an unsupported size writes
    // nothing, so 0x82 at size 3 keeps the parameter 7. Flag 0x10 reads an unsigned integer and
    // drops the later flags, yet a parameter taken before it survives.
    const FlagCase cases[] = {
        {"no flag decodes to 0", 0x00, 4, 5, 1234, 0},
        {"0x04 alone decodes to 0", 0x04, 1, 0, 0xFF, 0},
        {"0x100 alone decodes to 0", 0x100, 4, 9, 9, 0},
        {"integer 1 byte unsigned", 0x02, 1, 0, 0x1FF, 255},
        {"integer 1 byte signed", 0x06, 1, 0, 0xFF, -1},
        {"integer 2 bytes unsigned", 0x02, 2, 0, 0x18000, 32768},
        {"integer 2 bytes signed", 0x06, 2, 0, 0x8000, -32768},
        {"integer 4 bytes of -1 is unsigned", 0x02, 4, 0, 0xFFFFFFFF, 4294967295.0},
        {"integer 4 bytes ignores signed", 0x06, 4, 0, 0xFFFFFFFF, 4294967295.0},
        {"integer of size 3 leaves 0", 0x02, 3, 0, 77, 0},
        {"integer of size 0 leaves 0", 0x02, 0, 0, 77, 0},
        {"integer of size 8 leaves 0", 0x02, 8, 0, 77, 0},
        {"integer of size 3 keeps the parameter", 0x82, 3, 7, 77, 7},
        {"integer overrides the parameter", 0x82, 1, 9, 3, 3},
        {"parameter", 0x80, 4, 2.5, 77, 2.5},
        {"float", 0x40, 4, 0, floatBits(1.5f), 1.5},
        {"float after integer wins", 0x42, 2, 0, floatBits(-3.25f), -3.25},
        {"bit test, parameter 4, raw 6", 0x01, 4, 4, 6, 1},
        {"bit test, parameter 4, raw 3", 0x01, 4, 4, 3, 0},
        {"bit test then not, raw 6", 0x21, 4, 4, 6, 0},
        {"bit test then not, raw 3", 0x21, 4, 4, 3, 1},
        {"bit test after integer wins", 0x03, 2, 0x100, 0x100, 1},
        {"bit test takes the parameter's integer part", 0x01, 4, 2.9, 2, 1},
        {"equality", 0x08, 4, 5, 5, 1},
        {"inequality", 0x08, 4, 5, 6, 0},
        {"equality reads raw unsigned", 0x08, 4, 4294967295.0, 0xFFFFFFFF, 1},
        {"equality never matches -1", 0x08, 4, -1, 0xFFFFFFFF, 0},
        {"equality after bit test wins", 0x09, 4, 12, 4, 0},
        {"not of equality", 0x28, 4, 5, 5, 0},
        {"not of integer 0", 0x22, 1, 0, 0x100, 1},
        {"not of integer 3", 0x22, 1, 0, 3, 0},
        {"not alone is not of 0", 0x20, 4, 0, 3, 1},
        {"not of parameter 0", 0xA0, 4, 0, 3, 1},
        {"0x10 alone is integer", 0x10, 2, 0, 0xFFFF, 65535},
        {"0x10 drops signed", 0x14, 2, 0, 0xFFFF, 65535},
        {"0x10 drops bit test", 0x11, 4, 1, 2, 2},
        {"0x10 drops float", 0x50, 4, 0, 0x3FC00000, 1069547520.0},
        {"0x10 drops not", 0x30, 1, 0, 0, 0},
        {"0x10 keeps the parameter read before it", 0x90, 3, 9, 3, 9},
        {"0x10 with 4 bytes of -1", 0x10, 4, 0, 0xFFFFFFFF, 4294967295.0},
    };
    for (const FlagCase& c : cases) {
        const OutputRow row{.flags = c.flags, .size = c.size, .parameter = c.parameter};
        EXPECT_EQ(DecodeRaw(row, c.raw), c.expected) << c.what;
    }
}

// Not asks whether the decoded value is 0. NaN is not equal to 0, so the answer is 0, the same as
// for any other non-zero value.
TEST(DecodeRaw, NaNFloatNegatesToZero) {
    const OutputRow row{.flags = kFlagNot | kFlagFloat, .size = 4};
    EXPECT_EQ(DecodeRaw(row, floatBits(std::numeric_limits<float>::quiet_NaN())), 0);
}

// The conversion goes through a 64-bit integer and keeps its low 32 bits. That lets both -1 and
// 3000000000 through; a direct cast of a negative double to an unsigned type is undefined in C++.
// NaN has no integer and gives 0.
TEST(TruncateToRaw, KeepsSignedAndUnsigned32BitValues) {
    EXPECT_EQ(truncateToRaw(41.9), 41u);
    EXPECT_EQ(truncateToRaw(-41.9), static_cast<std::uint32_t>(-41));
    EXPECT_EQ(truncateToRaw(-1), 0xFFFFFFFFu);
    EXPECT_EQ(truncateToRaw(3000000000.0), 3000000000u);
    EXPECT_EQ(truncateToRaw(std::nan("")), 0u);
    EXPECT_EQ(truncateToRaw(1e300), 0xFFFFFFFFu);   // saturates at the 64-bit maximum
    EXPECT_EQ(truncateToRaw(-1e300), 0u);           // the 64-bit minimum's low half
    // The signed version stops at the 32-bit limits and does not keep the low bits.
    EXPECT_EQ(truncateToInt32(1e10), INT32_MAX);
    EXPECT_EQ(truncateToInt32(-1e10), INT32_MIN);
    EXPECT_EQ(truncateToInt32(-7.9), -7);
    EXPECT_EQ(truncateToInt32(std::nan("")), 0);
}

// For this kind the raw value comes from the current value passed in, so the source is never
// asked, as the last line checks.
TEST(FetchRaw, ProfileValueIsTheCurrentValueTruncated) {
    FakeDataSource source;
    const OutputRow row{.sourceKind = kSourceProfile, .flags = kFlagInteger, .size = 4};
    EXPECT_EQ(FetchRaw(row, 0, 41.9, source), 41u);
    EXPECT_EQ(FetchRaw(row, 0, -1, source), 0xFFFFFFFFu);
    // A current value of -1 becomes 0xFFFFFFFF, and a 4-byte integer is decoded as unsigned.
    EXPECT_EQ(DecodeOutput(row, 0, -1, source), 4294967295.0);
    const OutputRow vs{.sourceKind = kSourceProfile, .flags = kFlagInteger | kFlagSigned, .size = 2};
    // The low 16 bits of -1500 are 0xFA24, and with the signed flag at size 2 they decode back to
    // -1500.
    EXPECT_EQ(DecodeOutput(vs, 0, -1500, source), -1500);
    EXPECT_TRUE(source.calls.empty());
}

// The source delivers a double, and the flags decide how it is packed into 32 bits: as float bits
// with the float flag, otherwise truncated. Decoding with the same flags then undoes the packing.
TEST(FetchRaw, SimulatorVariableConvertsByFlags) {
    FakeDataSource source;
    source.variables[107] = 271.8;
    source.variables[120] = -1500.6;
    const OutputRow integer{.sourceKind = kSourceSimVariable, .address = 107, .flags = kFlagInteger, .size = 4};
    EXPECT_EQ(DecodeOutput(integer, 0, 0, source), 271);
    const OutputRow asFloat{.sourceKind = kSourceSimVariable, .address = 120, .flags = kFlagFloat, .size = 4};
    EXPECT_EQ(FetchRaw(asFloat, 0, 0, source), floatBits(-1500.6f));
    // The value has been through a float, so it is compared with the float's value; the double
    // -1500.6 would not be equal.
    EXPECT_EQ(DecodeOutput(asFloat, 0, 0, source), static_cast<double>(-1500.6f));
    const OutputRow asSigned{.sourceKind = kSourceSimVariable, .address = 120, .flags = kFlagInteger | kFlagSigned, .size = 2};
    EXPECT_EQ(FetchRaw(asSigned, 0, 0, source), static_cast<std::uint32_t>(-1500));
    EXPECT_EQ(DecodeOutput(asSigned, 0, 0, source), -1500);
    // A variable that the source does not have counts as raw 0 and not as an error, so the not
    // flag turns it into 1.
    const OutputRow missing{.sourceKind = kSourceSimVariable, .address = 999, .flags = kFlagInteger | kFlagNot, .size = 4};
    EXPECT_EQ(FetchRaw(missing, 0, 0, source), 0u);
    EXPECT_EQ(DecodeOutput(missing, 0, 0, source), 1);  // decodes from 0
}

TEST(FetchRaw, FSUIPCRowsTakeTheirGroupedBytes) {
    FakeDataSource source;
    // Grouped bytes are keyed by the row's index, the second argument of FetchRaw, and not by its
    // address. They are read low byte first: 34 12 AB CD gives 0xCDAB1234, and the first two alone
    // give 0x1234.
    source.grouped[5] = {0x34, 0x12, 0xAB, 0xCD};
    const OutputRow four{.sourceKind = kSourceFSUIPC, .address = 0x0D0C, .flags = kFlagInteger, .size = 4};
    EXPECT_EQ(FetchRaw(four, 5, 0, source), 0xCDAB1234u);
    const OutputRow two{.sourceKind = kSourceFSUIPC, .address = 0x0D0C, .flags = kFlagInteger, .size = 2};
    EXPECT_EQ(FetchRaw(two, 5, 0, source), 0x1234u);
    // A size byte of 200 is cut to 4 before the source is asked, as the third recorded call shows.
    const OutputRow huge{.sourceKind = kSourceFSUIPC, .address = 0x0D0C, .flags = kFlagInteger, .size = 200};
    EXPECT_EQ(FetchRaw(huge, 5, 0, source), 0xCDAB1234u);
    EXPECT_EQ(FetchRaw(four, 6, 0, source), 0u);  // offset not grouped
    EXPECT_EQ(source.calls, (std::vector<std::string>{"grouped 5 4", "grouped 5 2", "grouped 5 4", "grouped 6 4"}));
}

// The source is asked for the row's size, so 2 bytes of 0x11223344 give 0x3344, while a size of
// 255 is cut to 4. The address 0x63C00014 is 1673527316 in decimal.
TEST(FetchRaw, SimulatorMemoryReadsAtMostFourBytes) {
    FakeDataSource source;
    source.memory[{5, 0x63C00014}] = 0x11223344;
    const OutputRow row{.sourceKind = kSourceSimMemory, .address = 0x63C00014, .flags = kFlagInteger, .size = 2};
    EXPECT_EQ(FetchRaw(row, 0, 0, source), 0x3344u);
    const OutputRow huge{.sourceKind = kSourceSimMemory, .address = 0x63C00014, .flags = kFlagInteger, .size = 255};
    EXPECT_EQ(FetchRaw(huge, 0, 0, source), 0x11223344u);
    EXPECT_EQ(source.calls, (std::vector<std::string>{"read 5 1673527316 2", "read 5 1673527316 4"}));
}

// Laid out as fields, low byte first: four bytes of -1 at offset 0, 0x8001 at offset 4, and 0x7F
// followed by 0 at offset 6.
std::uint8_t g_block[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x80, 0x7F, 0x00};
char g_line[16] = "LINE00:TITLE";
std::uint8_t g_short[2] = {0x34, 0x12};

// A source whose data blocks are the three above, numbered 0, 1, 2.
struct BlockSource : FakeDataSource {
    // A block's number comes from the order of these calls, and the rows below name blocks by that
    // number.
    BlockSource() {
        blocks.add(g_block);
        blocks.add(g_line);
        blocks.add(g_short);
    }
};

// The bytes read are the smallest of three: the row's size, the length the row names and what is
// left of the block from the offset. Bytes that are not read stay 0 in the raw value.
TEST(FetchRaw, ProfileDataIsReadWithinWhatTheRowNames) {
    BlockSource source;
    const OutputRow minusOne{.sourceKind = kSourceLocalBytes, .local = blockBytes(0, 0, 8), .flags = kFlagInteger, .size = 4};
    EXPECT_EQ(DecodeOutput(minusOne, 0, 0, source), 4294967295.0);
    // The row names 4 bytes but its size is 2, so the field is 0x8001, which is -32767 when
    // signed.
    const OutputRow signedField{.sourceKind = kSourceLocalBytes, .local = blockBytes(0, 4, 4), .flags = kFlagInteger | kFlagSigned, .size = 2};
    EXPECT_EQ(DecodeOutput(signedField, 0, 0, source), static_cast<std::int16_t>(0x8001));
    const OutputRow byte{.sourceKind = kSourceLocal, .local = blockBytes(0, 6, 2), .flags = kFlagInteger, .size = 1};
    EXPECT_EQ(DecodeOutput(byte, 0, 0, source), 0x7F);
    // Four bytes asked from a 2-byte block: only its 2 bytes are read.
    const OutputRow beyond{.sourceKind = kSourceLocalBytes, .local = blockBytes(2, 0, 4), .flags = kFlagInteger, .size = 4};
    EXPECT_EQ(FetchRaw(beyond, 0, 0, source), 0x1234u);
    // A row that names 2 bytes reads 2, though the block goes on.
    const OutputRow named{.sourceKind = kSourceLocalBytes, .local = blockBytes(0, 4, 2), .flags = kFlagInteger, .size = 4};
    EXPECT_EQ(FetchRaw(named, 0, 0, source), 0x8001u);
    // The last field of a block: 2 bytes left.
    const OutputRow tail{.sourceKind = kSourceLocalBytes, .local = blockBytes(0, 6, 4), .flags = kFlagInteger, .size = 4};
    EXPECT_EQ(FetchRaw(tail, 0, 0, source), 0x007Fu);
    // Past the block's end, or a block that is not there: nothing.
    for (const BlockBytes where : {blockBytes(0, 8, 4), blockBytes(0, 9, 4), blockBytes(3, 0, 4)}) {
        // Offset 8 is the first past the 8-byte block, 9 lies beyond it, and block 3 was not
        // added.
        const OutputRow none{.sourceKind = kSourceLocalBytes, .local = where, .flags = kFlagInteger, .size = 4};
        EXPECT_EQ(FetchRaw(none, 0, 0, source), 0u) << int(where.block) << " " << where.offset;
    }
    // Without the profile's blocks (a source that has none) every such row reads 0.
    FakeDataSource bare;
    EXPECT_EQ(FetchRaw(minusOne, 0, 0, bare), 0u);
    // Blocks are read directly and not through the source's recorded reads, so the log stays
    // empty.
    EXPECT_TRUE(source.calls.empty());
}

TEST(FetchRaw, Kind8WithParameterFlagReadsNothing) {
    BlockSource source;
    // With this flag the raw value is the parameter truncated, 77 from 77.9, and no block is
    // needed.
    const OutputRow row{.sourceKind = kSourceLocal, .flags = kFlagInteger | kFlagParameterRaw, .size = 4, .parameter = 77.9};
    EXPECT_EQ(FetchRaw(row, 0, 0, source), 77u);
    EXPECT_EQ(DecodeOutput(row, 0, 0, source), 77);
    // 0x100 means nothing to kind 9: it reads its block.
    const OutputRow nine{.sourceKind = kSourceLocalBytes, .local = blockBytes(2, 0, 2), .flags = kFlagInteger | kFlagParameterRaw, .size = 2,
                         .parameter = 77.9};
    EXPECT_EQ(FetchRaw(nine, 0, 0, source), 0x1234u);
}

// The mark is the profile's copy of the row's parameter, given in its place.
TEST(FetchRaw, TextRowDecodesToItsMark) {
    BlockSource source;
    // The row's own parameter is left at 0, so a decoded 1 can only have come from the parameter
    // given in the call.
    const OutputRow line{.sourceKind = kSourceLocal, .token = tok::CDU1_TITLE, .local = blockBytes(1, 0, 16),
                         .flags = kFlagParameter, .size = 4};
    EXPECT_EQ(DecodeOutput(line, 0, 0, source), 0);
    EXPECT_EQ(DecodeOutput(line, 1.0, 0, 0, source), 1);
    EXPECT_EQ(DecodeOutput(line, 0.0, 0, 0, source), 0);
    // The given parameter stands for the row's in every flag that reads it.
    const OutputRow bits{.sourceKind = kSourceLocal, .flags = kFlagBitTest | kFlagParameterRaw, .size = 4, .parameter = 1};
    EXPECT_EQ(DecodeOutput(bits, 6.0, 0, 0, source), 1);  // raw 6 AND 6
    EXPECT_EQ(DecodeOutput(bits, 0.0, 0, 0, source), 0);  // raw 0
}

TEST(FetchRaw, KindsWithoutSourceGiveZero) {
    FakeDataSource source;
    // The seeded cell, the current value 9 and the row's address are there to be ignored; a kind
    // that read one of them would give something other than 0. Not then turns the 0 into 1.
    source.memory[{2, 7}] = 5;
    for (std::uint8_t kind : {2, 4, 6, 7, 10, 255}) {
        const OutputRow row{.sourceKind = kind, .address = 7, .local = blockBytes(0, 0, 8), .flags = kFlagInteger | kFlagNot, .size = 4};
        EXPECT_EQ(FetchRaw(row, 0, 9, source), 0u) << int(kind);
        EXPECT_EQ(DecodeOutput(row, 0, 9, source), 1) << int(kind);
    }
    EXPECT_TRUE(source.calls.empty());
}

// Whatever a table says (kind, size byte, flags), decoding stays within the row's
// object and hands the source at most 4 bytes to fill. The sanitizer build checks
// the first half; the fake records the second.
TEST(DecodeOutput, AnyKindSizeAndFlagsStayWithinBounds) {
    // The block has 1 byte while the row below names 4, so a read that trusted the row would leave
    // the array.
    static std::uint8_t one[1] = {0x80};
    FakeDataSource source;
    source.blocks.add(one);
    source.grouped[0] = {1, 2, 3, 4};
    for (int kind = 0; kind < 256; ++kind)
        for (int size = 0; size < 256; size += 3)
            for (std::uint16_t flags : {0x0000, 0x0002, 0x0006, 0x0041, 0x0108, 0x01FF, 0xFFFF}) {
                const OutputRow row{.sourceKind = static_cast<std::uint8_t>(kind), .address = 9,
                                    .local = blockBytes(0, 0, 4), .flags = flags,
                                    .size = static_cast<std::uint8_t>(size), .parameter = 1};
                // The decoded number is dropped, since this test is about which bytes are touched
                // and not about the value.
                DecodeOutput(row, 0, 1, source);
            }
    // Without a recorded call the loop below would pass without checking anything.
    ASSERT_FALSE(source.calls.empty());
    // The recorded reads end in their byte count, as in "grouped 5 4", so the last word is the one
    // to compare.
    for (const std::string& call : source.calls) EXPECT_LE(std::stoul(call.substr(call.rfind(' ') + 1)), 4u) << call;
}

}  // namespace
