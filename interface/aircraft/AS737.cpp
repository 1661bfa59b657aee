#include "interface/aircraft/AS737.h"

#include <cmath>

#include "interface/aircraft/CommonRows.h"

namespace {

constexpr std::uint32_t kCommandOffset = 0x7370;  // 1 byte command, then 2 bytes value
constexpr std::uint32_t kSetupOffset = 0x07E2;
constexpr std::uint8_t kSetupMinimum = 100;

// The speed window shows no speed below 100 knots.
double speedShown(double knots) { return knots < 100 ? 100 : knots; }

// After the common block: the two knobs are profile actions, the buttons write
// their command number into the command word.
constexpr InputRow kOwnInputs[] = {
    {.actionKind = kActionProfile, .token = tok::MCP_ALTSEL, .position = 0, .profile = {.number = 1}},
    {.actionKind = kActionProfile, .token = tok::MCP_ALTSEL, .position = 1, .profile = {.number = 1}},
    {.actionKind = kActionProfile, .token = tok::MCP_VSSEL, .position = 0, .profile = {.number = 2}},
    {.actionKind = kActionProfile, .token = tok::MCP_VSSEL, .position = 1, .profile = {.number = 2}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_RCRS, .position = 0, .event = {.controlNumber = 65664}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_RCRS, .position = 1, .event = {.controlNumber = 65665}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_HDGSEL, .position = 0, .event = {.controlNumber = 65880}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_HDGSEL, .position = 1, .event = {.controlNumber = 65879}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_IAS, .position = 0, .event = {.controlNumber = 65897}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_IAS, .position = 1, .event = {.controlNumber = 65896}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_LCRS, .position = 0, .event = {.controlNumber = 65662}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_LCRS, .position = 1, .event = {.controlNumber = 65663}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_LFD, .position = 0,
     .offset = {.mode = kModeOperation, .size = 2, .address = 0x7370, .operation = kOpWrite, .operand = 10}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_LFD, .position = 1,
     .offset = {.mode = kModeOperation, .size = 2, .address = 0x7370, .operation = kOpWrite, .operand = 10}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_AT, .position = 0,
     .offset = {.mode = kModeOperation, .size = 2, .address = 0x7370, .operation = kOpWrite, .operand = 11}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_AT, .position = 1,
     .offset = {.mode = kModeOperation, .size = 2, .address = 0x7370, .operation = kOpWrite, .operand = 11}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_N1, .position = 1,
     .offset = {.mode = kModeOperation, .size = 2, .address = 0x7370, .operation = kOpWrite, .operand = 12}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_SPEED, .position = 1,
     .offset = {.mode = kModeOperation, .size = 2, .address = 0x7370, .operation = kOpWrite, .operand = 13}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_VNAV, .position = 1,
     .offset = {.mode = kModeOperation, .size = 2, .address = 0x7370, .operation = kOpWrite, .operand = 14}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_LVLCHG, .position = 1,
     .offset = {.mode = kModeOperation, .size = 2, .address = 0x7370, .operation = kOpWrite, .operand = 15}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_HDG, .position = 1,
     .offset = {.mode = kModeOperation, .size = 2, .address = 0x7370, .operation = kOpWrite, .operand = 16}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_LNAV, .position = 1,
     .offset = {.mode = kModeOperation, .size = 2, .address = 0x7370, .operation = kOpWrite, .operand = 17}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_VOR, .position = 1,
     .offset = {.mode = kModeOperation, .size = 2, .address = 0x7370, .operation = kOpWrite, .operand = 18}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_APP, .position = 1,
     .offset = {.mode = kModeOperation, .size = 2, .address = 0x7370, .operation = kOpWrite, .operand = 19}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_ALT, .position = 1,
     .offset = {.mode = kModeOperation, .size = 2, .address = 0x7370, .operation = kOpWrite, .operand = 20}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_VS, .position = 1,
     .offset = {.mode = kModeOperation, .size = 2, .address = 0x7370, .operation = kOpWrite, .operand = 21}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_CMDA, .position = 1,
     .offset = {.mode = kModeOperation, .size = 2, .address = 0x7370, .operation = kOpWrite, .operand = 22}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_CO, .position = 1,
     .offset = {.mode = kModeOperation, .size = 2, .address = 0x7370, .operation = kOpWrite, .operand = 23}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_TOGA, .position = 1,
     .offset = {.mode = kModeOperation, .size = 2, .address = 0x7370, .operation = kOpWrite, .operand = 24}},
    {.actionKind = kActionFSUIPC, .token = tok::MCP_CMDB, .position = 1,
     .offset = {.mode = kModeOperation, .size = 2, .address = 0x7370, .operation = kOpWrite, .operand = 26}},
};

// After the common block: the selected values and lights of the simulator's
// autopilot and of the program (the light bits in 0x7376 and 0x7378), and the
// values this profile computes.
constexpr OutputRow kOwnOutputs[] = {
    {.sourceKind = kSourceSimVariable, .token = tok::MIP_LIGHT, .address = 10, .flags = 0x02, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_RCRS, .address = 54, .flags = 0x02, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_HDGSEL, .address = 107, .flags = 0x02, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_MACHSEL, .address = 118, .flags = 0x02, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_IASSEL, .address = 116, .flags = 0x02, .size = 4},
    {.sourceKind = kSourceProfile, .token = tok::MCP_IAS, .flags = 0x02, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_LCRS, .address = 45, .flags = 0x02, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_VOR, .address = 105, .flags = 0x02, .size = 4, .parameter = 1},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_HDG, .address = 106, .flags = 0x02, .size = 4, .parameter = 1},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_APP, .address = 112, .flags = 0x02, .size = 4, .parameter = 1},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_VS, .address = 119, .flags = 0x02, .size = 4, .parameter = 1},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_ALT, .address = 108, .flags = 0x02, .size = 4, .parameter = 1},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_SPEED, .address = 115, .flags = 0x02, .size = 4, .parameter = 1},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_VSSEL, .address = 120, .flags = 0x40, .size = 4},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_ALTSEL, .address = 0x7374, .flags = 0x02, .size = 2},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_LFD, .address = 0x7376, .flags = 0x01, .size = 2, .parameter = 1},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_RFD, .address = 0x7376, .flags = 0x01, .size = 2, .parameter = 2},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_AT, .address = 0x7376, .flags = 0x01, .size = 2, .parameter = 4},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_N1, .address = 0x7376, .flags = 0x01, .size = 2, .parameter = 8},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_SPEED, .address = 0x7376, .flags = 0x01, .size = 2, .parameter = 16},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_VNAV, .address = 0x7376, .flags = 0x01, .size = 2, .parameter = 32},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_LVLCHG, .address = 0x7376, .flags = 0x01, .size = 2, .parameter = 64},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_HDG, .address = 0x7376, .flags = 0x01, .size = 2, .parameter = 128},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_LNAV, .address = 0x7376, .flags = 0x01, .size = 2, .parameter = 256},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_VOR, .address = 0x7376, .flags = 0x01, .size = 2, .parameter = 512},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_APP, .address = 0x7376, .flags = 0x01, .size = 2, .parameter = 1024},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_ALT, .address = 0x7376, .flags = 0x01, .size = 2, .parameter = 2048},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_VS, .address = 0x7376, .flags = 0x01, .size = 2, .parameter = 4096},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_CMDA, .address = 0x7376, .flags = 0x01, .size = 2, .parameter = 8192},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_SHOWVS, .address = 0x7376, .flags = 0x01, .size = 2, .parameter = 16384},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_MACH, .address = 0x7376, .flags = 0x01, .size = 2, .parameter = 32768},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_CMDB, .address = 0x7378, .flags = 0x01, .size = 2, .parameter = 1},
    {.sourceKind = kSourceProfile, .token = tok::MCP_NEGVS, .flags = 0x02, .size = 1},
    {.sourceKind = kSourceProfile, .token = tok::MCP_HIDEIAS, .flags = 0x02, .size = 1},
    {.sourceKind = kSourceProfile, .token = tok::MCP_HIDEVS, .flags = 0x02, .size = 1},
};

constexpr auto kInputs = joinRows(kCommonInputs, kOwnInputs);
constexpr auto kOutputs = joinRows(kCommonOutputs, kOwnOutputs);
static_assert(kInputs.size() == 55 && kOutputs.size() == 42);

}  // namespace

AS737::AS737() {
    outputTable = kOutputs.data();
    outputCount = static_cast<int>(kOutputs.size());
    inputTable = kInputs.data();
    inputCount = static_cast<int>(kInputs.size());
}

void AS737::init() {
    Aircraft::init();
    if (!simulatorData) return;
    std::uint8_t setup = 0;
    simulatorData->ReadSource(kSourceFSUIPC, kSetupOffset, &setup, 1);
    if (setup >= kSetupMinimum) return;
    simulatorData->QueueFSUIPCWrite(kSetupOffset, &kSetupMinimum, 1);
    simulatorData->ExchangeFSUIPC();
}

int AS737::profileAction(int elementType, const InputRow* row, int value) {
    if (!row || !simulatorData) return 0;
    const std::uint32_t command = row->profile.number;
    // The knob's steps go on from the value the program shows.
    if (command == 1) value += integerPart(valueOf(tok::MCP_ALTSEL));
    if (command == 2) value += integerPart(valueOf(tok::MCP_VSSEL) / 100);
    const std::uint8_t commandByte = static_cast<std::uint8_t>(command);
    const std::uint8_t valueBytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    simulatorData->QueueFSUIPCWrite(kCommandOffset, &commandByte, 1);
    simulatorData->QueueFSUIPCWrite(kCommandOffset + 1, valueBytes, 2);
    simulatorData->ExchangeFSUIPC();
    return 1;
}

double AS737::deriveValue(int row) {
    const double v = Aircraft::deriveValue(row);
    if (row < 0 || row >= outputCount) return v;
    switch (outputTable[row].token) {
    case tok::MCP_ALTSEL:
        return v * 100;  // the program keeps hundreds of feet
    case tok::MCP_VSSEL:
        publishTo(tok::MCP_NEGVS, v < 0 ? 1 : 0);
        return v;
    case tok::MCP_MACHSEL:
        if (valueOf(tok::MCP_MACH) == 1) publishTo(tok::MCP_IAS, v * 100);
        return v;
    case tok::MCP_IASSEL:
        if (valueOf(tok::MCP_MACH) == 0) {
            const double shown = speedShown(v);
            publishTo(tok::MCP_IAS, shown);
            return shown;
        }
        return v;
    case tok::MCP_VS:
        publishTo(tok::MCP_NEGVS, valueOf(tok::MCP_VSSEL) < 0 ? 1 : 0);
        return v;
    case tok::MCP_MACH: {
        // The window follows the mode; a selected value not read yet is not shown.
        const double selected = v == 1 ? valueOf(tok::MCP_MACHSEL) * 100 : speedShown(valueOf(tok::MCP_IASSEL));
        if (!std::isnan(selected)) publishTo(tok::MCP_IAS, selected);
        return v;
    }
    case tok::MCP_SHOWVS:
        publishTo(tok::MCP_HIDEVS, v == 1 ? 0 : 1);
        return v;
    default:
        return v;
    }
}
