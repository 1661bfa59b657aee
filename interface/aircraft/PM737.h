#pragma once
// Project Magenta 737: the glass-cockpit program's autopilot, EFIS and lights,
// driven and read through its FSUIPC offsets. Chosen through the profile list
// only.
#include "interface/aircraft/Aircraft.h"

class PM737 : public Aircraft {
public:
    PM737();
    double deriveValue(int row) override;
    // A value input (a selected course, speed, heading, altitude or vertical
    // speed): written to the program's offset named by the row.
    int profileAction(int elementType, const InputRow* row, int value) override;
};
