#pragma once
// The rows of an aircraft profile's output and input tables.
//
// Rows are written as constant data with designated initialisers, in named row
// sets that a profile's data lists (interface/aircraft/ProfileData.h); a
// profile's tables are joined from its sets once, when the profile is made, and
// never change after that:
//
//     constexpr OutputRow kOutputs[] = {
//         {.sourceKind = kSourceSimVariable, .token = tok::MCP_HDGSEL, .address = 107,
//          .flags = kFlagInteger, .size = 4},
//         {.sourceKind = kSourceLocal, .token = tok::CDU1_TITLE, .local = blockBytes(kScreenBlock, 0, 128),
//          .flags = kFlagParameter, .size = 4},
//     };
//     constexpr InputRow kInputs[] = {
//         {.actionKind = kActionSimEvent, .token = tok::MCP_HDGSEL, .position = 1,
//          .event = {.controlNumber = 65879}},
//     };
//
// What the maps bind to a row lives beside the profile (devices/MapBinding.h),
// and a text row's line-changed mark is the profile's copy of the row's
// `parameter` (Aircraft::parameters). Nothing here is ever copied onto or off
// bytes: rows are read field by field.
#include <cstddef>
#include <cstdint>

#include "interface/tokens/KRTokens.h"

// Where an output row's raw value comes from.
inline constexpr std::uint8_t kSourceProfile = 0;      // computed by the profile (publishValue)
inline constexpr std::uint8_t kSourceSimVariable = 1;  // simulator variable number `address`
inline constexpr std::uint8_t kSourceFSUIPC = 3;       // `size` bytes at FSUIPC offset `address`
inline constexpr std::uint8_t kSourceSimMemory = 5;    // `size` bytes of simulator memory, address code
inline constexpr std::uint8_t kSourceLocal = 8;        // `size` bytes at `local` (or the parameter, 0x100)
inline constexpr std::uint8_t kSourceLocalBytes = 9;   // `size` bytes at `local`
inline constexpr std::uint8_t kSourceDataref = 10;     // X-Plane dataref `dataref`, as the link received it
inline constexpr std::uint8_t kSourceLocalVariable = 11;  // simulator local variable `localVariable`, as received
inline constexpr std::uint8_t kSourceInputEvent = 12;     // the aircraft's input event `inputEvent`, as received
// Kinds 2, 4, 6 and 7 have no source: their raw value is 0.

// An X-Plane dataref by its path, and the element of an array dataref (-1: the
// dataref is no array). X-Plane sends and takes every value as a float. An
// output row also names how often X-Plane sends it, in answers per second (0:
// the link's rate).
struct DatarefName {
    const char* path = nullptr;
    std::int16_t index = -1;
    std::uint8_t rate = 0;
};

// Decode flags of an output row, applied in the order 0x80, 0x10, 0x02, 0x40,
// 0x01, 0x08, 0x20 (OutputDecoding.h).
inline constexpr std::uint16_t kFlagBitTest = 0x01;      // 1 when raw AND parameter is not 0
inline constexpr std::uint16_t kFlagInteger = 0x02;      // integer of `size` bytes
inline constexpr std::uint16_t kFlagSigned = 0x04;       // with 0x02: 1 and 2 bytes are signed
inline constexpr std::uint16_t kFlagEquals = 0x08;       // 1 when raw (unsigned) equals parameter
inline constexpr std::uint16_t kFlagIntegerOnly = 0x10;  // the flags become 0x02 alone
inline constexpr std::uint16_t kFlagNot = 0x20;          // logical not of the result so far
inline constexpr std::uint16_t kFlagFloat = 0x40;        // the raw 4 bytes are a 32-bit float
inline constexpr std::uint16_t kFlagParameter = 0x80;    // the result is `parameter`
inline constexpr std::uint16_t kFlagParameterRaw = 0x100;// source kind 8: raw = parameter, no read

// Where an output row of source kind 8 or 9 reads (or, for a text row, the line
// it sends): `length` bytes from `offset` of the profile's data block number
// `block` (DataBlocks.h). A row names no address: the blocks belong to the
// profile or its driver and are handed to the engine with it, so a row can
// neither outlive nor read past what it names.
struct BlockBytes {
    std::uint8_t block = 0;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

constexpr BlockBytes blockBytes(std::uint8_t block, std::uint32_t offset, std::uint32_t length) {
    return {.block = block, .offset = offset, .length = length};
}

// One row of an output table: where a token's value comes from and how the raw
// data is decoded.
struct OutputRow {
    std::uint8_t sourceKind = kSourceProfile;
    std::uint32_t token = 0;    // matched against device element ids
    std::uint32_t address = 0;  // variable number (1), FSUIPC offset (3), address code (5)
    BlockBytes local{};         // the profile's data for kinds 8 and 9; a text row's line
    std::uint16_t flags = 0;
    std::uint8_t size = 0;      // raw bytes: 1, 2 or 4 (anything above 4 reads 4)
    // Mask, comparison value or constant, as the flags say. For a text row, the
    // line-changed mark's starting value (the profile keeps the mark itself).
    double parameter = 0;
    DatarefName dataref{};  // kind 10
    // Kind 11: a local variable's name as the simulator knows it after "L:"
    // (the 64-bit SimConnect simulators read it as a 64-bit float).
    const char* localVariable = nullptr;
    // Kind 12: an input event's name as the aircraft lists it, after "B:".
    const char* inputEvent = nullptr;
};

// What an input row does.
inline constexpr std::uint8_t kActionSimEvent = 2;   // simulator control (`event`)
inline constexpr std::uint8_t kActionFSUIPC = 3;     // FSUIPC offset operation (`offset`)
inline constexpr std::uint8_t kActionKeystroke = 4;  // keystroke (`keystroke`)
inline constexpr std::uint8_t kActionSimMemory = 5;  // simulator memory operation (`offset`)
inline constexpr std::uint8_t kActionProfile = 8;    // handed to the profile (`profile`)
inline constexpr std::uint8_t kActionModule = 11;    // module channel variable (`variableName`)
inline constexpr std::uint8_t kActionCommand = 12;   // X-Plane command `command`, run once
inline constexpr std::uint8_t kActionDataref = 13;   // X-Plane dataref `dataref` written (`write`)
inline constexpr std::uint8_t kActionLocalVariable = 14;  // local variable `localVariable` written (`write`)
inline constexpr std::uint8_t kActionInputEvent = 15;     // the aircraft's input event `inputEvent` set (`write`)
// Kinds 6, 7, 9, 10 and any other do nothing.

// Payload of kinds 13, 14 and 15: a switch writes `on` or `off` as its position says; a
// value element or an axis writes its value times `scale`.
struct DatarefWrite {
    float off = 0;
    float on = 1;
    float scale = 1;
};

// Payload of kind 2. An add-on's numbered event (kFirstAddOnEvent and up) is
// mapped by its number; with `parameterCount` above 0 the event carries
// `parameters` instead of `eventParameter`, up to five of them.
inline constexpr std::uint32_t kFirstAddOnEvent = 69632;
inline constexpr int kMaxEventParameters = 5;
struct EventAction {
    std::uint32_t controlNumber = 0;  // 65536 plus the control's index, or an add-on's number
    std::int32_t eventParameter = 0;
    std::uint8_t parameterCount = 0;
    std::uint32_t parameters[kMaxEventParameters] = {};
};

// `OffsetAction::mode`: 2 selects the operation layout, anything else stepping.
inline constexpr std::uint32_t kModeStepping = 1;
inline constexpr std::uint32_t kModeOperation = 2;

// `OffsetAction::operation`.
inline constexpr std::uint32_t kOpSetBit = 0;
inline constexpr std::uint32_t kOpClearBit = 1;
inline constexpr std::uint32_t kOpToggleBit = 2;
inline constexpr std::uint32_t kOpFollow = 3;  // the bit follows the switch
inline constexpr std::uint32_t kOpPulse = 4;   // set briefly, always through FSUIPC
inline constexpr std::uint32_t kOpCycle = 5;   // add the step (operand byte 1), 0 past the maximum (byte 0)
inline constexpr std::uint32_t kOpWrite = 6;   // write the operand

// `OffsetAction::valueType` of the stepping layout.
inline constexpr std::uint32_t kStepInteger32 = 0;  // a 32-bit signed integer
inline constexpr std::uint32_t kStepSigned = 1;     // a signed integer of `size` bytes
inline constexpr std::uint32_t kStepFloat = 2;      // a float held in `size` bytes

// Payload of kinds 3 and 5. `mode` and `size` are shared; the operation layout
// uses `address`, `operation` and `operand`, the stepping layout the fields after.
struct OffsetAction {
    std::uint32_t mode = 0;
    std::uint32_t size = 0;  // bytes: 1 to 4 (anything above 4 acts on 4)
    // Operation layout (mode 2).
    std::uint32_t address = 0;    // FSUIPC offset, or the address code of source kind 5
    std::uint32_t operation = 0;  // kOp...
    std::uint32_t operand = 0;    // bit number modulo 32; cycle: max | step << 8; write: the value
    // Stepping layout (any other mode).
    std::uint32_t readAddress = 0;
    std::uint32_t writeAddress = 0;
    std::uint32_t valueType = kStepInteger32;
    float step = 0;
    float minimum = 0;
    float maximum = 0;
    std::uint32_t wrap = 0;  // non-zero wraps around at the limits
};

// Keystroke modifier bits.
inline constexpr std::uint32_t kKeyTab = 0x01;
inline constexpr std::uint32_t kKeyControl = 0x02;
inline constexpr std::uint32_t kKeyShift = 0x04;

// Payload of kind 4.
struct KeystrokeAction {
    std::uint32_t modifiers = 0;   // low byte: kKeyTab, kKeyControl, kKeyShift
    std::uint32_t virtualKey = 0;  // low byte: a signed 8-bit virtual-key code
};

// Payload of kind 8, read by the profile that owns the table: an add-on event or
// command number, a value, or a text (a name or a key string).
struct ProfileAction {
    std::uint32_t number = 0;
    std::int32_t value = 0;
    const char* text = nullptr;
};

// One row of an input table: what an input element carrying `token` does.
struct InputRow {
    std::uint8_t actionKind = 0;
    std::uint32_t token = 0;
    // Which of the element's two bindings the row fills: switch 0 off / 1 on;
    // rotary 0 negative / 1 positive; axis and value inputs use 0.
    std::uint8_t position = 0;
    EventAction event{};
    OffsetAction offset{};
    KeystrokeAction keystroke{};
    const char* variableName = nullptr;  // kind 11: module variable, a text of the program
    ProfileAction profile{};
    const char* command = nullptr;  // kind 12: an X-Plane command's path
    DatarefName dataref{};          // kind 13
    DatarefWrite write{};           // kinds 13, 14 and 15
    const char* localVariable = nullptr;  // kind 14: the name after "L:"
    const char* inputEvent = nullptr;     // kind 15: the name after "B:"
};

// True for an offset or memory row whose bit follows the switch: such a row bound
// to a switch's "on" position also serves "off" when nothing else does.
constexpr bool followsSwitch(const InputRow& row) {
    return (row.actionKind == kActionFSUIPC || row.actionKind == kActionSimMemory) &&
           row.offset.mode == kModeOperation && row.offset.operation == kOpFollow;
}
