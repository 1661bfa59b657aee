// The simulator's own autopilot, radios and lights through its variables and
// events: the profile of any aircraft that no add-on profile serves.
#include "interface/aircraft/BuiltInProfiles.h"
#include "interface/aircraft/CommonRows.h"
#include "interface/base/Simulator.h"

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

// X-Plane: the same panels through its stock datarefs and commands. What
// X-Plane has no stock equivalent for is left out: the yaw damper, CWS, the
// speed and bank buttons, the course knobs, the barometer, NAV2, the axes,
// gear, flaps, brakes, trim and pause, the radio's frequency set, and the HDG,
// ALT HOLD and A/T lamps.
constexpr InputRow command(std::uint32_t token, std::uint8_t position, const char* path) {
    return {.actionKind = kActionCommand, .token = token, .position = position, .command = path};
}
constexpr OutputRow dataref(std::uint32_t token, const char* path, std::int16_t index = -1) {
    return {.sourceKind = kSourceDataref, .token = token, .dataref = {.path = path, .index = index, .rate = 20}};
}

constexpr InputRow kXPlaneInputs[] = {
    // The autopilot panel's buttons, on their release as above.
    command(tok::MCP_CMDA, 0, "sim/autopilot/servos_toggle"),
    command(tok::MCP_VS, 0, "sim/autopilot/vertical_speed"),
    command(tok::MCP_ALT, 0, "sim/autopilot/altitude_hold"),
    command(tok::MCP_VOR, 0, "sim/autopilot/NAV"),
    command(tok::MCP_APP, 0, "sim/autopilot/approach"),
    command(tok::MCP_HDG, 0, "sim/autopilot/heading"),
    command(tok::MCP_LFD, 0, "sim/autopilot/fdir_toggle"),
    command(tok::MCP_LFD, 1, "sim/autopilot/fdir_toggle"),
    command(tok::MCP_AT, 0, "sim/autopilot/autothrottle_toggle"),
    command(tok::MCP_AT, 1, "sim/autopilot/autothrottle_toggle"),
    // Its knobs.
    command(tok::MCP_VSSEL, 0, "sim/autopilot/vertical_speed_down"),
    command(tok::MCP_VSSEL, 1, "sim/autopilot/vertical_speed_up"),
    command(tok::MCP_ALTSEL, 0, "sim/autopilot/altitude_down"),
    command(tok::MCP_ALTSEL, 1, "sim/autopilot/altitude_up"),
    command(tok::MCP_HDGSEL, 0, "sim/autopilot/heading_down"),
    command(tok::MCP_HDGSEL, 1, "sim/autopilot/heading_up"),
    command(tok::MCP_IAS, 0, "sim/autopilot/airspeed_down"),
    command(tok::MCP_IAS, 1, "sim/autopilot/airspeed_up"),
    // The guidance panel.
    command(tok::GP_AP, 0, "sim/autopilot/servos_toggle"),
    command(tok::GP_VS, 0, "sim/autopilot/vertical_speed"),
    command(tok::GP_ALT, 0, "sim/autopilot/altitude_hold"),
    command(tok::GP_NAV, 0, "sim/autopilot/NAV"),
    command(tok::GP_APP, 0, "sim/autopilot/approach"),
    command(tok::GP_HDG, 0, "sim/autopilot/heading"),
    command(tok::GP_RFD, 0, "sim/autopilot/fdir_toggle"),
    command(tok::GP_LFD, 0, "sim/autopilot/fdir_toggle"),
    command(tok::GP_AT, 0, "sim/autopilot/autothrottle_toggle"),
    command(tok::GP_VSSEL, 0, "sim/autopilot/vertical_speed_down"),
    command(tok::GP_VSSEL, 1, "sim/autopilot/vertical_speed_up"),
    command(tok::GP_ALTSEL, 0, "sim/autopilot/altitude_down"),
    command(tok::GP_ALTSEL, 1, "sim/autopilot/altitude_up"),
    command(tok::GP_HDGSEL, 0, "sim/autopilot/heading_down"),
    command(tok::GP_HDGSEL, 1, "sim/autopilot/heading_up"),
    command(tok::GP_SPEEDSEL, 0, "sim/autopilot/airspeed_down"),
    command(tok::GP_SPEEDSEL, 1, "sim/autopilot/airspeed_up"),
    // The NAV radio: the transfer switch, and the standby's knobs (MHz, kHz).
    command(tok::NAV1_TRF, 0, "sim/radios/nav1_standy_flip"),
    command(tok::NAV_ROTSTBYINT, 0, "sim/radios/stby_nav1_coarse_down"),
    command(tok::NAV_ROTSTBYINT, 1, "sim/radios/stby_nav1_coarse_up"),
    command(tok::NAV_ROTSTBYDEC, 0, "sim/radios/stby_nav1_fine_down"),
    command(tok::NAV_ROTSTBYDEC, 1, "sim/radios/stby_nav1_fine_up"),
};

constexpr OutputRow kXPlaneOutputs[] = {
    // The NAV1 pair, in X-Plane's 10 kHz units.
    dataref(tok::NAV1_ACTVFREQ, "sim/cockpit2/radios/actuators/nav1_frequency_hz"),
    dataref(tok::NAV1_STBYFREQ, "sim/cockpit2/radios/actuators/nav1_standby_frequency_hz"),
    {.sourceKind = kSourceProfile, .token = tok::NAV1_STBYINT, .flags = kFlagInteger, .size = 2},
    {.sourceKind = kSourceProfile, .token = tok::NAV1_STBYDEC, .flags = kFlagInteger, .size = 2},
    {.sourceKind = kSourceProfile, .token = tok::NAV1_ACTVINT, .flags = kFlagInteger, .size = 2},
    {.sourceKind = kSourceProfile, .token = tok::NAV1_ACTVDEC, .flags = kFlagInteger, .size = 2},
    // The panel lights' rheostat, and the selected values.
    dataref(tok::MIP_LIGHT, "sim/cockpit2/switches/panel_brightness_ratio", 0),
    dataref(tok::MCP_VSSEL, "sim/cockpit2/autopilot/vvi_dial_fpm"),
    dataref(tok::MCP_ALTSEL, "sim/cockpit2/autopilot/altitude_dial_ft"),
    dataref(tok::MCP_HDGSEL, "sim/cockpit2/autopilot/heading_dial_deg_mag_pilot"),
    dataref(tok::MCP_IAS, "sim/cockpit2/autopilot/airspeed_dial_kts_mach"),
    dataref(tok::MCP_LCRS, "sim/cockpit2/radios/actuators/nav1_obs_deg_mag_pilot"),
    // The lamps: the statuses are 0 off, 1 armed, 2 captured; VOR/LOC lights
    // while NAV is armed.
    dataref(tok::MCP_VOR, "sim/cockpit2/autopilot/hnav_armed"),
    dataref(tok::MCP_APP, "sim/cockpit2/autopilot/approach_status"),
    dataref(tok::MCP_VS, "sim/cockpit2/autopilot/vvi_status"),
    dataref(tok::MCP_SPEED, "sim/cockpit2/autopilot/speed_status"),
    dataref(tok::MCP_RFD, "sim/cockpit2/autopilot/flight_director_mode"),
    dataref(tok::MCP_LFD, "sim/cockpit2/autopilot/flight_director_mode"),
    dataref(tok::MCP_CMDA, "sim/cockpit/autopilot/autopilot_mode"),
    dataref(tok::MCP_MACH, "sim/cockpit2/autopilot/airspeed_is_mach"),
    {.sourceKind = kSourceProfile, .token = tok::MCP_NEGVS, .flags = kFlagInteger, .size = 1},
    {.sourceKind = kSourceProfile, .token = tok::MCP_HIDEVS, .flags = kFlagInteger, .size = 1},
    {.sourceKind = kSourceProfile, .token = tok::MCP_HIDEIAS, .flags = kFlagInteger, .size = 1},
};

constexpr OutputRule kXPlaneRules[] = {
    {.on = tok::NAV1_STBYFREQ, .kind = RuleKind::Scale, .a = 1, .b = 100},
    {.on = tok::NAV1_STBYFREQ, .kind = RuleKind::IntegerPart, .to = tok::NAV1_STBYINT},
    {.on = tok::NAV1_STBYFREQ, .kind = RuleKind::Hundredths, .to = tok::NAV1_STBYDEC},
    {.on = tok::NAV1_ACTVFREQ, .kind = RuleKind::Scale, .a = 1, .b = 100},
    {.on = tok::NAV1_ACTVFREQ, .kind = RuleKind::IntegerPart, .to = tok::NAV1_ACTVINT},
    {.on = tok::NAV1_ACTVFREQ, .kind = RuleKind::Hundredths, .to = tok::NAV1_ACTVDEC},
    {.on = tok::MCP_VOR, .kind = RuleKind::Differs, .a = 0},
    {.on = tok::MCP_APP, .kind = RuleKind::Differs, .a = 0},
    {.on = tok::MCP_VS, .kind = RuleKind::Differs, .a = 0},
    {.on = tok::MCP_SPEED, .kind = RuleKind::Differs, .a = 0},
    {.on = tok::MCP_RFD, .kind = RuleKind::Differs, .a = 0},
    {.on = tok::MCP_LFD, .kind = RuleKind::Differs, .a = 0},
    // Mode 2: the autopilot flies (1 is the flight director alone).
    {.on = tok::MCP_CMDA, .kind = RuleKind::Equals, .a = 2},
};

constexpr RowSet kSets[] = {
    {.name = "default-buttons", .inputs = kButtonInputs},
    {.name = "default-controls", .inputs = kControlInputs},
    {.name = "default-selections", .outputs = kSelectionOutputs, .rules = kRules},
    {.name = "default-modes", .outputs = kModeOutputs},
    // The backlight level and the vertical-speed window as for the other simulators.
    {.name = "default-xplane", .inputs = kXPlaneInputs, .outputs = kXPlaneOutputs, .rules = kXPlaneRules},
    {.name = "default-xplane-rules", .rules = kRules},
};
constexpr const char* kInputTable[] = {"common", "autopilot-knobs", "default-buttons", "guidance-panel-knobs",
                                       "default-controls"};
constexpr const char* kOutputTable[] = {"common", "default-selections", "autopilot-lamps", "default-modes"};
constexpr const char* kXPlaneInputTable[] = {"default-xplane"};
constexpr const char* kXPlaneOutputTable[] = {"default-xplane", "default-xplane-rules"};
constexpr SimulatorLayout kLayouts[] = {
    {.generation = kXPlaneGeneration, .inputSets = kXPlaneInputTable, .outputSets = kXPlaneOutputTable},
    {.inputSets = kInputTable, .outputSets = kOutputTable},
};

}  // namespace

const ProfileData kDefaultProfile{.name = "Default", .layouts = kLayouts, .sets = kSets};
