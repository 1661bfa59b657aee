// The simulator's own autopilot, radios and lights through its variables and
// events: the profile of any aircraft that no add-on profile serves.
#include "interface/aircraft/BuiltInProfiles.h"
#include "interface/aircraft/CommonRows.h"

namespace {

// The input table: the common block, the autopilot's knobs, then these. Rows for
// the same token and position later in the table replace earlier ones when maps
// are loaded: the left display controller's baro rows stand twice.

// The autopilot panel's buttons and the left display controller.
constexpr InputRow kButtonInputs[] = {
    {.actionKind = kActionSimEvent, .token = tok::MCP_CMDB, .position = 0, .event = {.controlNumber = 65793}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_CMDA, .position = 0, .event = {.controlNumber = 65580}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_VS, .position = 0, .event = {.controlNumber = 66099}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_ALT, .position = 0, .event = {.controlNumber = 65726}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_VOR, .position = 0, .event = {.controlNumber = 65729}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_APP, .position = 0, .event = {.controlNumber = 65724}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_HDG, .position = 0, .event = {.controlNumber = 65725}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_SPEED, .position = 0, .event = {.controlNumber = 65859}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_LFD, .position = 0, .event = {.controlNumber = 66288}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_LFD, .position = 1, .event = {.controlNumber = 66288}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_AT, .position = 0, .event = {.controlNumber = 65860}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_AT, .position = 1, .event = {.controlNumber = 65860}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_CWSB, .position = 0, .event = {.controlNumber = 66649}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_CWSA, .position = 0, .event = {.controlNumber = 66502}},
    {.actionKind = kActionSimEvent, .token = tok::DCL_BAROSET, .position = 0, .event = {.controlNumber = 65884}},
    {.actionKind = kActionSimEvent, .token = tok::DCL_BAROSET, .position = 1, .event = {.controlNumber = 65883}},
};

// After the guidance panel's knobs: the right display controller, then the left
// again, and the guidance panel's buttons.
constexpr InputRow kControlInputs[] = {
    {.actionKind = kActionSimEvent, .token = tok::DCR_BAROSET, .position = 0, .event = {.controlNumber = 65884}},
    {.actionKind = kActionSimEvent, .token = tok::DCR_BAROSET, .position = 1, .event = {.controlNumber = 65883}},
    {.actionKind = kActionSimEvent, .token = tok::DCR_BAROSTD, .position = 0, .event = {.controlNumber = 65584}},
    {.actionKind = kActionSimEvent, .token = tok::DCL_BAROSET, .position = 0, .event = {.controlNumber = 65884}},
    {.actionKind = kActionSimEvent, .token = tok::DCL_BAROSET, .position = 1, .event = {.controlNumber = 65883}},
    {.actionKind = kActionSimEvent, .token = tok::DCL_BAROSTD, .position = 0, .event = {.controlNumber = 65584}},
    {.actionKind = kActionSimEvent, .token = tok::GP_YD, .position = 0, .event = {.controlNumber = 65793}},
    {.actionKind = kActionSimEvent, .token = tok::GP_AP, .position = 0, .event = {.controlNumber = 65580}},
    {.actionKind = kActionSimEvent, .token = tok::GP_VS, .position = 0, .event = {.controlNumber = 66099}},
    {.actionKind = kActionSimEvent, .token = tok::GP_ALT, .position = 0, .event = {.controlNumber = 65726}},
    {.actionKind = kActionSimEvent, .token = tok::GP_NAV, .position = 0, .event = {.controlNumber = 65729}},
    {.actionKind = kActionSimEvent, .token = tok::GP_APP, .position = 0, .event = {.controlNumber = 65724}},
    {.actionKind = kActionSimEvent, .token = tok::GP_HDG, .position = 0, .event = {.controlNumber = 65725}},
    {.actionKind = kActionSimEvent, .token = tok::GP_SPEEDPUSH, .position = 0, .event = {.controlNumber = 65859}},
    {.actionKind = kActionSimEvent, .token = tok::GP_RFD, .position = 0, .event = {.controlNumber = 66288}},
    {.actionKind = kActionSimEvent, .token = tok::GP_LFD, .position = 0, .event = {.controlNumber = 66288}},
    {.actionKind = kActionSimEvent, .token = tok::GP_AT, .position = 0, .event = {.controlNumber = 65860}},
    {.actionKind = kActionSimEvent, .token = tok::GP_BANK, .position = 0, .event = {.controlNumber = 66649}},
    {.actionKind = kActionSimEvent, .token = tok::GP_SRC, .position = 0, .event = {.controlNumber = 66502}},
};

// The output table: the common block, then these, with the autopilot's lamps
// between them. Source kind 1 rows name simulator variables by number.

// The light switch and the selected values.
constexpr OutputRow kSelectionOutputs[] = {
    {.sourceKind = kSourceSimVariable, .token = tok::MIP_LIGHT, .address = 10, .flags = kFlagInteger, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_RCRS, .address = 54, .flags = kFlagInteger, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_VSSEL, .address = 120, .flags = kFlagFloat, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_ALTSEL, .address = 109, .flags = kFlagInteger, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_HDGSEL, .address = 107, .flags = kFlagInteger, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_IAS, .address = 116, .flags = kFlagInteger, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_LCRS, .address = 45, .flags = kFlagInteger, .size = 4},
};

// The remaining lamps; kind 0 rows are computed by the rules (the vertical-speed
// window).
constexpr OutputRow kModeOutputs[] = {
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_AT, .address = 123, .flags = kFlagInteger, .size = 4, .parameter = 1},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_RFD, .address = 792, .flags = kFlagInteger, .size = 4, .parameter = 1},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_LFD, .address = 792, .flags = kFlagInteger, .size = 4, .parameter = 1},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_CMDA, .address = 103, .flags = kFlagInteger, .size = 4, .parameter = 1},
    {.sourceKind = kSourceProfile, .token = tok::MCP_NEGVS, .flags = kFlagInteger, .size = 1},
    {.sourceKind = kSourceProfile, .token = tok::MCP_MACH, .flags = kFlagInteger, .size = 1},
    {.sourceKind = kSourceProfile, .token = tok::MCP_HIDEVS, .flags = kFlagInteger, .size = 1},
    {.sourceKind = kSourceProfile, .token = tok::MCP_HIDEIAS, .flags = kFlagInteger, .size = 1},
};

// The panels' backlight level; beyond what the vertical-speed window can
// show, the window goes blank.
constexpr OutputRule kRules[] = {
    {.on = tok::MIP_LIGHT, .kind = RuleKind::Level, .a = 30},
    {.on = tok::MCP_VSSEL, .kind = RuleKind::BlankOutside, .a = -9900, .b = 9900},
    {.on = tok::MCP_VSSEL, .kind = RuleKind::Negative, .to = tok::MCP_NEGVS},
    {.on = tok::MCP_VSSEL, .kind = RuleKind::Equals, .to = tok::MCP_HIDEVS, .a = 0},
    {.on = tok::MCP_NEGVS, .kind = RuleKind::Negative, .from = tok::MCP_VSSEL, .to = tok::MCP_NEGVS},
    {.on = tok::MCP_HIDEVS, .kind = RuleKind::Negative, .from = tok::MCP_VSSEL, .to = tok::MCP_NEGVS,
     .when = RuleWhen::ValueIs, .whenValue = 0},
};

constexpr RowSet kSets[] = {
    {.name = "default-buttons", .inputs = kButtonInputs},
    {.name = "default-controls", .inputs = kControlInputs},
    {.name = "default-selections", .outputs = kSelectionOutputs, .rules = kRules},
    {.name = "default-modes", .outputs = kModeOutputs},
};
constexpr const char* kInputTable[] = {"common", "autopilot-knobs", "default-buttons", "guidance-panel-knobs",
                                       "default-controls"};
constexpr const char* kOutputTable[] = {"common", "default-selections", "autopilot-lamps", "default-modes"};
constexpr SimulatorLayout kLayouts[] = {{.inputSets = kInputTable, .outputSets = kOutputTable}};

}  // namespace

const ProfileData kDefaultProfile{.name = "Default", .layouts = kLayouts, .sets = kSets};
