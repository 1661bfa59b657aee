/*
 * Supplies constant tables that profiles combine: input rows tie a token and a position to a
 * simulator event, output rows tie a token to a simulator variable or a value the profile fills,
 * and rules derive one token's value from another's. Rules name tokens and not row numbers, so a
 * table that takes a rule set must also hold the rows it names. kCommonRules finds its rows in
 * kCommonOutputs, while kVsModeWindowRules needs rows for MCP_VSSEL, MCP_NEGVS and MCP_HIDEVS that
 * no output set here has. The two knob sets send the same twelve events under different tokens, so
 * a changed event number belongs in both.
 */
#pragma once
// The rows with which the 737-style tables begin: pause, axes, gear, flaps,
// brakes, trim and the NAV radios as simulator events (input rows 0 to 24),
// and the gear position and NAV1 frequencies with their split (output rows 0
// to 6). The Default profile's tables begin with them and so do those of the
// add-on profiles built on the simulator's own controls; profiles that are data
// include them as the shared set "common" (SharedRowSets.h).
#include <cstddef>

#include "interface/aircraft/ProfileData.h"
#include "interface/tokens/MapRows.h"

// The place of a row is its number in any table that begins with this set: 0 and 1 pause and
// resume, 2 to 11 the axes, 12 to 18 the CTRL_ commands, 19 to 24 the radios. Inserting or moving
// a row shifts the numbers after it, in the profile's own rows too. Each token has one row here,
// at position 1 for pause, resume and the commands and at 0 for axes and radios. For example,
// CTRL_GEARUP at position 1 names event 66079, and its position 0 has no row in this set. The knob
// sets further down differ, with one event for each of the two positions.
inline constexpr InputRow kCommonInputs[] = {
    {.actionKind = kActionSimEvent, .token = tok::SIM_PAUSE, .position = 1, .event = {.controlNumber = 65794}},
    {.actionKind = kActionSimEvent, .token = tok::SIM_RESUME, .position = 1, .event = {.controlNumber = 65795}},
    {.actionKind = kActionSimEvent, .token = tok::AXIS_AILERON, .position = 0, .event = {.controlNumber = 65763}},
    {.actionKind = kActionSimEvent, .token = tok::AXIS_ELEVATOR, .position = 0, .event = {.controlNumber = 65762}},
    {.actionKind = kActionSimEvent, .token = tok::AXIS_RUDDER, .position = 0, .event = {.controlNumber = 65764}},
    {.actionKind = kActionSimEvent, .token = tok::AXIS_THROTTLE, .position = 0, .event = {.controlNumber = 65697}},
    {.actionKind = kActionSimEvent, .token = tok::AXIS_MIXTURE, .position = 0, .event = {.controlNumber = 65773}},
    {.actionKind = kActionSimEvent, .token = tok::AXIS_PROPELER, .position = 0, .event = {.controlNumber = 65767}},
    {.actionKind = kActionSimEvent, .token = tok::AXIS_FLAPS, .position = 0, .event = {.controlNumber = 65698}},
    {.actionKind = kActionSimEvent, .token = tok::AXIS_SPOILER, .position = 0, .event = {.controlNumber = 65786}},
    {.actionKind = kActionSimEvent, .token = tok::AXIS_BRAKE_LEFT, .position = 0, .event = {.controlNumber = 66387}},
    {.actionKind = kActionSimEvent, .token = tok::AXIS_BRAKE_RIGHT, .position = 0, .event = {.controlNumber = 66388}},
    {.actionKind = kActionSimEvent, .token = tok::CTRL_GEARUP, .position = 1, .event = {.controlNumber = 66079}},
    {.actionKind = kActionSimEvent, .token = tok::CTRL_GEARDOWN, .position = 1, .event = {.controlNumber = 66080}},
    {.actionKind = kActionSimEvent, .token = tok::CTRL_FLAPSUP, .position = 1, .event = {.controlNumber = 65595}},
    {.actionKind = kActionSimEvent, .token = tok::CTRL_FLAPSDOWN, .position = 1, .event = {.controlNumber = 65603}},
    {.actionKind = kActionSimEvent, .token = tok::CTRL_BRAKES, .position = 1, .event = {.controlNumber = 65588}},
    {.actionKind = kActionSimEvent, .token = tok::CTRL_TRIMUP, .position = 1, .event = {.controlNumber = 65615}},
    {.actionKind = kActionSimEvent, .token = tok::CTRL_TRIMDOWN, .position = 1, .event = {.controlNumber = 65607}},
    {.actionKind = kActionSimEvent, .token = tok::NAV1_TRF, .position = 0, .event = {.controlNumber = 66448}},
    {.actionKind = kActionSimEvent, .token = tok::NAV1_STBYFREQ, .position = 0, .event = {.controlNumber = 66447}},
    {.actionKind = kActionSimEvent, .token = tok::NAV1_ACTVFREQ, .position = 0, .event = {.controlNumber = 65708}},
    {.actionKind = kActionSimEvent, .token = tok::NAV2_TRF, .position = 0, .event = {.controlNumber = 66452}},
    {.actionKind = kActionSimEvent, .token = tok::NAV2_STBYFREQ, .position = 0, .event = {.controlNumber = 66451}},
    {.actionKind = kActionSimEvent, .token = tok::NAV2_ACTVFREQ, .position = 0, .event = {.controlNumber = 65709}},
};

// Source kind 1 rows name simulator variables by number; the kind 0 rows
// receive the NAV1 split (kCommonRules).
inline constexpr OutputRow kCommonOutputs[] = {
    {.sourceKind = kSourceSimVariable, .token = tok::CTRL_GEARPOS, .address = 332, .flags = kFlagInteger, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::NAV1_ACTVFREQ, .address = 24, .flags = kFlagInteger, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::NAV1_STBYFREQ, .address = 872, .flags = kFlagInteger, .size = 4},
    {.sourceKind = kSourceProfile, .token = tok::NAV1_STBYINT, .flags = kFlagInteger, .size = 2},
    {.sourceKind = kSourceProfile, .token = tok::NAV1_STBYDEC, .flags = kFlagInteger, .size = 2},
    {.sourceKind = kSourceProfile, .token = tok::NAV1_ACTVINT, .flags = kFlagInteger, .size = 2},
    {.sourceKind = kSourceProfile, .token = tok::NAV1_ACTVDEC, .flags = kFlagInteger, .size = 2},
};

// Stops the build when a row is added or removed without thought for the tables that begin with
// these sets. With 25 inputs, numbered 0 to 24, a profile's own input rows start at 25; with 7
// outputs, three simulator variables and the four parts of the NAV1 split, its own output rows
// start at 7. An eighth common output would move them to 8. Only the counts are checked, so two
// rows that swap places still compile. The rules below need no such check, because they find their
// rows by token.
static_assert(std::size(kCommonInputs) == 25 && std::size(kCommonOutputs) == 7);

// The NAV1 frequencies split into the integer and hundredths the displays show.
inline constexpr OutputRule kCommonRules[] = {
    {.on = tok::NAV1_STBYFREQ, .kind = RuleKind::IntegerPart, .to = tok::NAV1_STBYINT},
    {.on = tok::NAV1_STBYFREQ, .kind = RuleKind::Hundredths, .to = tok::NAV1_STBYDEC},
    {.on = tok::NAV1_ACTVFREQ, .kind = RuleKind::IntegerPart, .to = tok::NAV1_ACTVINT},
    {.on = tok::NAV1_ACTVFREQ, .kind = RuleKind::Hundredths, .to = tok::NAV1_ACTVDEC},
};

// Row sets that several profiles built on the simulator's own autopilot share.

// The autopilot panel's knobs as the simulator's autopilot events.
inline constexpr InputRow kAutopilotKnobInputs[] = {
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
};

// The E-Jet guidance panel's knobs, the same events.
inline constexpr InputRow kGuidancePanelKnobInputs[] = {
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
};

// The panels' light switch and the autopilot's selected values.
inline constexpr OutputRow kAutopilotSelectionOutputs[] = {
    {.sourceKind = kSourceSimVariable, .token = tok::MIP_LIGHT, .address = 10, .flags = kFlagInteger, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_RCRS, .address = 54, .flags = kFlagInteger, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_ALTSEL, .address = 109, .flags = kFlagInteger, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_HDGSEL, .address = 107, .flags = kFlagInteger, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_IAS, .address = 116, .flags = kFlagInteger, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_LCRS, .address = 45, .flags = kFlagInteger, .size = 4},
};

// The autopilot's mode lamps.
inline constexpr OutputRow kAutopilotLampOutputs[] = {
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_VOR, .address = 105, .flags = kFlagInteger, .size = 4, .parameter = 1},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_HDG, .address = 106, .flags = kFlagInteger, .size = 4, .parameter = 1},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_APP, .address = 112, .flags = kFlagInteger, .size = 4, .parameter = 1},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_VS, .address = 119, .flags = kFlagInteger, .size = 4, .parameter = 1},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_ALT, .address = 108, .flags = kFlagInteger, .size = 4, .parameter = 1},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_SPEED, .address = 115, .flags = kFlagInteger, .size = 4, .parameter = 1},
};

// The vertical-speed window of a panel that shows it in V/S mode only, with its
// sign: rules alone, for tables that have those rows.
inline constexpr OutputRule kVsModeWindowRules[] = {
    {.on = tok::MCP_VSSEL, .kind = RuleKind::Negative, .to = tok::MCP_NEGVS},
    {.on = tok::MCP_VSSEL, .kind = RuleKind::Differs, .from = tok::MCP_VS, .to = tok::MCP_HIDEVS, .a = 1},
    {.on = tok::MCP_VS, .kind = RuleKind::Differs, .to = tok::MCP_HIDEVS, .a = 1},
    {.on = tok::MCP_VS, .kind = RuleKind::Negative, .from = tok::MCP_VSSEL, .to = tok::MCP_NEGVS},
};
