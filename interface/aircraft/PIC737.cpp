#include "interface/aircraft/PIC737.h"

#include <cstring>
#include <iterator>

#include "interface/aircraft/CommonRows.h"

namespace {

// The gauge keeps the pointer to its data at this offset of its module.
constexpr std::int32_t kDataOffsetFS2004 = 0x56644;
constexpr std::int32_t kDataOffsetFSX = 0x1752C0;

// After the common block: the autopilot's knobs as simulator events, its
// buttons as the add-on's keyboard shortcuts.
constexpr InputRow kOwnInputs[] = {
    {.actionKind = kActionSimEvent, .token = tok::MCP_RCRS, .position = 0, .event = {.controlNumber = 65664}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_RCRS, .position = 1, .event = {.controlNumber = 65665}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_VSSEL, .position = 0, .event = {.controlNumber = 65895}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_VSSEL, .position = 1, .event = {.controlNumber = 65894}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_ALTSEL, .position = 0, .event = {.controlNumber = 65893}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_ALTSEL, .position = 1, .event = {.controlNumber = 65892}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_HDGSEL, .position = 0, .event = {.controlNumber = 65880}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_HDGSEL, .position = 1, .event = {.controlNumber = 65879}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_IAS, .position = 0, .event = {.controlNumber = 65897}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_IAS, .position = 1, .event = {.controlNumber = 65896}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_LCRS, .position = 0, .event = {.controlNumber = 65662}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_LCRS, .position = 1, .event = {.controlNumber = 65663}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_CMDB, .position = 0,
     .keystroke = {.modifiers = kKeyShift, .virtualKey = 'C'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_CMDA, .position = 0,
     .keystroke = {.modifiers = 0, .virtualKey = 'C'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_VS, .position = 0,
     .keystroke = {.modifiers = 0, .virtualKey = 'V'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_LVLCHG, .position = 0,
     .keystroke = {.modifiers = kKeyShift, .virtualKey = 'V'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_ALT, .position = 0,
     .keystroke = {.modifiers = 0, .virtualKey = 'A'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_VNAV, .position = 0,
     .keystroke = {.modifiers = kKeyShift, .virtualKey = 'A'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_LNAV, .position = 0,
     .keystroke = {.modifiers = kKeyShift, .virtualKey = 'H'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_N1, .position = 0,
     .keystroke = {.modifiers = 0, .virtualKey = 'I'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_CO, .position = 0,
     .keystroke = {.modifiers = kKeyControl, .virtualKey = 'I'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_VOR, .position = 0,
     .keystroke = {.modifiers = 0, .virtualKey = 'N'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_APP, .position = 0,
     .keystroke = {.modifiers = kKeyShift, .virtualKey = 'N'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_HDG, .position = 0,
     .keystroke = {.modifiers = 0, .virtualKey = 'H'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_SPEED, .position = 0,
     .keystroke = {.modifiers = kKeyShift, .virtualKey = 'I'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_LFD, .position = 0,
     .keystroke = {.modifiers = 0, .virtualKey = 'F'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_LFD, .position = 0,
     .keystroke = {.modifiers = 0, .virtualKey = 'F'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_RFD, .position = 0,
     .keystroke = {.modifiers = kKeyControl, .virtualKey = 'F'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_RFD, .position = 1,
     .keystroke = {.modifiers = kKeyControl, .virtualKey = 'F'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_AT, .position = 0,
     .keystroke = {.modifiers = kKeyShift, .virtualKey = 'F'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_AT, .position = 1,
     .keystroke = {.modifiers = kKeyShift, .virtualKey = 'F'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_APDISC, .position = 0,
     .keystroke = {.modifiers = kKeyControl | kKeyShift, .virtualKey = 'A'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_APDISC, .position = 1,
     .keystroke = {.modifiers = kKeyControl | kKeyShift, .virtualKey = 'A'}},
};

// Flight Simulator 2004, after the common block: the autopilot's lights and
// selected vertical speed in the gauge's data, found through the pointer at
// 0x6464 of the memory base.
constexpr OutputRow kOwnOutputsFS2004[] = {
    {.sourceKind = kSourceProfile, .token = tok::MCP_HIDEVS, .flags = 0x02, .size = 2},
    {.sourceKind = kSourceProfile, .token = tok::MCP_HIDEIAS, .flags = 0x02, .size = 2},
    {.sourceKind = kSourceProfile, .token = tok::MCP_NEGVS, .flags = 0x02, .size = 2},
    {.sourceKind = kSourceSimVariable, .token = tok::MIP_LIGHT, .address = 10, .flags = 0x02, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_RCRS, .address = 54, .flags = 0x02, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_ALTSEL, .address = 109, .flags = 0x02, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_HDGSEL, .address = 107, .flags = 0x02, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_IAS, .address = 116, .flags = 0x02, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_LCRS, .address = 45, .flags = 0x02, .size = 4},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_CMDA, .address = 0x64640040, .flags = 0x01, .size = 1, .parameter = 1},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_CWSA, .address = 0x64640040, .flags = 0x01, .size = 1, .parameter = 2},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_CMDB, .address = 0x64640044, .flags = 0x01, .size = 1, .parameter = 1},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_CWSB, .address = 0x64640044, .flags = 0x01, .size = 1, .parameter = 2},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_VSSEL, .address = 0x64640164, .flags = 0x40, .size = 4},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_LFD, .address = 0x64640171, .flags = 0x08, .size = 1, .parameter = 1},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_RFD, .address = 0x64640172, .flags = 0x08, .size = 1, .parameter = 1},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_VS, .address = 0x646401FC, .flags = 0x08, .size = 1, .parameter = 1},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_ALT, .address = 0x646401FC, .flags = 0x08, .size = 1, .parameter = 2},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_LVLCHG, .address = 0x646401FC, .flags = 0x08, .size = 1, .parameter = 5},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_VNAV, .address = 0x646401FC, .flags = 0x08, .size = 1, .parameter = 6},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_APP, .address = 0x64640200, .flags = 0x08, .size = 1, .parameter = 7},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_HDG, .address = 0x64640204, .flags = 0x08, .size = 1, .parameter = 1},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_LNAV, .address = 0x64640204, .flags = 0x08, .size = 1, .parameter = 3},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_VOR, .address = 0x64640208, .flags = 0x08, .size = 1, .parameter = 2},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_SPEED, .address = 0x6464020C, .flags = 0x08, .size = 1, .parameter = 6},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_AT, .address = 0x6464020C, .flags = 0x01, .size = 1, .parameter = 7},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_N1, .address = 0x6464020C, .flags = 0x08, .size = 1, .parameter = 3},
};

// FSX and Prepar3D, without the common block: the same values, the gauge's
// data pointer at 0x6438.
constexpr OutputRow kOutputsFSX[] = {
    {.sourceKind = kSourceProfile, .token = tok::MCP_HIDEVS, .flags = 0x02, .size = 2},
    {.sourceKind = kSourceProfile, .token = tok::MCP_HIDEIAS, .flags = 0x02, .size = 2},
    {.sourceKind = kSourceProfile, .token = tok::MCP_NEGVS, .flags = 0x02, .size = 2},
    {.sourceKind = kSourceSimVariable, .token = tok::MIP_LIGHT, .address = 10, .flags = 0x02, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_RCRS, .address = 54, .flags = 0x02, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_ALTSEL, .address = 109, .flags = 0x02, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_HDGSEL, .address = 107, .flags = 0x02, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_IAS, .address = 116, .flags = 0x02, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_LCRS, .address = 45, .flags = 0x02, .size = 4},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_CMDA, .address = 0x64380040, .flags = 0x01, .size = 1, .parameter = 1},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_CWSA, .address = 0x64380040, .flags = 0x01, .size = 1, .parameter = 2},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_CMDB, .address = 0x64380044, .flags = 0x01, .size = 1, .parameter = 1},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_CWSB, .address = 0x64380044, .flags = 0x01, .size = 1, .parameter = 2},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_VSSEL, .address = 0x64380164, .flags = 0x40, .size = 4},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_LFD, .address = 0x64380171, .flags = 0x08, .size = 1, .parameter = 1},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_RFD, .address = 0x64380172, .flags = 0x08, .size = 1, .parameter = 1},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_VS, .address = 0x643801FC, .flags = 0x08, .size = 1, .parameter = 1},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_ALT, .address = 0x643801FC, .flags = 0x08, .size = 1, .parameter = 2},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_LVLCHG, .address = 0x643801FC, .flags = 0x08, .size = 1, .parameter = 5},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_VNAV, .address = 0x643801FC, .flags = 0x08, .size = 1, .parameter = 6},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_APP, .address = 0x64380200, .flags = 0x08, .size = 1, .parameter = 7},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_HDG, .address = 0x64380204, .flags = 0x08, .size = 1, .parameter = 1},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_LNAV, .address = 0x64380204, .flags = 0x08, .size = 1, .parameter = 3},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_VOR, .address = 0x64380208, .flags = 0x08, .size = 1, .parameter = 2},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_SPEED, .address = 0x6438020C, .flags = 0x08, .size = 1, .parameter = 6},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_AT, .address = 0x6438020C, .flags = 0x01, .size = 1, .parameter = 7},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_N1, .address = 0x6438020C, .flags = 0x08, .size = 1, .parameter = 3},
};

constexpr auto kInputs = joinRows(kCommonInputs, kOwnInputs);
constexpr auto kOutputsFS2004 = joinRows(kCommonOutputs, kOwnOutputsFS2004);
static_assert(kInputs.size() == 58 && kOutputsFS2004.size() == 34 && std::size(kOutputsFSX) == 27);

}  // namespace

PIC737::PIC737() {
    outputTable = kOutputsFS2004.data();
    outputCount = static_cast<int>(kOutputsFS2004.size());
    inputTable = kInputs.data();
    inputCount = static_cast<int>(kInputs.size());
    std::strcpy(moduleName, "b733main.gau");
    fixedDataBase = 0;
    moduleOffset = 0;
    dataOffset = kDataOffsetFS2004;
    dataIndirect = 1;
}

void PIC737::setSimVersion(Simulator version) {
    Aircraft::setSimVersion(version);
    if (simulatorGeneration(version) != 10) return;
    outputTable = kOutputsFSX;
    outputCount = static_cast<int>(std::size(kOutputsFSX));
    dataOffset = kDataOffsetFSX;
}

double PIC737::deriveValue(int row) {
    const double v = Aircraft::deriveValue(row);
    if (row < 0 || row >= outputCount) return v;
    switch (outputTable[row].token) {
    case tok::MCP_VSSEL:
        publishTo(tok::MCP_NEGVS, v < 0 ? 1 : 0);
        publishTo(tok::MCP_HIDEVS, valueOf(tok::MCP_VS) != 1 ? 1 : 0);
        return v;
    case tok::MCP_VS:
        publishTo(tok::MCP_HIDEVS, v != 1 ? 1 : 0);
        publishTo(tok::MCP_NEGVS, valueOf(tok::MCP_VSSEL) < 0 ? 1 : 0);
        return v;
    default:
        return v;
    }
}
