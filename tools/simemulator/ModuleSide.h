#pragma once
// The in-simulator module's side of the channel "KRIPCFILEMAP": it shows itself
// present (bit 0 of byte 0) and answers every posted request: a write stores
// the value, a read gives back what was stored (a numbered variable, number 1
// being the echo variable, or a named one).
#include "platform/SharedMemory.h"
#include "tools/simemulator/EmulatedSimulator.h"

class ModuleSide {
public:
    explicit ModuleSide(EmulatedSimulator& sim) : sim_(sim) {}
    bool start();
    // Answers a posted request, if any.
    void poll();
    // Present (true) or not.
    void setPresent(bool present);
    void stop() { setPresent(false); }

private:
    EmulatedSimulator& sim_;
    platform::SharedMemory memory_;
};
