#pragma once
// The profile of every aircraft without a profile of its own: the simulator's
// own autopilot, radios and controls through the standard events and variables.
#include "interface/aircraft/Aircraft.h"

class Default : public Aircraft {
public:
    Default();
    double deriveValue(int row) override;
};
