#pragma once
// The Feelthere 737 (Flight Simulator 2004 and FSX): the autopilot's lights and
// vertical speed read from the add-on gauge's own memory in the simulator
// process, its buttons as the add-on's keyboard shortcuts. Chosen by the
// module scan ("b733main.gau"; id 3 with Flight Simulator 2004, 4 otherwise).
#include "interface/aircraft/Aircraft.h"

class PIC737 : public Aircraft {
public:
    PIC737();
    // FSX and Prepar3D: the gauge's FSX layout, with its own output table.
    void setSimVersion(Simulator version) override;
    double deriveValue(int row) override;
};
