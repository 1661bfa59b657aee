/*
 * Describes the ProSim737 cockpit as constant tables of inputs, outputs and rules, and handles in
 * code what a table row cannot express. Outputs come from offsets, from two data blocks filled by
 * the CDU reader, or from values worked out in derive. Inputs either change bits at offsets
 * directly or go through act, which sends a CDU key, an encoder step or a converted window value.
 * attach must run first: it registers the blocks, starts both readers and sets the profile pointer
 * that poll, act and derive use without a check. poll then moves what the readers gathered into
 * the blocks on each pass.
 */
#include "interface/aircraft/prosim/PROSIM737.h"

#include <cmath>
#include <cstring>

#include "interface/aircraft/BuiltInProfiles.h"
#include "interface/aircraft/CommonRows.h"
#include "interface/base/Log.h"
#include "platform/Window.h"

namespace {

// The profile's data blocks, in the order the constructor hands them over: the
// lines the reader's screens are published into and the annunciator bytes.
enum : std::uint8_t { kScreenBlock, kAnnunciatorBlock };

// One bit of a 2-byte offset.
constexpr OutputRow bitRow(std::uint32_t token, std::uint32_t offset, std::uint32_t mask) {
    // The mask has to fit the 2-byte size, so 0x8000 is the highest one possible. It travels as a
    // double, which holds such values exactly: 0x8000 becomes 32768.0.
    return {.sourceKind = kSourceFSUIPC, .token = token, .address = offset, .flags = kFlagBitTest, .size = 2,
            .parameter = static_cast<double>(mask)};
}
// A number of `size` bytes at an offset.
constexpr OutputRow numberRow(std::uint32_t token, std::uint32_t offset, std::uint8_t size, bool isSigned = false) {
    // The signed flag matters for values that go below zero: the bytes of -100 would read as 65436
    // without it. The cast is needed because the | yields at least an int, which braces do not
    // narrow silently to 16 bits.
    return {.sourceKind = kSourceFSUIPC, .token = token, .address = offset,
            .flags = static_cast<std::uint16_t>(isSigned ? kFlagInteger | kFlagSigned : kFlagInteger), .size = size};
}
// `which` is an index into the annunciator block and must stay below kCduAnnunciatorCount. The
// last argument of blockBytes is the number of bytes from that index to the end of the block,
// which is 1 for the last index.
constexpr OutputRow annunciatorRow(std::uint32_t token, CduAnnunciator which) {
    return {.sourceKind = kSourceLocal, .token = token, .local = blockBytes(kAnnunciatorBlock, which, kCduAnnunciatorCount - which),
            .flags = kFlagInteger, .size = 1};
}
// A row with no offset behind it; its value has to be supplied by the profile. MCP_NEGVS gets its
// value from derive, and OPMODE_VALUE from the constant rule in kRules.
constexpr OutputRow computedRow(std::uint32_t token) {
    return {.sourceKind = kSourceProfile, .token = token, .flags = kFlagInteger, .size = 4};
}

// The lamps of the main panel: 15, 16 and 12 bits of three offsets, lowest bit first.
#define KR_BITS_5700(X)                                                                                           \
    X(MIP_LGEARGREEN, 0) X(MIP_LGEARRED, 1) X(MIP_NGEARGREEN, 2) X(MIP_NGEARRED, 3) X(MIP_RGEARGREEN, 4)         \
    X(MIP_RGEARRED, 5) X(MIP_GPWSINOP, 6) X(MIP_LEFLPEXT, 7) X(MIP_LEFLPTRN, 8) X(MIP_CAPMSTCAUT, 9)              \
    X(MIP_FOMSTCAUT, 10) X(MIP_SPDBRKDNA, 11) X(MIP_SPDBRKARM, 12) X(MIP_SPDBRKEXT, 13) X(MIP_STABOTRIM, 14)
// This word is full: bit 15 is the last one that a 2-byte row can test, so a further lamp needs
// another offset.
#define KR_BITS_5702(X)                                                                                           \
    X(MIP_CAPAPAMBER, 0) X(MIP_FOAPAMBER, 1) X(MIP_CAPAPRED, 2) X(MIP_FOAPRED, 3) X(MIP_CAPATAMBER, 4)           \
    X(MIP_FOATAMBER, 5) X(MIP_CAPATRED, 6) X(MIP_FOATRED, 7) X(MIP_CAPFMC, 8) X(MIP_FOFMC, 9)                    \
    X(MIP_ANTSKDINOP, 10) X(MIP_AUTBRKDIS, 11) X(MIP_CAPBLWGS, 12) X(MIP_FOBLWGS, 13) X(MIP_CAPFIREWARN, 14)      \
    X(MIP_FOFIREWARN, 15)
// The second argument decides the bit, not the place in the list, so a lamp can be moved within
// the list but not renumbered.
#define KR_BITS_5704(X)                                                                                           \
    X(MIP_FO6PAIRCOND, 0) X(MIP_FO6PANTICE, 1) X(MIP_CAP6PAPU, 2) X(MIP_FO6PFUEL, 3) X(MIP_CAP6PELEC, 4)         \
    X(MIP_FO6PENG, 5) X(MIP_CAP6PFLTCONT, 6) X(MIP_CAP6PFUEL, 7) X(MIP_FO6PHYDR, 8) X(MIP_CAP6PIRS, 9)           \
    X(MIP_FO6POVHD, 10) X(MIP_CAP6POVHT, 11)
// The comma at the end belongs to the expansion, which lets the three lists stand one after
// another in kOwnOutputs with nothing between them. X(MIP_NGEARRED, 3) turns into
// bitRow(tok::MIP_NGEARRED, 0x5700, 8).
#define KR_BIT_5700(token, bit) bitRow(tok::token, 0x5700, 1u << (bit)),
#define KR_BIT_5702(token, bit) bitRow(tok::token, 0x5702, 1u << (bit)),
// The lists pass on just a token and a bit, so each offset needs a macro of its own to add the
// address.
#define KR_BIT_5704(token, bit) bitRow(tok::token, 0x5704, 1u << (bit)),

// Several rows share one word: 0x04F0 holds the Mach bit beside the button lamps, and 0x051C holds
// the bits that hide the vertical-speed and speed windows. derive recognises a row by its token
// and not by its index, so a new row does not shift its cases.
constexpr OutputRow kOwnOutputs[] = {
    KR_CDU_SCREEN_ROWS(kScreenBlock, CDU1),
    annunciatorRow(tok::CDU1_EXEC, kCduExec),
    annunciatorRow(tok::CDU1_MSG, kCduMessage),
    annunciatorRow(tok::CDU1_DSPY, kCduDisplay),
    annunciatorRow(tok::CDU1_FAIL, kCduFail),
    bitRow(tok::MIP_LIGHT, 0x0D0C, 0x20),
    bitRow(tok::MCP_MACH, 0x04F0, 0x8000),
    bitRow(tok::MCP_HIDEVS, 0x051C, 0x01),
    bitRow(tok::MCP_HIDEIAS, 0x051C, 0x02),
    computedRow(tok::MCP_NEGVS),
    computedRow(tok::OPMODE_VALUE),
    numberRow(tok::MCP_VRCRS, 0x0C5E, 2),
    numberRow(tok::MCP_VVSSEL, 0x540C, 2, true),
    numberRow(tok::MCP_VALTSEL, 0x540A, 2),
    numberRow(tok::MCP_VHDGSEL, 0x5408, 2),
    numberRow(tok::MCP_VIAS, 0x5406, 2),
    numberRow(tok::MCP_VLCRS, 0x0C4E, 2),
    bitRow(tok::MCP_CMDA, 0x04F0, 0x01),
    bitRow(tok::MCP_CMDB, 0x04F0, 0x02),
    bitRow(tok::MCP_VS, 0x04F0, 0x04),
    bitRow(tok::MCP_ALT, 0x04F0, 0x08),
    bitRow(tok::MCP_APP, 0x04F0, 0x10),
    bitRow(tok::MCP_VOR, 0x04F0, 0x20),
    bitRow(tok::MCP_LNAV, 0x04F0, 0x40),
    bitRow(tok::MCP_HDG, 0x04F0, 0x80),
    bitRow(tok::MCP_LVLCHG, 0x04F0, 0x100),
    bitRow(tok::MCP_SPEED, 0x04F0, 0x200),
    bitRow(tok::MCP_N1, 0x04F0, 0x400),
    bitRow(tok::MCP_AT, 0x04F0, 0x800),
    bitRow(tok::MCP_VNAV, 0x04F0, 0x4000),
    bitRow(tok::MCP_LFD, 0x5706, 0x01),
    bitRow(tok::MCP_RFD, 0x5706, 0x02),
    bitRow(tok::MCP_CWSA, 0x5706, 0x04),
    bitRow(tok::MCP_CWSB, 0x5706, 0x08),
    numberRow(tok::MIP_FLAPPOS, 0x0BE0, 4),
    numberRow(tok::MIP_PBRKPOS, 0x5708, 2),
    numberRow(tok::MIP_YDPOS, 0x036E, 1, true),
    KR_BITS_5700(KR_BIT_5700)
    KR_BITS_5702(KR_BIT_5702)
    KR_BITS_5704(KR_BIT_5704)
};

// Payload: the text ProSim737's service receives (a CDU key, an encoder name)
// or the offset a window value is written to.
constexpr InputRow keyRow(std::uint32_t token, const char* key) {
    // Only the pointer is kept, so the text must outlive the table, as a literal does. sendKey
    // measures it with strlen, so the newline at the end is sent too: "EXEC\n" goes out as 5
    // bytes.
    return {.actionKind = kActionProfile, .token = token, .position = 1, .profile = {.text = key}};
}
// The offset goes into `number`, where act looks for it when a value arrives. It must be the
// offset that the output row of the same token reads, as with MCP_VIAS at 0x5406, or the window
// would not show what was set.
constexpr InputRow windowRow(std::uint32_t token, std::uint32_t offset) {
    return {.actionKind = kActionProfile, .token = token, .position = 0, .profile = {.number = offset}};
}
// Each knob has a row for position 0 and one for position 1 with the same name, because the
// direction is carried by the sign of the count and not by the row.
constexpr InputRow encoderRow(std::uint32_t token, std::uint8_t position, const char* name) {
    return {.actionKind = kActionProfile, .token = token, .position = position, .profile = {.text = name}};
}
// One bit of a 4-byte offset that a switch toggles or that follows the switch.
constexpr InputRow bitAction(std::uint32_t token, std::uint32_t offset, std::uint32_t operation, std::uint32_t bit,
                             std::uint8_t position = 1) {
    // The operand is a bit number from 0 to 31, unlike the mask that bitRow takes: bit 17 is given
    // as 17, not as 0x20000.
    return {.actionKind = kActionFSUIPC, .token = token, .position = position,
            .offset = {.mode = kModeOperation, .size = 4, .address = offset, .operation = operation, .operand = bit}};
}
// The position lets one switch act on different bits in its two states: MCP_AT toggles bit 19 of
// 0x5410 at position 0 and bit 20 at position 1.
constexpr InputRow toggle(std::uint32_t token, std::uint32_t offset, std::uint32_t bit, std::uint8_t position = 1) {
    return bitAction(token, offset, kOpToggleBit, bit, position);
}
// One switch may drive several bits through several rows, as MIP_APRESET does with bits 0 and 1 of
// 0x5620.
constexpr InputRow follow(std::uint32_t token, std::uint32_t offset, std::uint32_t bit) {
    return bitAction(token, offset, kOpFollow, bit);
}

// One EFIS control panel's switches: 32 bits of `offset` and three of `more`;
// `baro*` and `mins*` are the bits that the two sides' panels have the other
// way round.
// clang-format off
#define KR_PROSIM_EFIS(P, offset, more, baroIn, baroHpa, minsRadio, minsBaro) \
    follow(tok::P##_ARPT, offset, 0), follow(tok::P##_BAROIN, offset, baroIn), \
    follow(tok::P##_BAROHPA, offset, baroHpa), follow(tok::P##_STD, offset, 3), follow(tok::P##_CTR, offset, 4), \
    follow(tok::P##_DATA, offset, 5), follow(tok::P##_FPV, offset, 6), \
    follow(tok::P##_MINSRADIO, offset, minsRadio), follow(tok::P##_MINSBARO, offset, minsBaro), \
    follow(tok::P##_RST, offset, 9), follow(tok::P##_APP, offset, 10), follow(tok::P##_VOR, offset, 11), \
    follow(tok::P##_MAP, offset, 12), follow(tok::P##_PLN, offset, 13), follow(tok::P##_MTRS, offset, 14), \
    follow(tok::P##_POS, offset, 15), follow(tok::P##_R5, offset, 16), follow(tok::P##_R10, offset, 17), \
    follow(tok::P##_R20, offset, 18), follow(tok::P##_R40, offset, 19), follow(tok::P##_R80, offset, 20), \
    follow(tok::P##_R160, offset, 21), follow(tok::P##_R320, offset, 22), follow(tok::P##_R640, offset, 23), \
    follow(tok::P##_OFF1, offset, 24), follow(tok::P##_VOR1, offset, 25), follow(tok::P##_ADF1, offset, 26), \
    follow(tok::P##_OFF2, offset, 27), follow(tok::P##_VOR2, offset, 28), follow(tok::P##_ADF2, offset, 29), \
    follow(tok::P##_STA, offset, 30), follow(tok::P##_TERR, offset, 31), \
    follow(tok::P##_TFC, more, 1), follow(tok::P##_WPT, more, 2), follow(tok::P##_WXR, more, 3)
// clang-format on

constexpr InputRow kOwnInputs[] = {
    // The captain's CDU keys, as the CDU service names them.
    keyRow(tok::CDU1_KEY_A, "A\n"), keyRow(tok::CDU1_KEY_B, "B\n"), keyRow(tok::CDU1_KEY_C, "C\n"),
    keyRow(tok::CDU1_KEY_D, "D\n"), keyRow(tok::CDU1_KEY_E, "E\n"), keyRow(tok::CDU1_KEY_F, "F\n"),
    keyRow(tok::CDU1_KEY_G, "G\n"), keyRow(tok::CDU1_KEY_H, "H\n"), keyRow(tok::CDU1_KEY_I, "I\n"),
    keyRow(tok::CDU1_KEY_J, "J\n"), keyRow(tok::CDU1_KEY_K, "K\n"), keyRow(tok::CDU1_KEY_L, "L\n"),
    keyRow(tok::CDU1_KEY_M, "M\n"), keyRow(tok::CDU1_KEY_N, "N\n"), keyRow(tok::CDU1_KEY_O, "O\n"),
    keyRow(tok::CDU1_KEY_P, "P\n"), keyRow(tok::CDU1_KEY_Q, "Q\n"), keyRow(tok::CDU1_KEY_R, "R\n"),
    keyRow(tok::CDU1_KEY_S, "S\n"), keyRow(tok::CDU1_KEY_T, "T\n"), keyRow(tok::CDU1_KEY_U, "U\n"),
    keyRow(tok::CDU1_KEY_V, "V\n"), keyRow(tok::CDU1_KEY_W, "W\n"), keyRow(tok::CDU1_KEY_X, "X\n"),
    keyRow(tok::CDU1_KEY_Y, "Y\n"), keyRow(tok::CDU1_KEY_Z, "Z\n"),
    keyRow(tok::CDU1_KEY_SP, " \n"), keyRow(tok::CDU1_KEY_DEL, "DEL\n"), keyRow(tok::CDU1_KEY_SLASH, "/\n"),
    keyRow(tok::CDU1_KEY_1, "1\n"), keyRow(tok::CDU1_KEY_2, "2\n"), keyRow(tok::CDU1_KEY_3, "3\n"),
    keyRow(tok::CDU1_KEY_4, "4\n"), keyRow(tok::CDU1_KEY_5, "5\n"), keyRow(tok::CDU1_KEY_6, "6\n"),
    keyRow(tok::CDU1_KEY_7, "7\n"), keyRow(tok::CDU1_KEY_8, "8\n"), keyRow(tok::CDU1_KEY_9, "9\n"),
    keyRow(tok::CDU1_KEY_POINT, ".\n"), keyRow(tok::CDU1_KEY_0, "0\n"), keyRow(tok::CDU1_KEY_MINUS, "-\n"),
    keyRow(tok::CDU1_KEY_INITREF, "INIT_REF\n"), keyRow(tok::CDU1_KEY_RTE, "RTE\n"),
    keyRow(tok::CDU1_KEY_CLB, "CLB\n"), keyRow(tok::CDU1_KEY_CRZ, "CRZ\n"), keyRow(tok::CDU1_KEY_DES, "DES\n"),
    keyRow(tok::CDU1_KEY_MENU, "MENU\n"), keyRow(tok::CDU1_KEY_LEGS, "LEGS\n"),
    keyRow(tok::CDU1_KEY_DEPARR, "DEP_ARR\n"), keyRow(tok::CDU1_KEY_HOLD, "HOLD\n"),
    keyRow(tok::CDU1_KEY_PROG, "PROG\n"), keyRow(tok::CDU1_KEY_N1LIMIT, "N1\n"), keyRow(tok::CDU1_KEY_FIX, "FIX\n"),
    keyRow(tok::CDU1_KEY_PREVP, "PREV\n"), keyRow(tok::CDU1_KEY_NEXTP, "NEXT\n"),
    keyRow(tok::CDU1_KEY_EXEC, "EXEC\n"),
    keyRow(tok::CDU1_KEY_RSK1, "LSKR1\n"), keyRow(tok::CDU1_KEY_RSK2, "LSKR2\n"),
    keyRow(tok::CDU1_KEY_RSK3, "LSKR3\n"), keyRow(tok::CDU1_KEY_RSK4, "LSKR4\n"),
    keyRow(tok::CDU1_KEY_RSK5, "LSKR5\n"), keyRow(tok::CDU1_KEY_RSK6, "LSKR6\n"),
    keyRow(tok::CDU1_KEY_LSK1, "LSKL1\n"), keyRow(tok::CDU1_KEY_LSK2, "LSKL2\n"),
    keyRow(tok::CDU1_KEY_LSK3, "LSKL3\n"), keyRow(tok::CDU1_KEY_LSK4, "LSKL4\n"),
    keyRow(tok::CDU1_KEY_LSK5, "LSKL5\n"), keyRow(tok::CDU1_KEY_LSK6, "LSKL6\n"),
    keyRow(tok::CDU1_KEY_CLR, "CLEAR\n"),
    // The MCP windows set from a value input.
    windowRow(tok::MCP_VLCRS, 0x0C4E), windowRow(tok::MCP_VRCRS, 0x0C5E), windowRow(tok::MCP_VIAS, 0x5406),
    windowRow(tok::MCP_VHDGSEL, 0x5408), windowRow(tok::MCP_VALTSEL, 0x540A), windowRow(tok::MCP_VVSSEL, 0x540C),
    // The EFIS knobs, as steps to the system service (both directions send the signed count).
    encoderRow(tok::EFIS1_BARO, 0, "EFIS1_BARO_ENC"), encoderRow(tok::EFIS1_BARO, 1, "EFIS1_BARO_ENC"),
    encoderRow(tok::EFIS2_BARO, 0, "EFIS2_BARO_ENC"), encoderRow(tok::EFIS2_BARO, 1, "EFIS2_BARO_ENC"),
    encoderRow(tok::EFIS1_MINS, 0, "EFIS1_MINS_ENC"), encoderRow(tok::EFIS1_MINS, 1, "EFIS1_MINS_ENC"),
    encoderRow(tok::EFIS2_MINS, 0, "EFIS2_MINS_ENC"), encoderRow(tok::EFIS2_MINS, 1, "EFIS2_MINS_ENC"),
    // MCP buttons: each press toggles ProSim737's bit.
    toggle(tok::MCP_RFD, 0x5410, 17, 0), toggle(tok::MCP_RFD, 0x5410, 18), toggle(tok::MCP_AT, 0x5410, 19, 0),
    toggle(tok::MCP_AT, 0x5410, 20), toggle(tok::MCP_N1, 0x5410, 21), toggle(tok::MCP_SPEED, 0x5410, 22),
    toggle(tok::MCP_CO, 0x5410, 23), toggle(tok::MCP_LVLCHG, 0x5410, 24), toggle(tok::MCP_HDG, 0x5410, 25),
    toggle(tok::MCP_VNAV, 0x5410, 26), toggle(tok::MCP_LNAV, 0x5410, 27), toggle(tok::MCP_VOR, 0x5410, 28),
    toggle(tok::MCP_APP, 0x5410, 29), toggle(tok::MCP_ALT, 0x5410, 30), toggle(tok::MCP_VS, 0x5410, 31),
    toggle(tok::MCP_CWSA, 0x5410, 12),
    toggle(tok::MCP_CMDA, 0x5414, 0), toggle(tok::MCP_CMDB, 0x5414, 4), toggle(tok::MCP_LFD, 0x5414, 5, 0),
    toggle(tok::MCP_LFD, 0x5414, 6), toggle(tok::MCP_APDISC, 0x5414, 8), toggle(tok::MCP_APDISC, 0x5414, 9, 0),
    toggle(tok::MCP_CWSB, 0x5414, 10),
    toggle(tok::MCP_TOGA, 0x5604, 4),
    // The EFIS control panels: every bit follows its switch.
    KR_PROSIM_EFIS(EFIS1, 0x5600, 0x5604, 2, 1, 8, 7),
    KR_PROSIM_EFIS(EFIS2, 0x5608, 0x560A, 1, 2, 7, 8),
    // The main instrument panel's switches.
    follow(tok::MIP_APRESET, 0x5620, 0), follow(tok::MIP_APRESET, 0x5620, 1), follow(tok::MIP_ATRESET, 0x5620, 2),
    follow(tok::MIP_ATRESET, 0x5620, 3), follow(tok::MIP_CAPFMC, 0x5620, 4), follow(tok::MIP_CAPFMC, 0x5620, 5),
    follow(tok::MIP_ASATEST1, 0x5620, 6), follow(tok::MIP_ASATEST2, 0x5620, 7), follow(tok::MIP_ASATEST1, 0x5620, 8),
    follow(tok::MIP_ASATEST2, 0x5620, 9), follow(tok::MIP_AUTOBRKOFF, 0x5620, 10),
    follow(tok::MIP_AUTOBRKRTO, 0x5620, 11), follow(tok::MIP_AUTOBRK1, 0x5620, 12),
    follow(tok::MIP_AUTOBRK2, 0x5620, 13), follow(tok::MIP_AUTOBRK3, 0x5620, 14),
    follow(tok::MIP_AUTOBRKMAX, 0x5620, 30), follow(tok::MIP_CAPFIREWARN, 0x5620, 15),
    follow(tok::MIP_FOFIREWARN, 0x5620, 16), follow(tok::MIP_GEAROFF, 0x5620, 17),
    follow(tok::MIP_GEARDOWN, 0x5620, 18), follow(tok::MIP_GEARUP, 0x5620, 19), follow(tok::MIP_BLWGS, 0x5620, 20),
    follow(tok::MIP_LIGHTSBRT, 0x5620, 21), follow(tok::MIP_LIGHTSDIM, 0x5620, 22),
    follow(tok::MIP_LIGHTSTEST, 0x5620, 23), follow(tok::MIP_CAPMSTCAUT, 0x5620, 24),
    follow(tok::MIP_FOMSTCAUT, 0x5620, 25), follow(tok::MIP_MFDENG, 0x5620, 26), follow(tok::MIP_MFDSYS, 0x5620, 27),
    follow(tok::MIP_CAPWARNTEST, 0x5620, 28), follow(tok::MIP_FOWARNTEST, 0x5620, 29),
    follow(tok::MIP_CAPLDUNORM, 0x5624, 0), follow(tok::MIP_CAPLDUND, 0x5624, 1),
    follow(tok::MIP_CAPLDUENG, 0x5624, 2), follow(tok::MIP_FOLDUNORM, 0x5624, 3),
    follow(tok::MIP_FOLDUND, 0x5624, 4), follow(tok::MIP_FOLDUENG, 0x5624, 5),
    follow(tok::MIP_CAPMDUNORM, 0x5624, 6), follow(tok::MIP_CAPMDUOUT, 0x5624, 7),
    follow(tok::MIP_CAPMDUENG, 0x5624, 8), follow(tok::MIP_CAPMDUPFD, 0x5624, 9),
    follow(tok::MIP_CAPMDUMFD, 0x5624, 10), follow(tok::MIP_FOMDUNORM, 0x5624, 11),
    follow(tok::MIP_FOMDUOUT, 0x5624, 12), follow(tok::MIP_FOMDUENG, 0x5624, 13),
    follow(tok::MIP_FOMDUPFD, 0x5624, 14), follow(tok::MIP_FOMDUMFD, 0x5624, 15),
    follow(tok::MIP_N1AUTO, 0x5624, 16), follow(tok::MIP_N1SET1, 0x5624, 17), follow(tok::MIP_N1SET2, 0x5624, 18),
    follow(tok::MIP_N1BOTH, 0x5624, 19), follow(tok::MIP_SPDREFAUTO, 0x5624, 23),
    follow(tok::MIP_SPDREFV1, 0x5624, 24), follow(tok::MIP_SPDREFVR, 0x5624, 25),
    follow(tok::MIP_SPDREFWT, 0x5624, 26), follow(tok::MIP_SPDREFVREF, 0x5624, 27),
    follow(tok::MIP_SPDREFBUG, 0x5624, 28), follow(tok::MIP_SPDREFSET, 0x5624, 29),
    follow(tok::MIP_FUELFRATE, 0x5628, 1), follow(tok::MIP_FUELFUSED, 0x5628, 2),
    follow(tok::MIP_FUELFRESET, 0x5628, 3),
};

// ProSim737 keeps headings in 182nds of a degree and the altitude in hundreds of
// feet; with the speed window hidden the speed shows 0.
constexpr OutputRule kRules[] = {
    {.on = tok::OPMODE_VALUE, .kind = RuleKind::Constant, .a = 1},
    {.on = tok::MCP_VHDGSEL, .kind = RuleKind::Scale, .a = 1, .b = 182},
    {.on = tok::MCP_HDGSEL, .kind = RuleKind::Scale, .a = 1, .b = 182},
    {.on = tok::MCP_ALTSEL, .kind = RuleKind::Scale, .a = 100, .b = 1},
    {.on = tok::MCP_HIDEIAS, .kind = RuleKind::Constant, .to = tok::MCP_IAS, .a = 0,
     .when = RuleWhen::ValueIs, .whenValue = 1},
};

// The set's name is the key that kInputTable and kOutputTable use, so a change here has to be made
// in both of them too.
constexpr RowSet kSets[] = {{.name = "prosim737", .inputs = kOwnInputs, .outputs = kOwnOutputs, .rules = kRules}};
constexpr const char* kInputTable[] = {"common", "prosim737"};
// The order differs from that of the inputs, with the profile's own set first, so one array cannot
// serve for both.
constexpr const char* kOutputTable[] = {"prosim737", "common"};
constexpr SimulatorLayout kLayouts[] = {{.inputSets = kInputTable, .outputSets = kOutputTable}};

// Must agree with the divisor of the heading rules in kRules, since windowValue multiplies by it
// and the rule divides again. A heading of 360 gives 65520, which still fits the 2 bytes that act
// writes.
constexpr std::int32_t kHeadingUnits = 182;  // ProSim737's heading units per degree

}  // namespace

// Nothing is started here; the readers wait for attach. The calibration is copied, so the default
// temporary may go away after the call. Members are destroyed in reverse order of declaration, so
// both readers are gone before the blocks.
PROSIM737::PROSIM737(platform::Ipv4Endpoint systemService, platform::Ipv4Endpoint cduService,
                     const ProsimServoCalibration& servos)
    : calibration_(servos), system_(systemService), cdu_(cduService) {}

// The blocks must be added in the order of the enum at the top, screen lines first and
// annunciators second, because the output rows refer to them by that index.
void PROSIM737::attach(Aircraft& profile) {
    profile_ = &profile;
    profile.blocks.add(lines_);
    profile.blocks.add(annunciators_);
    system_.start();
    cdu_.start();
    profile.keyWindow = platform::findWindow(nullptr, PROSIM737CDU::kDemoWindowTitle);
}

// The readers stop with their members: each shuts its socket down first, so a
// receive that waits for data does not hold the destruction.
PROSIM737::~PROSIM737() = default;

// The CDU part comes before the early return, so screens are published even when the system
// service has sent nothing. At most one chunk of its text is taken per call.
int PROSIM737::poll(int) {
    profile_->cduLinkReady = cdu_.connected() ? 1 : 0;
    cdu_.publish(lines_, annunciators_, profile_->parameters, 0);
    std::string text;
    if (!system_.takeChunk(text)) return 0;
    // No output row of this table names a ProSim737 value, so the values read
    // here change nothing yet; the walk keeps the hand-off moving.
    walkSystemText(text, [](std::string_view, float) {});
    // Reports that a chunk was taken from the system service; a pass that published only CDU data
    // returns 0.
    return 1;
}

// Converts from what a person sets in a window to the units ProSim737 keeps, the opposite way to
// derive and the scaling rules. It uses no object state, so it can be called without a driver.
std::int32_t PROSIM737::windowValue(std::uint32_t token, std::int32_t value) {
    switch (token) {
    // A heading of 90 is written as 16380, and the rule for this token divides that by 182 to get
    // 90 again.
    case tok::MCP_VHDGSEL: return value * kHeadingUnits;
    // Integer division drops what is below a hundred feet: 12345 is written as 123.
    case tok::MCP_VALTSEL: return value / 100;
    // A number below 100 is taken as Mach and moved up by 100, so 78 is written as 178; derive
    // takes the 100 off again in Mach mode. Speeds from 100 up pass unchanged.
    case tok::MCP_VIAS: return value < 100 ? value + 100 : value;
    default: return value;
    }
}

// The element type selects the route, and the row supplies the payload that this route needs. The
// row must not be null for a rotary, value or switch element, since it is read without a check.
std::optional<int> PROSIM737::act(int elementType, const InputRow* row, int value) {
    DataSource* simulatorData = profile_->simulatorData;
    switch (elementType) {
    // The value is the signed number of steps and is handed on as it is. A row without a text
    // sends nothing.
    case kElementRotary:
        // A step lost while the service is away is not kept for later.
        if (row->profile.text) system_.sendEncoder(row->profile.text, value);
        break;
    case kElementValue: {
        // Without a data source there is nowhere to write, so the value is dropped and not kept
        // for later.
        if (!simulatorData) break;
        const std::int32_t v = windowValue(row->token, value);
        // FSUIPC offsets hold the low byte first, whatever the order in memory here. A heading of
        // 90 becomes 16380, or 0x3FFC, and is sent as FC 3F; a vertical speed of -1000 is sent as
        // 18 FC, which the signed output row reads back as -1000.
        const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
        simulatorData->QueueFSUIPCWrite(row->profile.number, bytes, 2);
        // The exchange has to follow the queued write for the new value to be part of it.
        simulatorData->ExchangeFSUIPC();
        break;
    }
    // The link can still end between the connected() test and the send. sendKey then returns 0,
    // which is not looked at here, so the key is lost in that case too.
    case kElementSwitch:
        // A key pressed while the CDU service is away is dropped.
        if (row->profile.text && cdu_.connected()) cdu_.sendKey(row->profile.text);
        break;
    default: break;
    }
    // Each path ends here, so 1 also comes back for a dropped key, a missing data source or an
    // element type with no case above. It does not tell the caller that something was sent.
    return 1;
}

// Turns the value of an output row into the one to show, and returns it. Where one value affects
// another row, that row is updated through publishTo, so the speed and vertical-speed cases depend
// on each other's stored values.
double PROSIM737::derive(int row, double v) {
    Aircraft& p = *profile_;
    // The vertical-speed sign shows while the window does and the speed is negative.
    auto negativeVs = [&p] {
        // Works from the stored values and not from v, because it serves rows whose own v is not a
        // vertical speed. Only the sign is tested, so a scale of 100 in the stored value makes no
        // difference.
        return p.valueOf(tok::MCP_VVSSEL) < 0 && Aircraft::integerPart(p.valueOf(tok::MCP_HIDEVS)) != 1 ? 1.0 : 0.0;
    };
    switch (p.outputTable[row].token) {
    // The sign is decided from the fresh v here and not from the stored vertical speed. The
    // division is done in double, so 50 gives 0.5 and -1000 gives -10.
    case tok::MCP_VVSSEL:
        p.publishTo(tok::MCP_NEGVS, v < 0 && Aircraft::integerPart(p.valueOf(tok::MCP_HIDEVS)) != 1 ? 1 : 0);
        return v / 100;
    // The order of the tests matters: a hidden window leaves v alone before either Mach or the
    // lower limit of 100 is applied.
    case tok::MCP_VIAS:
        // The window shows Mach as ProSim737 keeps it, 100 above its number.
        if (Aircraft::integerPart(p.valueOf(tok::MCP_HIDEIAS)) != 0) return v;
        // 178 is shown as 78. This has to come before the limit below, which would otherwise let
        // 178 through as a speed.
        if (Aircraft::integerPart(p.valueOf(tok::MCP_MACH)) != 0) return v - 100;
        // Outside Mach mode the window does not go below 100: 0 is shown as 100, while 250 stays
        // 250.
        return v < 100 ? 100 : v;
    // A change of mode alters how the same speed number must be shown, so the speed row is
    // published again from here and does not wait for a new speed.
    case tok::MCP_MACH: {
        const std::int32_t w = Aircraft::integerPart(p.valueOf(tok::MCP_VIAS));
        // With w at 178, Mach on publishes 78 and Mach off publishes 178. With w at 60 and Mach
        // off, the limit gives 100.
        p.publishTo(tok::MCP_VIAS, v == 1 ? w - 100 : (w < 100 ? 100 : w));
        return v;
    }
    case tok::MCP_VSSEL:
        // This value is shown as 0 and leaves before the sign is published, so MCP_NEGVS keeps
        // what it had.
        if (v == -1) return 0;
        p.publishTo(tok::MCP_NEGVS, v < 0 ? 1 : 0);
        return v;
    // The row has no offset, so v is ignored and the sign is worked out from the other two rows.
    // The result is both published under this row's index and returned.
    case tok::MCP_NEGVS: {
        const double r = negativeVs();
        p.publish(row, r);
        return r;
    }
    // Hiding or showing the window changes the sign even when the vertical speed stays the same,
    // so it is worked out again here. The row's own value is passed on unchanged.
    case tok::MCP_HIDEVS:
        p.publishTo(tok::MCP_NEGVS, negativeVs());
        return v;
    // The three gauge rows do not show their number but a servo position computed from it and the
    // board's calibration. That calibration is set only in the constructor, so new servo ends need
    // a new driver.
    case tok::MIP_FLAPPOS: return flapServoPosition(calibration_, v);
    case tok::MIP_PBRKPOS: return brakeServoPosition(calibration_, v);
    // The row is read as one signed byte, so deflections to either side reach the calibration with
    // their sign.
    case tok::MIP_YDPOS: return yawDamperServoPosition(calibration_, v);
    // Lamps, courses and the heading and altitude windows need nothing here; the heading is scaled
    // by kRules instead.
    default: return v;
    }
}

// Ties the layout to the row sets it names. A const object at namespace scope is local to its file
// by default, so an extern declaration must come before this line for others to reach it.
const ProfileData kPROSIM737Profile{.name = "PROSIM737", .layouts = kLayouts, .sets = kSets};
