#pragma once
// The rows with which the 737-style tables begin: pause, axes, gear, flaps,
// brakes, trim and the NAV radios as simulator events (input rows 0 to 24),
// and the gear position and NAV1 frequencies with their split (output rows 0
// to 6). The Default profile's tables begin with them and so do those of the
// add-on profiles built on the simulator's own controls.
#include <array>
#include <cstddef>

#include "interface/tokens/MapRows.h"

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
// receive the NAV1 split of the base profile.
inline constexpr OutputRow kCommonOutputs[] = {
    {.sourceKind = kSourceSimVariable, .token = tok::CTRL_GEARPOS, .address = 332, .flags = 0x02, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::NAV1_ACTVFREQ, .address = 24, .flags = 0x02, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::NAV1_STBYFREQ, .address = 872, .flags = 0x02, .size = 4},
    {.sourceKind = kSourceProfile, .token = tok::NAV1_STBYINT, .flags = 0x02, .size = 2},
    {.sourceKind = kSourceProfile, .token = tok::NAV1_STBYDEC, .flags = 0x02, .size = 2},
    {.sourceKind = kSourceProfile, .token = tok::NAV1_ACTVINT, .flags = 0x02, .size = 2},
    {.sourceKind = kSourceProfile, .token = tok::NAV1_ACTVDEC, .flags = 0x02, .size = 2},
};

static_assert(std::size(kCommonInputs) == 25 && std::size(kCommonOutputs) == 7);

// A table of `first`'s rows followed by `rest`'s, as constant data.
template <class Row, std::size_t A, std::size_t B>
constexpr std::array<Row, A + B> joinRows(const Row (&first)[A], const Row (&rest)[B]) {
    std::array<Row, A + B> rows{};
    for (std::size_t i = 0; i < A; ++i) rows[i] = first[i];
    for (std::size_t i = 0; i < B; ++i) rows[A + i] = rest[i];
    return rows;
}
