// The Feelthere 737 (Flight Simulator 2004 and FSX): the autopilot's lights and
// vertical speed read from the add-on gauge's own memory in the simulator
// process, its buttons as the add-on's keyboard shortcuts. Chosen by the
// module scan ("b733main.gau"; PIC737 with Flight Simulator 2004, PIC737X
// otherwise); the layout follows the simulator it flies in.
#include "interface/aircraft/BuiltInProfiles.h"
#include "interface/aircraft/CommonRows.h"

namespace {

// After the common block and the autopilot's knobs: its buttons as the add-on's
// keyboard shortcuts.
constexpr InputRow kButtonInputs[] = {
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

// The output table: these, the autopilot's selected values, then the gauge's
// lamps; Flight Simulator 2004's begins with the common block.
// The values the rules compute.
constexpr OutputRow kFlagOutputs[] = {
    {.sourceKind = kSourceProfile, .token = tok::MCP_HIDEVS, .flags = kFlagInteger, .size = 2},
    {.sourceKind = kSourceProfile, .token = tok::MCP_HIDEIAS, .flags = kFlagInteger, .size = 2},
    {.sourceKind = kSourceProfile, .token = tok::MCP_NEGVS, .flags = kFlagInteger, .size = 2},
};

// The autopilot's lights and selected vertical speed in the gauge's data, found
// through the pointer at 0x6464 of the memory base (Flight Simulator 2004; FSX's
// gauge keeps it at 0x6438).
constexpr OutputRow kGaugeOutputs[] = {
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_CMDA, .address = 0x64640040, .flags = kFlagBitTest, .size = 1, .parameter = 1},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_CWSA, .address = 0x64640040, .flags = kFlagBitTest, .size = 1, .parameter = 2},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_CMDB, .address = 0x64640044, .flags = kFlagBitTest, .size = 1, .parameter = 1},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_CWSB, .address = 0x64640044, .flags = kFlagBitTest, .size = 1, .parameter = 2},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_VSSEL, .address = 0x64640164, .flags = kFlagFloat, .size = 4},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_LFD, .address = 0x64640171, .flags = kFlagEquals, .size = 1, .parameter = 1},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_RFD, .address = 0x64640172, .flags = kFlagEquals, .size = 1, .parameter = 1},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_VS, .address = 0x646401FC, .flags = kFlagEquals, .size = 1, .parameter = 1},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_ALT, .address = 0x646401FC, .flags = kFlagEquals, .size = 1, .parameter = 2},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_LVLCHG, .address = 0x646401FC, .flags = kFlagEquals, .size = 1, .parameter = 5},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_VNAV, .address = 0x646401FC, .flags = kFlagEquals, .size = 1, .parameter = 6},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_APP, .address = 0x64640200, .flags = kFlagEquals, .size = 1, .parameter = 7},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_HDG, .address = 0x64640204, .flags = kFlagEquals, .size = 1, .parameter = 1},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_LNAV, .address = 0x64640204, .flags = kFlagEquals, .size = 1, .parameter = 3},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_VOR, .address = 0x64640208, .flags = kFlagEquals, .size = 1, .parameter = 2},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_SPEED, .address = 0x6464020C, .flags = kFlagEquals, .size = 1, .parameter = 6},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_AT, .address = 0x6464020C, .flags = kFlagBitTest, .size = 1, .parameter = 7},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_N1, .address = 0x6464020C, .flags = kFlagEquals, .size = 1, .parameter = 3},
};

constexpr RowSet kSets[] = {
    {.name = "pic737", .inputs = kButtonInputs, .outputs = kFlagOutputs},
    {.name = "pic737-gauge", .outputs = kGaugeOutputs},
};
constexpr const char* kInputTable[] = {"common", "autopilot-knobs", "pic737"};
constexpr const char* kOutputTableFS2004[] = {"common", "pic737", "autopilot-selections", "pic737-gauge",
                                              "vs-mode-window"};
constexpr const char* kOutputTable[] = {"pic737", "autopilot-selections", "pic737-gauge", "vs-mode-window"};
// The gauge keeps the pointer to its data at dataOffset of its module. With
// FSX and Prepar3D the output table goes without the common block.
constexpr SimulatorLayout kLayouts[] = {
    {.generation = 9, .inputSets = kInputTable, .outputSets = kOutputTableFS2004, .module = "b733main.gau",
     .dataOffset = 0x56644, .indirect = true},
    {.generation = 10, .inputSets = kInputTable, .outputSets = kOutputTable, .module = "b733main.gau",
     .dataOffset = 0x1752C0, .indirect = true, .pointerFrom = 0x6464, .pointerTo = 0x6438},
};

}  // namespace

const ProfileData kPIC737Profile{
    .name = "PIC737", .module = "b733main.gau", .moduleGeneration = 9, .layouts = kLayouts, .sets = kSets};
const ProfileData kPIC737XProfile{
    .name = "PIC737X", .module = "b733main.gau", .moduleGeneration = 10, .layouts = kLayouts, .sets = kSets};
