#pragma once
// The simulator events that input rows name by control number (65536 plus the
// control's index in the simulator's own numbering), with their SimConnect
// event names. Flight Simulator 2004 takes control numbers as they are; FSX and
// Prepar3D map each to its name (FSXComm::SetEventKeys).
#include <cstdint>

struct SimEvent {
    std::uint32_t controlNumber = 0;
    char name[32] = {};
};

inline constexpr int kSimEventCount = 61;
extern const SimEvent kSimEvents[kSimEventCount];

// The first row with `controlNumber`; -1 when none has it.
int findSimEvent(std::uint32_t controlNumber);
// The row whose name is `name` (letter case ignored); -1 when none.
int findSimEventByName(const char* name);
