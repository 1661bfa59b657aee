#pragma once
// "Aerosystem 737": a 737 whose autopilot program takes commands through a
// command word in FSUIPC offsets 0x7370 to 0x7378 and shows its state there.
// Chosen through the profile list only.
#include "interface/aircraft/Aircraft.h"

class AS737 : public Aircraft {
public:
    AS737();
    // Makes sure the program's offset 0x07E2 holds at least 100.
    void init() override;
    double deriveValue(int row) override;
    // The altitude (1) and vertical-speed (2) knobs: the step count added to the
    // selected value, sent as a command with its value.
    int profileAction(int elementType, const InputRow* row, int value) override;
};
