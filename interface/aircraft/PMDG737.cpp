// The PMDG 737 for Flight Simulator 2004: driven by its keyboard shortcuts and
// read through its FSUIPC offsets. Chosen by the module scan
// ("pmdg_737ng_main.gau"); it locates "PMDG_ACS.GAU" in the simulator, though
// none of its rows reads the simulator's memory.
#include "interface/aircraft/BuiltInProfiles.h"
#include "interface/aircraft/CommonRows.h"

namespace {

// Virtual-key codes of the function keys the shortcuts use.
constexpr std::uint32_t kF3 = 0x72, kF4 = 0x73, kF5 = 0x74, kF6 = 0x75, kF7 = 0x76, kF8 = 0x77, kF9 = 0x78,
                        kF11 = 0x7A, kF12 = 0x7B;

// After the common block: every control is one of the add-on's keyboard
// shortcuts (Tab stands where the add-on's Alt would).
constexpr InputRow kOwnInputs[] = {
    {.actionKind = kActionKeystroke, .token = tok::MCP_RCRS, .position = 0,
     .keystroke = {.modifiers = kKeyTab | kKeyControl, .virtualKey = 'D'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_RCRS, .position = 1,
     .keystroke = {.modifiers = kKeyControl | kKeyShift, .virtualKey = 'D'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_VSSEL, .position = 0,
     .keystroke = {.modifiers = kKeyTab | kKeyControl, .virtualKey = 'P'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_VSSEL, .position = 1,
     .keystroke = {.modifiers = kKeyControl | kKeyShift, .virtualKey = 'P'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_ALTSEL, .position = 0,
     .keystroke = {.modifiers = kKeyTab | kKeyControl, .virtualKey = 'Z'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_ALTSEL, .position = 1,
     .keystroke = {.modifiers = kKeyControl | kKeyShift, .virtualKey = 'Z'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_HDGSEL, .position = 0,
     .keystroke = {.modifiers = kKeyTab | kKeyControl, .virtualKey = 'H'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_HDGSEL, .position = 1,
     .keystroke = {.modifiers = kKeyControl | kKeyShift, .virtualKey = 'H'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_IAS, .position = 0,
     .keystroke = {.modifiers = kKeyTab | kKeyControl, .virtualKey = 'V'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_IAS, .position = 1,
     .keystroke = {.modifiers = kKeyControl | kKeyShift, .virtualKey = 'V'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_LCRS, .position = 0,
     .keystroke = {.modifiers = kKeyTab | kKeyControl, .virtualKey = 'D'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_LCRS, .position = 1,
     .keystroke = {.modifiers = kKeyControl | kKeyShift, .virtualKey = 'D'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_BANK, .position = 0,
     .keystroke = {.modifiers = kKeyTab | kKeyControl, .virtualKey = 'L'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_BANK, .position = 1,
     .keystroke = {.modifiers = kKeyControl | kKeyShift, .virtualKey = 'L'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_CMDB, .position = 0,
     .keystroke = {.modifiers = kKeyTab, .virtualKey = 'A'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_CMDA, .position = 0,
     .keystroke = {.modifiers = 0, .virtualKey = 'A'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_CWSB, .position = 0,
     .keystroke = {.modifiers = kKeyControl | kKeyShift, .virtualKey = 'A'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_CWSA, .position = 0,
     .keystroke = {.modifiers = kKeyTab | kKeyControl, .virtualKey = 'A'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_VS, .position = 0,
     .keystroke = {.modifiers = kKeyControl, .virtualKey = 'P'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_LVLCHG, .position = 0,
     .keystroke = {.modifiers = kKeyControl, .virtualKey = 'I'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_ALT, .position = 0,
     .keystroke = {.modifiers = kKeyControl, .virtualKey = 'Z'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_VNAV, .position = 0,
     .keystroke = {.modifiers = kKeyControl, .virtualKey = 'V'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_LNAV, .position = 0,
     .keystroke = {.modifiers = kKeyControl, .virtualKey = 'N'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_N1, .position = 0,
     .keystroke = {.modifiers = kKeyControl | kKeyShift, .virtualKey = 'N'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_CO, .position = 0,
     .keystroke = {.modifiers = kKeyShift, .virtualKey = 'I'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_VOR, .position = 0,
     .keystroke = {.modifiers = kKeyControl, .virtualKey = 'O'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_APP, .position = 0,
     .keystroke = {.modifiers = kKeyControl, .virtualKey = 'A'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_HDG, .position = 0,
     .keystroke = {.modifiers = kKeyControl, .virtualKey = 'H'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_SPEED, .position = 0,
     .keystroke = {.modifiers = kKeyControl, .virtualKey = 'M'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_LFD, .position = 0,
     .keystroke = {.modifiers = kKeyControl, .virtualKey = 'F'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_LFD, .position = 1,
     .keystroke = {.modifiers = kKeyControl, .virtualKey = 'F'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_RFD, .position = 0,
     .keystroke = {.modifiers = kKeyTab, .virtualKey = 'F'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_RFD, .position = 1,
     .keystroke = {.modifiers = kKeyTab, .virtualKey = 'F'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_AT, .position = 0,
     .keystroke = {.modifiers = kKeyShift, .virtualKey = 'R'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_AT, .position = 1,
     .keystroke = {.modifiers = kKeyShift, .virtualKey = 'R'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_APDISC, .position = 0,
     .keystroke = {.modifiers = 0, .virtualKey = 'Z'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_APDISC, .position = 1,
     .keystroke = {.modifiers = 0, .virtualKey = 'Z'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_TOGA, .position = 0,
     .keystroke = {.modifiers = kKeyControl | kKeyShift, .virtualKey = 'G'}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_AUX2, .position = 0,
     .keystroke = {.modifiers = kKeyTab | kKeyControl, .virtualKey = 'G'}},
    {.actionKind = kActionKeystroke, .token = tok::EFIS1_WXR, .position = 0,
     .keystroke = {.modifiers = kKeyTab | kKeyShift, .virtualKey = kF3}},
    {.actionKind = kActionKeystroke, .token = tok::EFIS1_STA, .position = 0,
     .keystroke = {.modifiers = kKeyTab | kKeyShift, .virtualKey = kF4}},
    {.actionKind = kActionKeystroke, .token = tok::EFIS1_WPT, .position = 0,
     .keystroke = {.modifiers = kKeyTab | kKeyShift, .virtualKey = kF5}},
    {.actionKind = kActionKeystroke, .token = tok::EFIS1_ARPT, .position = 0,
     .keystroke = {.modifiers = kKeyTab | kKeyShift, .virtualKey = kF6}},
    {.actionKind = kActionKeystroke, .token = tok::EFIS1_DATA, .position = 0,
     .keystroke = {.modifiers = kKeyTab | kKeyShift, .virtualKey = kF7}},
    {.actionKind = kActionKeystroke, .token = tok::EFIS1_POS, .position = 0,
     .keystroke = {.modifiers = kKeyTab | kKeyShift, .virtualKey = kF8}},
    {.actionKind = kActionKeystroke, .token = tok::EFIS1_TERR, .position = 0,
     .keystroke = {.modifiers = kKeyTab | kKeyShift, .virtualKey = kF9}},
    {.actionKind = kActionKeystroke, .token = tok::EFIS1_MINSRADIO, .position = 0,
     .keystroke = {.modifiers = kKeyTab | kKeyShift, .virtualKey = 'M'}},
    {.actionKind = kActionKeystroke, .token = tok::EFIS1_STD, .position = 0,
     .keystroke = {.modifiers = kKeyTab | kKeyShift, .virtualKey = 'B'}},
    {.actionKind = kActionKeystroke, .token = tok::EFIS1_RST, .position = 0,
     .keystroke = {.modifiers = kKeyTab | kKeyControl | kKeyShift, .virtualKey = 'M'}},
    {.actionKind = kActionKeystroke, .token = tok::EFIS1_MINS, .position = 0,
     .keystroke = {.modifiers = kKeyTab | kKeyControl, .virtualKey = 'M'}},
    {.actionKind = kActionKeystroke, .token = tok::EFIS1_MINS, .position = 1,
     .keystroke = {.modifiers = kKeyControl | kKeyShift, .virtualKey = 'M'}},
    {.actionKind = kActionKeystroke, .token = tok::EFIS1_BARO, .position = 0,
     .keystroke = {.modifiers = kKeyTab | kKeyControl, .virtualKey = 'B'}},
    {.actionKind = kActionKeystroke, .token = tok::EFIS1_BARO, .position = 1,
     .keystroke = {.modifiers = kKeyControl | kKeyShift, .virtualKey = 'B'}},
    {.actionKind = kActionKeystroke, .token = tok::EFIS1_MODE, .position = 0,
     .keystroke = {.modifiers = kKeyTab | kKeyControl, .virtualKey = kF12}},
    {.actionKind = kActionKeystroke, .token = tok::EFIS1_MODE, .position = 1,
     .keystroke = {.modifiers = kKeyControl | kKeyShift, .virtualKey = kF12}},
    {.actionKind = kActionKeystroke, .token = tok::EFIS1_RNG, .position = 0,
     .keystroke = {.modifiers = kKeyTab | kKeyControl, .virtualKey = kF11}},
    {.actionKind = kActionKeystroke, .token = tok::EFIS1_RNG, .position = 1,
     .keystroke = {.modifiers = kKeyControl | kKeyShift, .virtualKey = kF11}},
};

// After the common block: the values the rules compute, then the add-on's
// FSUIPC offsets (the lights are bits of 0x62BC).
constexpr OutputRow kOwnOutputs[] = {
    {.sourceKind = kSourceProfile, .token = tok::MCP_HIDEVS, .flags = kFlagInteger, .size = 2},
    {.sourceKind = kSourceProfile, .token = tok::MCP_HIDEIAS, .flags = kFlagInteger, .size = 2},
    {.sourceKind = kSourceProfile, .token = tok::MCP_NEGVS, .flags = kFlagInteger, .size = 2},
    {.sourceKind = kSourceFSUIPC, .token = tok::MIP_LIGHT, .address = 0x0D0C, .flags = kFlagBitTest, .size = 2, .parameter = 512},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_RCRS, .address = 0x0C4E, .flags = kFlagInteger, .size = 2},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_VSSEL, .address = 0x6230, .flags = kFlagInteger | kFlagSigned, .size = 2},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_ALTSEL, .address = 0x62B9, .flags = kFlagInteger, .size = 2},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_HDGSEL, .address = 0x62AD, .flags = kFlagInteger, .size = 2},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_IAS, .address = 0x62AF, .flags = kFlagInteger, .size = 2},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_LCRS, .address = 0x0C4E, .flags = kFlagInteger, .size = 2},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_CMDA, .address = 0x62BC, .flags = kFlagBitTest, .size = 4, .parameter = 256},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_CMDB, .address = 0x62BC, .flags = kFlagBitTest, .size = 4, .parameter = 512},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_LFD, .address = 0x62BC, .flags = kFlagBitTest, .size = 4, .parameter = 4096},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_RFD, .address = 0x62BC, .flags = kFlagBitTest, .size = 4, .parameter = 8192},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_AT, .address = 0x62BC, .flags = kFlagBitTest, .size = 4, .parameter = 16384},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_N1, .address = 0x62BC, .flags = kFlagBitTest, .size = 4, .parameter = 32768},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_SPEED, .address = 0x62BC, .flags = kFlagBitTest, .size = 4, .parameter = 65536},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_LVLCHG, .address = 0x62BC, .flags = kFlagBitTest, .size = 4, .parameter = 131072},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_VNAV, .address = 0x62BC, .flags = kFlagBitTest, .size = 4, .parameter = 262144},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_LNAV, .address = 0x62BC, .flags = kFlagBitTest, .size = 4, .parameter = 524288},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_VOR, .address = 0x62BC, .flags = kFlagBitTest, .size = 4, .parameter = 1048576},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_APP, .address = 0x62BC, .flags = kFlagBitTest, .size = 4, .parameter = 2097152},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_HDG, .address = 0x62BC, .flags = kFlagBitTest, .size = 4, .parameter = 4194304},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_ALT, .address = 0x62BC, .flags = kFlagBitTest, .size = 4, .parameter = 8388608},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_VS, .address = 0x62BC, .flags = kFlagBitTest, .size = 4, .parameter = 16777216},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_CWSA, .address = 0x62BC, .flags = kFlagBitTest, .size = 4, .parameter = 33554432},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_CWSB, .address = 0x62BC, .flags = kFlagBitTest, .size = 4, .parameter = 67108864},
};

// In VNAV the speed window is blank (the add-on shows VNAV in its light word as
// 1 or as the top bit); heading 360 shows as 0.
constexpr OutputRule kRules[] = {
    {.on = tok::MCP_IAS, .kind = RuleKind::Constant, .a = 0,
     .when = RuleWhen::TokenIs, .whenToken = tok::MCP_VNAV, .whenValue = 1},
    {.on = tok::MCP_IAS, .kind = RuleKind::Constant, .a = 0,
     .when = RuleWhen::TokenIs, .whenToken = tok::MCP_VNAV, .whenValue = 2147483648.0},
    {.on = tok::MCP_HDGSEL, .kind = RuleKind::Replace, .a = 360, .b = 0},
};

// Ties the rows and the rules together under one name. The rules leave `from` and `to` at 0, so
// each reads the value being derived and puts its result back there: a heading of 360 goes out as
// 0 while 359 passes unchanged, and a speed of 250 becomes 0 when MCP_VNAV reads 1 or 2147483648.
// Both speed rules give the same 0, so their order relative to each other does not matter. The
// spans only point at the arrays above, which have static storage and so outlive any profile made
// from them.
constexpr RowSet kSets[] = {{.name = "pmdg737", .inputs = kOwnInputs, .outputs = kOwnOutputs, .rules = kRules}};
// Names are the only link between a layout and its sets, so "pmdg737" must stay spelled as in
// kSets. A profile's own sets are searched before the shared ones; kSets holds neither "common"
// nor "vs-mode-window", so those two come from the shared sets, and adding a set of either name to
// kSets would take its place here. Order counts too: the tables are built in this sequence, which
// puts the rows above after the common block, and a rule that publishes to another token reaches
// the first row of that token.
constexpr const char* kTables[] = {"common", "pmdg737", "vs-mode-window"};
// The same name list serves inputs and outputs, so each set contributes its rows to both tables.
// `generation` stays 0, which fits any simulator; since the first fitting layout is used, a layout
// for one particular generation has to be placed before this entry to take effect. `indirect` is
// false and `dataOffset` is 0, so the gauge's data is taken to start right at the module's base
// plus 0x20000, with no pointer followed: a module loaded at 0x10000000 gives 0x10020000. Both
// pointer fields stay 0, so addresses in memory rows are used as written.
constexpr SimulatorLayout kLayouts[] = {
    {.inputSets = kTables, .outputSets = kTables, .module = "PMDG_ACS.GAU", .moduleOffset = 0x20000}};

}  // namespace

// Stands outside the unnamed namespace so that other sources can refer to it; a const object at
// namespace scope is local to its file unless an earlier declaration makes it extern. The module
// given here is the one that recognises the aircraft, a different one from the gauge module in the
// layout, and it must be in lower case. There are no titles, so a loaded aircraft's title never
// selects this profile, and `moduleGeneration` stays 0, so the module counts on any generation.
// `keysToSimulator` stays false: the shortcuts go to whichever window is in front, not
// specifically to the simulator's main window.
const ProfileData kPMDG737Profile{
    .name = "PMDG737", .module = "pmdg_737ng_main.gau", .layouts = kLayouts, .sets = kSets};
