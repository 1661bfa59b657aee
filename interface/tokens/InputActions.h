#pragma once
// Input actions: what an input row does when a device element bound to it
// reports a value. The simulator link calls SendEvent for every row that the
// core does not hand to the profile (action kind 8).
#include <cstdint>

#include "interface/tokens/DataSource.h"
#include "interface/tokens/MapRows.h"

// Repetitions (keystrokes, events, rotary detents) are |value|, at least 1 and at
// most this many: a rotary reports its detents in a signed byte, and a runaway
// value from a device must not hold the main thread for ever.
inline constexpr int kMaxRepeats = 128;
int repeatCount(std::int32_t value);

// Performs `row` for an element of type `elementType` (1 rotary, 2 switch, 6 axis,
// 9 value) that reported `value`:
//   kind 2   rotary and switch: the control |value| times (at least once) with the
//            row's parameter; axis and value: once with `value` as parameter;
//   kind 3/5 switch: the operation once with `value` (operation layout only);
//            rotary: operation layout |value| times with 1, or stepping by `value`;
//   kind 4   the keystroke |value| times, at least once, for any element type;
//   kind 11  switch: the module variable := `value`;
//   others   nothing.
// Returns the result of the last simulator call, 0 when nothing was done.
int SendEvent(DataSource& source, int elementType, const InputRow& row, std::int32_t value);

// Operation layout, once, with argument `argument` (for the follow operation).
// `kind` is the row's action kind, which is also the data-source kind (3 or 5).
// Returns the write's result; 0 for an unknown operation, which writes nothing.
int PerformOperation(DataSource& source, int kind, const OffsetAction& action, std::int32_t argument);

// Stepping layout by `steps` detents (beyond 5 at once each detent counts
// twice). Returns the new value truncated toward zero.
std::int32_t PerformStepping(DataSource& source, int kind, const OffsetAction& action, std::int32_t steps);
