// "Aerosystem 737": a 737 whose autopilot program takes commands through a
// command word in FSUIPC offsets 0x7370 to 0x7378 and shows its state there.
// Chosen through the profile list only.
#include "interface/aircraft/BuiltInProfiles.h"
#include "interface/aircraft/CommonRows.h"

namespace {

// After the common block: the two knobs are commands (kCommands), the buttons
// write their command number into the command word.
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

// The output table: the common block, these, the autopilot's lamps, and the rest.
// The light switch and the selected values of the simulator's autopilot.
constexpr OutputRow kSelectionOutputs[] = {
    {.sourceKind = kSourceSimVariable, .token = tok::MIP_LIGHT, .address = 10, .flags = kFlagInteger, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_RCRS, .address = 54, .flags = kFlagInteger, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_HDGSEL, .address = 107, .flags = kFlagInteger, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_MACHSEL, .address = 118, .flags = kFlagInteger, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_IASSEL, .address = 116, .flags = kFlagInteger, .size = 4},
    {.sourceKind = kSourceProfile, .token = tok::MCP_IAS, .flags = kFlagInteger, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_LCRS, .address = 45, .flags = kFlagInteger, .size = 4},
};

// The program's selected altitude and its lights (the bits of 0x7376 and
// 0x7378), and the values the rules compute.
constexpr OutputRow kProgramOutputs[] = {
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_VSSEL, .address = 120, .flags = kFlagFloat, .size = 4},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_ALTSEL, .address = 0x7374, .flags = kFlagInteger, .size = 2},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_LFD, .address = 0x7376, .flags = kFlagBitTest, .size = 2, .parameter = 1},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_RFD, .address = 0x7376, .flags = kFlagBitTest, .size = 2, .parameter = 2},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_AT, .address = 0x7376, .flags = kFlagBitTest, .size = 2, .parameter = 4},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_N1, .address = 0x7376, .flags = kFlagBitTest, .size = 2, .parameter = 8},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_SPEED, .address = 0x7376, .flags = kFlagBitTest, .size = 2, .parameter = 16},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_VNAV, .address = 0x7376, .flags = kFlagBitTest, .size = 2, .parameter = 32},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_LVLCHG, .address = 0x7376, .flags = kFlagBitTest, .size = 2, .parameter = 64},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_HDG, .address = 0x7376, .flags = kFlagBitTest, .size = 2, .parameter = 128},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_LNAV, .address = 0x7376, .flags = kFlagBitTest, .size = 2, .parameter = 256},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_VOR, .address = 0x7376, .flags = kFlagBitTest, .size = 2, .parameter = 512},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_APP, .address = 0x7376, .flags = kFlagBitTest, .size = 2, .parameter = 1024},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_ALT, .address = 0x7376, .flags = kFlagBitTest, .size = 2, .parameter = 2048},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_VS, .address = 0x7376, .flags = kFlagBitTest, .size = 2, .parameter = 4096},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_CMDA, .address = 0x7376, .flags = kFlagBitTest, .size = 2, .parameter = 8192},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_SHOWVS, .address = 0x7376, .flags = kFlagBitTest, .size = 2, .parameter = 16384},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_MACH, .address = 0x7376, .flags = kFlagBitTest, .size = 2, .parameter = 32768},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_CMDB, .address = 0x7378, .flags = kFlagBitTest, .size = 2, .parameter = 1},
    {.sourceKind = kSourceProfile, .token = tok::MCP_NEGVS, .flags = kFlagInteger, .size = 1},
    {.sourceKind = kSourceProfile, .token = tok::MCP_HIDEIAS, .flags = kFlagInteger, .size = 1},
    {.sourceKind = kSourceProfile, .token = tok::MCP_HIDEVS, .flags = kFlagInteger, .size = 1},
};

// The program keeps the altitude in hundreds of feet; the speed window follows
// the Mach mode and shows no speed below 100 knots.
constexpr OutputRule kRules[] = {
    {.on = tok::MCP_ALTSEL, .kind = RuleKind::Scale, .a = 100, .b = 1},
    {.on = tok::MCP_VSSEL, .kind = RuleKind::Negative, .to = tok::MCP_NEGVS},
    {.on = tok::MCP_MACHSEL, .kind = RuleKind::Scale, .to = tok::MCP_IAS, .a = 100, .b = 1,
     .when = RuleWhen::TokenIs, .whenToken = tok::MCP_MACH, .whenValue = 1},
    {.on = tok::MCP_IASSEL, .kind = RuleKind::AtLeast, .a = 100,
     .when = RuleWhen::TokenIs, .whenToken = tok::MCP_MACH, .whenValue = 0},
    {.on = tok::MCP_IASSEL, .kind = RuleKind::Copy, .to = tok::MCP_IAS,
     .when = RuleWhen::TokenIs, .whenToken = tok::MCP_MACH, .whenValue = 0},
    {.on = tok::MCP_VS, .kind = RuleKind::Negative, .from = tok::MCP_VSSEL, .to = tok::MCP_NEGVS},
    // A selected value not read yet is not shown.
    {.on = tok::MCP_MACH, .kind = RuleKind::Scale, .from = tok::MCP_MACHSEL, .to = tok::MCP_IAS, .a = 100, .b = 1,
     .when = RuleWhen::ValueIs, .whenValue = 1, .onlyKnown = true},
    {.on = tok::MCP_MACH, .kind = RuleKind::AtLeast, .from = tok::MCP_IASSEL, .to = tok::MCP_IAS, .a = 100,
     .when = RuleWhen::ValueIsNot, .whenValue = 1, .onlyKnown = true},
    {.on = tok::MCP_SHOWVS, .kind = RuleKind::Differs, .to = tok::MCP_HIDEVS, .a = 1},
};

// The altitude (1) and vertical-speed (2) knobs: the step count added to the
// selected value, sent as a command with its value.
constexpr ProfileCommand kCommands[] = {
    {.number = 1, .kind = CommandKind::CommandWord, .offset = 0x7370, .addToken = tok::MCP_ALTSEL, .divisor = 1},
    {.number = 2, .kind = CommandKind::CommandWord, .offset = 0x7370, .addToken = tok::MCP_VSSEL, .divisor = 100},
};

// The program's offset 0x07E2 must hold at least 100.
constexpr SetupMinimum kSetup[] = {{.offset = 0x07E2, .minimum = 100}};

// The rules hang on the first set but name tokens of both, such as MCP_MACH and MCP_ALTSEL from
// the second, so a layout that takes "as737" needs "as737-program" too. With MCP_MACH at 0, the
// AtLeast rule on MCP_IASSEL has no target, so its result becomes the running value that the Copy
// rule publishes to MCP_IAS; swapped, the copy would carry the speed before the limit. With
// MCP_MACH at 1, a MCP_MACHSEL of 0.78 reaches MCP_IAS as 78. The rules on MCP_MACH repeat this
// work because a mode change alone alters neither selected value.
constexpr RowSet kSets[] = {
    {.name = "as737", .inputs = kOwnInputs, .outputs = kSelectionOutputs, .rules = kRules},
    {.name = "as737-program", .outputs = kProgramOutputs},
};
// Only "as737" brings inputs of its own here, since "as737-program" has none. Its knob rows carry
// a number that must match an entry of kCommands, or Aircraft::profileAction() finds no command
// and returns 0. Both positions of a knob share one number because the direction lies in the sign
// of the step count. With MCP_ALTSEL read as 100 (10,000 feet) and one step up, profileAction()
// sends byte 1 to 0x7370 and the word 101 to 0x7371. The course, heading and speed knobs instead
// need a separate event number for each position.
constexpr const char* kInputTable[] = {"common", "as737"};
// The program's rows form a second set so that "autopilot-lamps" can stand between them and the
// selected values. Order matters beyond layout: findOutputRow() returns the first row with a
// token, so if two sets held the same token, rules and commands that look it up that way would get
// the earlier one. Rows are addressed by index, so moving a set shifts the index of the rows
// behind it. In the last set the sixteen masks from 1 to 32768 use up the word at 0x7376, which is
// why MCP_CMDB is tested with mask 1 in 0x7378.
constexpr const char* kOutputTable[] = {"common", "as737", "autopilot-lamps", "as737-program"};
// One layout without a simulator condition, so the same tables are offered whichever simulator is
// set. It names no module: applyLayout() then leaves moduleName empty, locateModule() returns
// before it lists the simulator's modules, and memoryBase() gives 0. That suits the rows defined
// here, which take their values from simulator variables, FSUIPC offsets or the profile itself and
// need no gauge memory. A row that reads the add-on's memory would need a module or a fixed base
// added here first. The set names must match their definitions exactly, as the tables are put
// together by name.
constexpr SimulatorLayout kLayouts[] = {{.inputSets = kInputTable, .outputSets = kOutputTable}};

}  // namespace

// Aircraft keeps a pointer to this object, so it and the arrays behind it must last as long as the
// profile; static storage gives them that. For the vertical-speed knob, command 2 divides the
// selected value by 100 before adding the steps: at -500 and one step down, -5 and -1 make -6,
// sent as byte 2 at 0x7370 and the bytes FA FF from 0x7371. The setup entry works on a single byte
// when init() runs: a 40 at 0x07E2 is raised to 100, while 120 stays as it is. Nothing is written
// without a data source.
const ProfileData kAS737Profile{
    .name = "AS737", .layouts = kLayouts, .sets = kSets, .commands = kCommands, .setup = kSetup};
