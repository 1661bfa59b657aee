/*
 * Describes one aircraft entirely as data: no method here runs after construction, and the
 * inherited Aircraft code works from the tables and settings filled in below. An input row ties a
 * token and a position to a simulator event, a change in the gauge's memory or a keystroke, while
 * an output row names a simulator variable for a token to show. These rows are joined to the
 * shared ones at compile time, and the constructor passes the joined tables on. Memory rows also
 * depend on the module name and data location set there, and keystroke rows on the window handle.
 */
#include "interface/aircraft/PICEJET.h"

#include <cstring>

#include "interface/aircraft/CommonRows.h"
#include "platform/Window.h"

namespace {

// The gauge keeps the pointer to its data at this offset of its module.
constexpr std::int32_t kDataOffset = 0x1D231C;

// After the common block: knobs as simulator events; the speed source, flight
// path angle, minimums and display-controller buttons written into the gauge's
// data (pointers at 0x644C, 0x6428, 0x63C0 and 0x63C4 of the memory base); the
// autopilot's buttons as keyboard shortcuts. Then the same for the 737
// autopilot panel.
constexpr InputRow kOwnInputs[] = {
    {.actionKind = kActionSimEvent, .token = tok::GP_RCRS, .position = 0, .event = {.controlNumber = 65664}},
    {.actionKind = kActionSimEvent, .token = tok::GP_RCRS, .position = 1, .event = {.controlNumber = 65665}},
    {.actionKind = kActionSimEvent, .token = tok::GP_VSSEL, .position = 0, .event = {.controlNumber = 65895}},
    {.actionKind = kActionSimEvent, .token = tok::GP_VSSEL, .position = 1, .event = {.controlNumber = 65894}},
    {.actionKind = kActionSimEvent, .token = tok::GP_ALTSEL, .position = 0, .event = {.controlNumber = 65893}},
    {.actionKind = kActionSimEvent, .token = tok::GP_ALTSEL, .position = 1, .event = {.controlNumber = 65892}},
    {.actionKind = kActionSimEvent, .token = tok::GP_HDGSEL, .position = 0, .event = {.controlNumber = 65880}},
    {.actionKind = kActionSimEvent, .token = tok::GP_HDGSEL, .position = 1, .event = {.controlNumber = 65879}},
    {.actionKind = kActionSimEvent, .token = tok::GP_SPEEDSEL, .position = 0, .event = {.controlNumber = 65897}},
    {.actionKind = kActionSimEvent, .token = tok::GP_SPEEDSEL, .position = 1, .event = {.controlNumber = 65896}},
    {.actionKind = kActionSimEvent, .token = tok::GP_LCRS, .position = 0, .event = {.controlNumber = 65662}},
    {.actionKind = kActionSimEvent, .token = tok::GP_LCRS, .position = 1, .event = {.controlNumber = 65663}},
    {.actionKind = kActionSimEvent, .token = tok::DCR_BAROSET, .position = 0, .event = {.controlNumber = 65884}},
    {.actionKind = kActionSimEvent, .token = tok::DCR_BAROSET, .position = 1, .event = {.controlNumber = 65883}},
    {.actionKind = kActionSimEvent, .token = tok::DCR_BAROSTD, .position = 0, .event = {.controlNumber = 65584}},
    {.actionKind = kActionSimEvent, .token = tok::DCL_BAROSET, .position = 0, .event = {.controlNumber = 65884}},
    {.actionKind = kActionSimEvent, .token = tok::DCL_BAROSET, .position = 1, .event = {.controlNumber = 65883}},
    {.actionKind = kActionSimEvent, .token = tok::DCL_BAROSTD, .position = 0, .event = {.controlNumber = 65584}},
    {.actionKind = kActionSimMemory, .token = tok::GP_SPEEDFMS, .position = 0, .offset = {.mode = kModeOperation, .size = 1, .address = 0x644C098B, .operation = kOpSetBit, .operand = 0}},
    {.actionKind = kActionSimMemory, .token = tok::GP_SPEEDMAN, .position = 0, .offset = {.mode = kModeOperation, .size = 1, .address = 0x644C098B, .operation = kOpClearBit, .operand = 0}},
    {.actionKind = kActionSimMemory, .token = tok::GP_FPASEL, .position = 0, .offset = {.mode = kModeStepping, .size = 4, .readAddress = 0x644C0990, .writeAddress = 0x644C0990, .valueType = kStepFloat, .step = 0.1f, .minimum = -9.9f, .maximum = 9.9f}},
    {.actionKind = kActionSimMemory, .token = tok::GP_FPASEL, .position = 1, .offset = {.mode = kModeStepping, .size = 4, .readAddress = 0x644C0990, .writeAddress = 0x644C0990, .valueType = kStepFloat, .step = 0.1f, .minimum = -9.9f, .maximum = 9.9f}},
    {.actionKind = kActionSimMemory, .token = tok::DCL_MINIMUNS, .position = 0, .offset = {.mode = kModeStepping, .size = 4, .readAddress = 0x64280014, .writeAddress = 0x64280014, .valueType = kStepInteger32, .step = 10, .minimum = 0, .maximum = 2500}},
    {.actionKind = kActionSimMemory, .token = tok::DCL_MINIMUNS, .position = 1, .offset = {.mode = kModeStepping, .size = 4, .readAddress = 0x64280014, .writeAddress = 0x64280014, .valueType = kStepInteger32, .step = 10, .minimum = 0, .maximum = 2500}},
    {.actionKind = kActionSimMemory, .token = tok::DCR_MINIMUNS, .position = 0, .offset = {.mode = kModeStepping, .size = 4, .readAddress = 0x64280014, .writeAddress = 0x64280014, .valueType = kStepInteger32, .step = 10, .minimum = 0, .maximum = 2500}},
    {.actionKind = kActionSimMemory, .token = tok::DCR_MINIMUNS, .position = 1, .offset = {.mode = kModeStepping, .size = 4, .readAddress = 0x64280014, .writeAddress = 0x64280014, .valueType = kStepInteger32, .step = 10, .minimum = 0, .maximum = 2500}},
    {.actionKind = kActionSimMemory, .token = tok::DCL_MINIMUNS, .position = 0, .offset = {.mode = kModeStepping, .size = 4, .readAddress = 0x64280030, .writeAddress = 0x64280030, .valueType = kStepInteger32, .step = 100, .minimum = 0, .maximum = 16000}},
    {.actionKind = kActionSimMemory, .token = tok::DCL_MINIMUNS, .position = 1, .offset = {.mode = kModeStepping, .size = 4, .readAddress = 0x64280030, .writeAddress = 0x64280030, .valueType = kStepInteger32, .step = 100, .minimum = 0, .maximum = 16000}},
    {.actionKind = kActionSimMemory, .token = tok::DCR_MINIMUNS, .position = 0, .offset = {.mode = kModeStepping, .size = 4, .readAddress = 0x64280030, .writeAddress = 0x64280030, .valueType = kStepInteger32, .step = 100, .minimum = 0, .maximum = 16000}},
    {.actionKind = kActionSimMemory, .token = tok::DCR_MINIMUNS, .position = 1, .offset = {.mode = kModeStepping, .size = 4, .readAddress = 0x64280030, .writeAddress = 0x64280030, .valueType = kStepInteger32, .step = 100, .minimum = 0, .maximum = 16000}},
    {.actionKind = kActionSimMemory, .token = tok::DCL_FMS, .position = 0, .offset = {.mode = kModeOperation, .size = 1, .address = 0x644C0092, .operation = kOpSetBit, .operand = 0}},
    {.actionKind = kActionSimMemory, .token = tok::DCL_VL, .position = 0, .offset = {.mode = kModeOperation, .size = 1, .address = 0x644C0092, .operation = kOpClearBit, .operand = 0}},
    {.actionKind = kActionSimMemory, .token = tok::DCR_FMS, .position = 0, .offset = {.mode = kModeOperation, .size = 1, .address = 0x644C0093, .operation = kOpSetBit, .operand = 0}},
    {.actionKind = kActionSimMemory, .token = tok::DCR_VL, .position = 0, .offset = {.mode = kModeOperation, .size = 1, .address = 0x644C0093, .operation = kOpClearBit, .operand = 0}},
    {.actionKind = kActionSimMemory, .token = tok::DCL_HSI, .position = 0, .offset = {.mode = kModeOperation, .size = 1, .address = 0x63C003C8, .operation = kOpToggleBit, .operand = 0}},
    {.actionKind = kActionSimMemory, .token = tok::DCR_HSI, .position = 0, .offset = {.mode = kModeOperation, .size = 1, .address = 0x63C403C8, .operation = kOpToggleBit, .operand = 0}},
    {.actionKind = kActionSimMemory, .token = tok::DCL_FPR, .position = 0, .offset = {.mode = kModeOperation, .size = 1, .address = 0x63C003F3, .operation = kOpToggleBit, .operand = 0}},
    {.actionKind = kActionSimMemory, .token = tok::DCR_FPR, .position = 0, .offset = {.mode = kModeOperation, .size = 1, .address = 0x63C403F3, .operation = kOpToggleBit, .operand = 0}},
    {.actionKind = kActionSimMemory, .token = tok::DCL_PREV, .position = 0, .offset = {.mode = kModeOperation, .size = 1, .address = 0x63C003F4, .operation = kOpToggleBit, .operand = 0}},
    {.actionKind = kActionSimMemory, .token = tok::DCR_PREV, .position = 0, .offset = {.mode = kModeOperation, .size = 1, .address = 0x63C403F4, .operation = kOpToggleBit, .operand = 0}},
    {.actionKind = kActionSimMemory, .token = tok::DCL_WX, .position = 0, .offset = {.mode = kModeOperation, .size = 1, .address = 0x63C0042D, .operation = kOpSetBit, .operand = 0}},
    {.actionKind = kActionSimMemory, .token = tok::DCR_WX, .position = 0, .offset = {.mode = kModeOperation, .size = 1, .address = 0x63C4042D, .operation = kOpSetBit, .operand = 0}},
    {.actionKind = kActionSimMemory, .token = tok::DCL_BRG1, .position = 0, .offset = {.mode = kModeOperation, .size = 1, .address = 0x63C003E8, .operation = kOpCycle, .operand = 3 | 1 << 8}},
    {.actionKind = kActionSimMemory, .token = tok::DCL_BRG2, .position = 0, .offset = {.mode = kModeOperation, .size = 1, .address = 0x63C003EC, .operation = kOpCycle, .operand = 3 | 1 << 8}},
    {.actionKind = kActionSimMemory, .token = tok::DCR_BRG1, .position = 0, .offset = {.mode = kModeOperation, .size = 1, .address = 0x63C403E8, .operation = kOpCycle, .operand = 3 | 1 << 8}},
    {.actionKind = kActionSimMemory, .token = tok::DCR_BRG2, .position = 0, .offset = {.mode = kModeOperation, .size = 1, .address = 0x63C403EC, .operation = kOpCycle, .operand = 3 | 1 << 8}},
    {.actionKind = kActionKeystroke, .token = tok::GP_AP, .position = 0, .keystroke = {.modifiers = 0, .virtualKey = 'C'}},
    {.actionKind = kActionKeystroke, .token = tok::GP_YD, .position = 0, .keystroke = {.modifiers = kKeyShift, .virtualKey = 'C'}},
    {.actionKind = kActionKeystroke, .token = tok::GP_FLCH, .position = 0, .keystroke = {.modifiers = kKeyShift, .virtualKey = 'V'}},
    {.actionKind = kActionKeystroke, .token = tok::GP_AT, .position = 0, .keystroke = {.modifiers = kKeyShift, .virtualKey = 'F'}},
    {.actionKind = kActionKeystroke, .token = tok::GP_LFD, .position = 0, .keystroke = {.modifiers = 0, .virtualKey = 'F'}},
    {.actionKind = kActionKeystroke, .token = tok::GP_RFD, .position = 0, .keystroke = {.modifiers = kKeyControl | kKeyShift, .virtualKey = 'F'}},
    {.actionKind = kActionKeystroke, .token = tok::GP_FPA, .position = 0, .keystroke = {.modifiers = kKeyControl, .virtualKey = 'V'}},
    {.actionKind = kActionKeystroke, .token = tok::GP_SPEEDPUSH, .position = 0, .keystroke = {.modifiers = kKeyControl | kKeyShift, .virtualKey = 'V'}},
    {.actionKind = kActionKeystroke, .token = tok::GP_VNAV, .position = 0, .keystroke = {.modifiers = kKeyShift, .virtualKey = 'A'}},
    {.actionKind = kActionKeystroke, .token = tok::GP_HDG, .position = 0, .keystroke = {.modifiers = 0, .virtualKey = 'H'}},
    {.actionKind = kActionKeystroke, .token = tok::GP_BANK, .position = 0, .keystroke = {.modifiers = 0, .virtualKey = 'B'}},
    {.actionKind = kActionKeystroke, .token = tok::GP_NAV, .position = 0, .keystroke = {.modifiers = 0, .virtualKey = 'N'}},
    {.actionKind = kActionKeystroke, .token = tok::GP_APP, .position = 0, .keystroke = {.modifiers = kKeyShift, .virtualKey = 'N'}},
    {.actionKind = kActionKeystroke, .token = tok::GP_ALT, .position = 0, .keystroke = {.modifiers = 0, .virtualKey = 'A'}},
    {.actionKind = kActionKeystroke, .token = tok::GP_VS, .position = 0, .keystroke = {.modifiers = 0, .virtualKey = 'V'}},
    {.actionKind = kActionKeystroke, .token = tok::GP_SRC, .position = 0, .keystroke = {.modifiers = kKeyControl | kKeyShift, .virtualKey = 'C'}},
    {.actionKind = kActionSimMemory, .token = tok::MCP_SPDINT, .position = 0, .offset = {.mode = kModeOperation, .size = 1, .address = 0x63C003E8, .operation = kOpCycle, .operand = 3 | 1 << 8}},
    {.actionKind = kActionSimMemory, .token = tok::MCP_ALTINT, .position = 0, .offset = {.mode = kModeOperation, .size = 1, .address = 0x63C003EC, .operation = kOpCycle, .operand = 3 | 1 << 8}},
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
    {.actionKind = kActionKeystroke, .token = tok::MCP_CMDB, .position = 0, .keystroke = {.modifiers = kKeyShift, .virtualKey = 'C'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_CMDA, .position = 0, .keystroke = {.modifiers = 0, .virtualKey = 'C'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_VS, .position = 0, .keystroke = {.modifiers = 0, .virtualKey = 'V'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_LVLCHG, .position = 0, .keystroke = {.modifiers = kKeyShift, .virtualKey = 'V'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_ALT, .position = 0, .keystroke = {.modifiers = 0, .virtualKey = 'A'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_VNAV, .position = 0, .keystroke = {.modifiers = kKeyShift, .virtualKey = 'A'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_LNAV, .position = 0, .keystroke = {.modifiers = kKeyShift, .virtualKey = 'H'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_N1, .position = 0, .keystroke = {.modifiers = 0, .virtualKey = 'I'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_CO, .position = 0, .keystroke = {.modifiers = kKeyControl, .virtualKey = 'I'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_VOR, .position = 0, .keystroke = {.modifiers = 0, .virtualKey = 'N'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_APP, .position = 0, .keystroke = {.modifiers = kKeyShift, .virtualKey = 'N'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_HDG, .position = 0, .keystroke = {.modifiers = 0, .virtualKey = 'H'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_SPEED, .position = 0, .keystroke = {.modifiers = kKeyShift, .virtualKey = 'I'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_LFD, .position = 0, .keystroke = {.modifiers = 0, .virtualKey = 'F'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_LFD, .position = 1, .keystroke = {.modifiers = 0, .virtualKey = 'F'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_RFD, .position = 0, .keystroke = {.modifiers = kKeyControl, .virtualKey = 'F'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_RFD, .position = 1, .keystroke = {.modifiers = kKeyControl, .virtualKey = 'F'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_AT, .position = 0, .keystroke = {.modifiers = kKeyShift, .virtualKey = 'F'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_AT, .position = 1, .keystroke = {.modifiers = kKeyShift, .virtualKey = 'F'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_APDISC, .position = 0, .keystroke = {.modifiers = kKeyControl | kKeyShift, .virtualKey = 'A'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_APDISC, .position = 1, .keystroke = {.modifiers = kKeyControl | kKeyShift, .virtualKey = 'A'}},
};

// After the common block: the simulator's autopilot values.
constexpr OutputRow kOwnOutputs[] = {
    {.sourceKind = kSourceSimVariable, .token = tok::MIP_LIGHT, .address = 10, .flags = 0x02, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_RCRS, .address = 54, .flags = 0x02, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_ALTSEL, .address = 109, .flags = 0x02, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_HDGSEL, .address = 107, .flags = 0x02, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_IAS, .address = 116, .flags = 0x02, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_LCRS, .address = 45, .flags = 0x02, .size = 4},
};

// The join happens at compile time and puts the 25 common rows first, so the first GP_RCRS row is
// index 25 and the last MCP_APDISC row is index 121. A memory address in these rows has two
// halves: in 0x644C098B the upper half, 0x644C, picks the pointer, and the lower half, 0x098B, is
// the place inside the block it leads to. The left and right HSI rows use the same place behind
// different pointers, 0x63C003C8 and 0x63C403C8, and FPR, PREV, WX and the bearing rows follow the
// same pattern.
constexpr auto kInputs = joinRows(kCommonInputs, kOwnInputs);
// The 7 common rows come first here too, so this aircraft's rows take indexes 7 to 12, from
// MIP_LIGHT to MCP_LCRS. They are read as simulator variables, so the number in their address
// field selects a variable, such as 109 for MCP_ALTSEL, and is not a place in the gauge's memory.
// These six rows therefore do not need the data location that the constructor sets up for the
// memory inputs.
constexpr auto kOutputs = joinRows(kCommonOutputs, kOwnOutputs);
// Pins the joined lengths: 25 common and 97 own input rows make 122, and 7 common and 6 own output
// rows make 13. Adding or dropping a row, in the shared tables as well as in these, stops the
// build until the number is changed on purpose. Only the totals are checked: removing one row and
// adding another elsewhere still gives 122, although the rows between the two places move by one
// index.
static_assert(kInputs.size() == 122 && kOutputs.size() == 13);

}  // namespace

// The base class constructor has finished before this body starts, so these assignments replace
// whatever it put in the same fields. The body records where things are to be found and does not
// itself read the gauge's memory. The simulator's window is the one thing looked up at once: its
// handle is stored a single time and nothing in this class refreshes it, so an object built before
// that window exists does not pick it up later by itself.
PICEJET::PICEJET() {
    // Points straight into the joined array; no rows are copied or allocated. The array has static
    // storage and lasts as long as the program, so the pointer stays good for the whole life of
    // the object, which does not own the rows and must not free them.
    outputTable = kOutputs.data();
    // Belongs with the pointer above, since a bare pointer carries no length: 13 means that rows 0
    // to 12 may be read. Change the two together if another table is ever chosen.
    outputCount = static_cast<int>(kOutputs.size());
    // Token and position are not a unique key in this table. DCL_MINIMUNS at position 0 is listed
    // once for 0x64280014, in steps of 10 up to 2500, and again for 0x64280030, in steps of 100 up
    // to 16000; DCR_MINIMUNS is listed in the same way. Sorting the rows into a map by token and
    // position would lose one of the two settings.
    inputTable = kInputs.data();
    // The count includes pairs of rows that look like repeats. MCP_LFD, MCP_RFD, MCP_AT and
    // MCP_APDISC each have a row for position 0 and one for position 1 with the same key, so a
    // move of the switch in either direction has a shortcut to send. Dropping one row of a pair
    // would leave that direction without an action.
    inputCount = static_cast<int>(kInputs.size());
    // The copy takes 9 bytes, eight characters and the terminating zero, and strcpy does not look
    // at the size of its target. The moduleName field must be at least that long, so check its
    // declared size before putting a longer name here.
    std::strcpy(moduleName, "ejet.gau");
    // No constant address is given for the data, because a gauge is a loadable module and its base
    // can differ from one simulator run to the next. The location is described relative to the
    // module instead, by the fields that follow.
    fixedDataBase = 0;
    // Stays zero because the displacement used for this gauge is the one in dataOffset, set on the
    // next line.
    moduleOffset = 0;
    // Counted from the start of the loaded module: if the gauge were loaded at 0x10000000, the
    // pointer would be stored at 0x101D231C. The number fits one layout of the gauge, so a gauge
    // built with its data pointer elsewhere needs a different constant, even if its file name is
    // the same.
    dataOffset = kDataOffset;
    // Says that the value found at dataOffset is itself an address to follow. If the cell at
    // 0x101D231C held 0x05000000, the data would begin at 0x05000000, and a row using 0x644C would
    // find its pointer at 0x0500644C. Taken as a direct location, the same row would be counted
    // from the cell inside the module and would reach unrelated bytes.
    dataIndirect = 1;
    // The shortcuts must reach the simulator, whatever window is in front.
    keyWindow = platform::findWindow("FS98MAIN", nullptr);
}
