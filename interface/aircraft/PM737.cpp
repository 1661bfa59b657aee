/*
 * Links the panel to a 737 program that is driven through FSUIPC offsets. Controls go out by two
 * routes: a kActionFSUIPC row fully describes its own bit toggle, number write or step, while a
 * kActionProfile row only names an offset and leaves the conversion and the write to
 * profileAction. Lights come back through the output rows, where deriveValue takes the base
 * class's result and replaces it for the backlight alone. The constructor must have set the tables
 * before deriveValue can look up a row, and profileAction needs the link in simulatorData to send
 * anything.
 */
#include "interface/aircraft/PM737.h"

#include <iterator>

namespace {

// The program takes the selected altitude in hundreds of feet.
constexpr std::uint32_t kAltitudeOffset = 0x540A;

// The selected values are profile actions naming their offset; buttons toggle
// request bits in 0x5410 and 0x5414; the EFIS controls write their control
// number or step their value.
constexpr InputRow kInputs[] = {
    {.actionKind = kActionProfile, .token = tok::MCP_VLCRS, .position = 0, .profile = {.number = 0x0C4E}},
    {.actionKind = kActionProfile, .token = tok::MCP_VRCRS, .position = 0, .profile = {.number = 0x0C5E}},
    {.actionKind = kActionProfile, .token = tok::MCP_VIAS, .position = 0, .profile = {.number = 0x5406}},
    {.actionKind = kActionProfile, .token = tok::MCP_VHDGSEL, .position = 0, .profile = {.number = 0x5408}},
    {.actionKind = kActionProfile, .token = tok::MCP_VALTSEL, .position = 0, .profile = {.number = 0x540A}},
    {.actionKind = kActionProfile, .token = tok::MCP_VVSSEL, .position = 0, .profile = {.number = 0x540C}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_RFD, .position = 0, .offset = {.mode = kModeOperation, .size = 4, .address = 0x5410, .operation = kOpToggleBit, .operand = 17}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_RFD, .position = 1, .offset = {.mode = kModeOperation, .size = 4, .address = 0x5410, .operation = kOpToggleBit, .operand = 18}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_AT, .position = 0, .offset = {.mode = kModeOperation, .size = 4, .address = 0x5410, .operation = kOpToggleBit, .operand = 19}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_AT, .position = 1, .offset = {.mode = kModeOperation, .size = 4, .address = 0x5410, .operation = kOpToggleBit, .operand = 20}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_N1, .position = 1, .offset = {.mode = kModeOperation, .size = 4, .address = 0x5410, .operation = kOpToggleBit, .operand = 21}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_SPEED, .position = 1, .offset = {.mode = kModeOperation, .size = 4, .address = 0x5410, .operation = kOpToggleBit, .operand = 22}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_CO, .position = 1, .offset = {.mode = kModeOperation, .size = 4, .address = 0x5410, .operation = kOpToggleBit, .operand = 23}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_LVLCHG, .position = 1, .offset = {.mode = kModeOperation, .size = 4, .address = 0x5410, .operation = kOpToggleBit, .operand = 24}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_HDG, .position = 1, .offset = {.mode = kModeOperation, .size = 4, .address = 0x5410, .operation = kOpToggleBit, .operand = 25}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_VNAV, .position = 1, .offset = {.mode = kModeOperation, .size = 4, .address = 0x5410, .operation = kOpToggleBit, .operand = 26}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_LNAV, .position = 1, .offset = {.mode = kModeOperation, .size = 4, .address = 0x5410, .operation = kOpToggleBit, .operand = 27}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_VOR, .position = 1, .offset = {.mode = kModeOperation, .size = 4, .address = 0x5410, .operation = kOpToggleBit, .operand = 28}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_APP, .position = 1, .offset = {.mode = kModeOperation, .size = 4, .address = 0x5410, .operation = kOpToggleBit, .operand = 29}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_ALT, .position = 1, .offset = {.mode = kModeOperation, .size = 4, .address = 0x5410, .operation = kOpToggleBit, .operand = 30}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_VS, .position = 1, .offset = {.mode = kModeOperation, .size = 4, .address = 0x5410, .operation = kOpToggleBit, .operand = 31}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_CMDA, .position = 1, .offset = {.mode = kModeOperation, .size = 4, .address = 0x5414, .operation = kOpToggleBit, .operand = 0}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_CMDB, .position = 1, .offset = {.mode = kModeOperation, .size = 4, .address = 0x5414, .operation = kOpToggleBit, .operand = 4}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_LFD, .position = 0, .offset = {.mode = kModeOperation, .size = 4, .address = 0x5414, .operation = kOpToggleBit, .operand = 5}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_LFD, .position = 1, .offset = {.mode = kModeOperation, .size = 4, .address = 0x5414, .operation = kOpToggleBit, .operand = 6}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_APDISC, .position = 1, .offset = {.mode = kModeOperation, .size = 4, .address = 0x5414, .operation = kOpToggleBit, .operand = 8}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_APDISC, .position = 0, .offset = {.mode = kModeOperation, .size = 4, .address = 0x5414, .operation = kOpToggleBit, .operand = 9}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_CWSA, .position = 1, .offset = {.mode = kModeOperation, .size = 4, .address = 0x5410, .operation = kOpToggleBit, .operand = 12}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_CWSB, .position = 1, .offset = {.mode = kModeOperation, .size = 4, .address = 0x5414, .operation = kOpToggleBit, .operand = 10}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS1_APP, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 66}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS1_VOR, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 67}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS1_MAP, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 68}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS1_PLN, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 69}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS1_CTR, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 46}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS1_R5, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 400}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS1_R10, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 401}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS1_R20, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 402}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS1_R40, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 403}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS1_R80, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 404}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS1_R160, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 405}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS1_R320, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 406}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS1_R640, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 407}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS1_TFC, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 408}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS1_WXR, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 301}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS1_STA, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 302}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS1_WPT, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 303}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS1_ARPT, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 304}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS1_DATA, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 305}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS1_POS, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 306}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS1_TERR, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 307}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS1_FPV, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 44}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS1_MTRS, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 45}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS1_BARO, .position = 0, .offset = {.mode = kModeOperation, .size = 4, .address = 0x5418, .operation = kOpSetBit, .operand = 18}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS1_BARO, .position = 1, .offset = {.mode = kModeOperation, .size = 4, .address = 0x5418, .operation = kOpSetBit, .operand = 19}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS1_BAROIN, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 62}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS1_BAROHPA, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 63}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS1_STD, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 49}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS1_MINS, .position = 0, .offset = {.mode = kModeOperation, .size = 4, .address = 0x5418, .operation = kOpSetBit, .operand = 0}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS1_MINS, .position = 1, .offset = {.mode = kModeOperation, .size = 4, .address = 0x5418, .operation = kOpSetBit, .operand = 1}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS1_MINSRADIO, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 64}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS1_MINSBARO, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 65}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS1_RST, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 48}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS1_VOR1, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 50}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS1_ADF1, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 51}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS1_OFF1, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 52}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS1_VOR2, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 53}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS1_ADF2, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 54}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS1_OFF2, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 55}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS2_APP, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F4, .operation = kOpWrite, .operand = 105}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS2_VOR, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F4, .operation = kOpWrite, .operand = 103}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS2_MAP, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F4, .operation = kOpWrite, .operand = 101}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS2_PLN, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F4, .operation = kOpWrite, .operand = 104}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS2_CTR, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F4, .operation = kOpWrite, .operand = 106}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS2_R5, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F4, .operation = kOpWrite, .operand = 140}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS2_R10, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F4, .operation = kOpWrite, .operand = 141}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS2_R20, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F4, .operation = kOpWrite, .operand = 142}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS2_R40, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F4, .operation = kOpWrite, .operand = 143}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS2_R80, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F4, .operation = kOpWrite, .operand = 144}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS2_R160, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F4, .operation = kOpWrite, .operand = 145}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS2_R320, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F4, .operation = kOpWrite, .operand = 146}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS2_R640, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F4, .operation = kOpWrite, .operand = 147}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS2_TFC, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F4, .operation = kOpWrite, .operand = 154}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS2_WXR, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F4, .operation = kOpWrite, .operand = 172}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS2_STA, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F4, .operation = kOpWrite, .operand = 190}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS2_WPT, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F4, .operation = kOpWrite, .operand = 193}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS2_ARPT, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F4, .operation = kOpWrite, .operand = 194}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS2_DATA, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F4, .operation = kOpWrite, .operand = 195}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS2_POS, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F4, .operation = kOpWrite, .operand = 196}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS2_TERR, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F4, .operation = kOpWrite, .operand = 182}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS2_FPV, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F4, .operation = kOpWrite, .operand = 114}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS2_MTRS, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F4, .operation = kOpWrite, .operand = 126}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS2_BARO, .position = 0, .offset = {.mode = kModeStepping, .size = 2, .readAddress = 0x552E, .writeAddress = 0x552E, .valueType = kStepSigned, .step = 1, .minimum = 0, .maximum = 20000, .wrap = 1}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS2_BARO, .position = 1, .offset = {.mode = kModeStepping, .size = 2, .readAddress = 0x552E, .writeAddress = 0x552E, .valueType = kStepSigned, .step = 1, .minimum = 0, .maximum = 20000, .wrap = 1}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS2_BAROIN, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 162}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS2_BAROHPA, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 163}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS2_STD, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 149}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS2_MINS, .position = 0, .offset = {.mode = kModeStepping, .size = 2, .readAddress = 0x5532, .writeAddress = 0x5532, .valueType = kStepSigned, .step = 1, .minimum = 0, .maximum = 20000, .wrap = 1}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS2_MINS, .position = 1, .offset = {.mode = kModeStepping, .size = 2, .readAddress = 0x5532, .writeAddress = 0x5532, .valueType = kStepSigned, .step = 1, .minimum = 0, .maximum = 20000, .wrap = 1}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS2_MINSRADIO, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 164}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS2_MINSBARO, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 165}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS2_RST, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F2, .operation = kOpWrite, .operand = 148}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS2_VOR1, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F4, .operation = kOpWrite, .operand = 175}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS2_ADF1, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F4, .operation = kOpWrite, .operand = 174}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS2_OFF1, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F4, .operation = kOpWrite, .operand = 173}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS2_VOR2, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F4, .operation = kOpWrite, .operand = 178}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS2_ADF2, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F4, .operation = kOpWrite, .operand = 177}},
    {.actionKind = kActionFSUIPC, .token = tok::EFIS2_OFF2, .position = 1, .offset = {.mode = kModeOperation, .size = 2, .address = 0x04F4, .operation = kOpWrite, .operand = 176}},
};

// The program's lights: the autopilot's in 0x04F0, the flight directors' and
// CWS lamps in 0x5706.
constexpr OutputRow kOutputs[] = {
    {.sourceKind = kSourceFSUIPC, .token = tok::MIP_LIGHT, .address = 0x0D0C, .flags = 0x01, .size = 2, .parameter = 32},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_CMDA, .address = 0x04F0, .flags = 0x01, .size = 2, .parameter = 1},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_CMDB, .address = 0x04F0, .flags = 0x01, .size = 2, .parameter = 2},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_VS, .address = 0x04F0, .flags = 0x01, .size = 2, .parameter = 4},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_ALT, .address = 0x04F0, .flags = 0x01, .size = 2, .parameter = 8},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_APP, .address = 0x04F0, .flags = 0x01, .size = 2, .parameter = 16},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_VOR, .address = 0x04F0, .flags = 0x01, .size = 2, .parameter = 32},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_LNAV, .address = 0x04F0, .flags = 0x01, .size = 2, .parameter = 64},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_HDG, .address = 0x04F0, .flags = 0x01, .size = 2, .parameter = 128},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_LVLCHG, .address = 0x04F0, .flags = 0x01, .size = 2, .parameter = 256},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_SPEED, .address = 0x04F0, .flags = 0x01, .size = 2, .parameter = 512},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_N1, .address = 0x04F0, .flags = 0x01, .size = 2, .parameter = 1024},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_AT, .address = 0x04F0, .flags = 0x01, .size = 2, .parameter = 2048},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_VNAV, .address = 0x04F0, .flags = 0x01, .size = 2, .parameter = 16384},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_LFD, .address = 0x5706, .flags = 0x01, .size = 2, .parameter = 1},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_RFD, .address = 0x5706, .flags = 0x01, .size = 2, .parameter = 2},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_CWSA, .address = 0x5706, .flags = 0x01, .size = 2, .parameter = 4},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_CWSB, .address = 0x5706, .flags = 0x01, .size = 2, .parameter = 8},
};

// Guards the table lengths against an accidental edit. The 107 inputs are 6 selected values, 23
// button and switch requests and 39 rows for each of the two EFIS panels; the 18 outputs are the
// backlight, 13 lamps from 0x04F0 and 4 from 0x5706. A row added to one EFIS panel but not to the
// other shows up here as 108. Two opposite edits cancel out, so the check does not prove that the
// contents are right.
static_assert(std::size(kInputs) == 107 && std::size(kOutputs) == 18);

}  // namespace

// Sets only the two tables and their lengths. No module name, data location or key window is
// needed, because the rows above act through FSUIPC offsets or through profileAction, and none of
// them touches a gauge's memory or sends a keystroke. The tables are complete in themselves and
// are not joined to any shared rows, so row 0 is the first row written above.
PM737::PM737() {
    // Output rows carry a mask in parameter, while input rows carry a bit number in operand, so
    // the two must not be copied into each other. The MCP_VNAV lamp has parameter 16384, which is
    // bit 14 of 0x04F0, whereas its button has operand 26, meaning bit 26 of 0x5410. The lamp
    // words are read as 2 bytes, which leaves room for masks up to 32768. The pointer refers to a
    // static array that the object does not own.
    outputTable = kOutputs;
    // This count is also the limit that deriveValue tests before it reads a row, so it must match
    // the table set above. With 18 rows, the last valid index is 17, the MCP_CWSB lamp.
    outputCount = static_cast<int>(std::size(kOutputs));
    // The two EFIS panels are not mirror images, so a row for one cannot be made by renaming a row
    // of the other. EFIS1_BARO sets bit 18 or 19 in 0x5418, while EFIS2_BARO steps the value at
    // 0x552E itself, from 0 to 20000 with wrap set. The second panel's numbers mostly go to
    // 0x04F4, as with 105 for EFIS2_APP, but its barometer, minimums and reset numbers go to
    // 0x04F2, as with 149 for EFIS2_STD.
    inputTable = kInputs;
    // Positions matter when rows are added. A push button such as MCP_N1 has a row for position 1
    // only, so its position 0 has no entry, while a two-position switch has a separate request bit
    // for each side: MCP_RFD uses bit 17 for position 0 and bit 18 for position 1. MCP_APDISC runs
    // the other way, with bit 9 for position 0 and bit 8 for position 1. Bits from 16 up are the
    // reason for the 4-byte size, as a 2-byte access ends at bit 15.
    inputCount = static_cast<int>(std::size(kInputs));
}

// Sends a newly selected value to the program as a 16-bit word at the offset named by the row. It
// serves the six kActionProfile rows: both courses, speed, heading, altitude and vertical speed.
// The value goes out as given, except that altitude is first scaled to hundreds. The result is 0
// only when a value arrives with no row or no simulator link; otherwise it is 1, also for element
// types that are passed over. Only the low 16 bits are sent, so a value outside that range would
// arrive changed: 70000 would become 4464.
int PM737::profileAction(int elementType, const InputRow* row, int value) {
    // The profile rows here all stand for selected values, so any other element type has nothing
    // to send and gets 1 without a write. This test comes before the pointer test, so a call with
    // another element type and a null row gives 1 and not 0; swapping the two lines would change
    // that answer.
    if (elementType != kElementValue) return 1;
    // Both pointers are used below, the row for its offset and simulatorData for the two calls, so
    // neither may be null past this point. This is the only path that gives 0, and it leaves
    // before anything is queued, so nothing is left half done.
    if (!row || !simulatorData) return 0;
    // The row's number is the FSUIPC offset itself, for example 0x5406 for MCP_VIAS, and not an
    // index or an action code. Another 2-byte value in the panel's own unit therefore needs only a
    // new row, with no new case in this method. The offset is used as it stands, so a mistyped
    // number in the table writes to whatever lies at that place.
    const std::uint32_t offset = row->profile.number;
    // A selected altitude of 35000 becomes 350. In plain feet it would not fit a signed 16-bit
    // word, which ends at 32767. The division drops the remainder, so 12050 is sent as 120, the
    // same as 12000. Altitude is recognised by its offset and not by its token, and the
    // MCP_VALTSEL row spells out 0x540A separately, so that row and kAltitudeOffset must be
    // changed together or the value goes out unscaled.
    if (offset == kAltitudeOffset) value /= 100;
    // Splits the value with the low byte first, the order of a word on the x86 machines FSUIPC
    // runs on. Altitude 350 is 0x015E and gives 0x5E, 0x01; heading 270 is 0x010E and gives 0x0E,
    // 0x01. Negative vertical speeds keep their two's complement form: -1500 is 0xFA24 in 16 bits
    // and gives 0x24, 0xFA. Each cast keeps just the lowest 8 bits, so whatever lies above bit 15
    // is dropped.
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    // The length must stay at 2, matching the array and the spacing of the values. Speed, heading,
    // altitude and vertical speed sit side by side at 0x5406, 0x5408, 0x540A and 0x540C, so a
    // 4-byte write of the heading at 0x5408 would also overwrite the altitude at 0x540A.
    simulatorData->QueueFSUIPCWrite(offset, bytes, 2);
    // FSUIPC works in batches: requests are collected first and carried out by an exchange, so the
    // write above has to come before this call. Exchanging at once sends each turn of a knob as it
    // happens and does not leave it waiting for a later exchange. The byte array is local and
    // lives until the method returns, so it is still there during this call; moving the exchange
    // elsewhere would end that guarantee.
    simulatorData->ExchangeFSUIPC();
    // The same 1 as for a passed-over element type, so a caller cannot tell from the result
    // whether a value was written. Here it means that the write was queued and the exchange was
    // called.
    return 1;
}

// Gives the value to show for one output row. The base class does the general work for the row,
// and this override changes a single case, the backlight. Every other row, and every index outside
// the table, gets the base class's answer as it is, so a new lamp needs only a table row and no
// code here.
double PM737::deriveValue(int row) {
    // Called with the index exactly as received, before the range test below, so the base class
    // also decides the result for an index that is out of range. For the backlight row its result
    // is worked out and then not used; the call is still made, so anything the base class does
    // along the way happens for all rows alike.
    const double v = Aircraft::deriveValue(row);
    // Protects the table access that follows. The valid indexes are 0 to 17, so -1 and 18 both
    // leave here with the base class's value. The test has to stay ahead of the token comparison,
    // which would otherwise read outside the array.
    if (row < 0 || row >= outputCount) return v;
    // The panels' backlight is on whatever the program's light bit says.
    if (outputTable[row].token == tok::MIP_LIGHT) return 1;
    // The ordinary lamps end here, for example row 1, MCP_CMDA, with the value the base class
    // derived from bit 0 of 0x04F0. The backlight is found by its token and not by its place as
    // row 0, so reordering the output table does not disturb this split.
    return v;
}
