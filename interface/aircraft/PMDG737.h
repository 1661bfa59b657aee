#pragma once
// The PMDG 737 for Flight Simulator 2004: driven by its keyboard shortcuts and
// read through its FSUIPC offsets. Chosen by the module scan
// ("pmdg_737ng_main.gau"); it locates "PMDG_ACS.GAU" in the simulator, though
// none of its rows reads the simulator's memory.
#include "interface/aircraft/Aircraft.h"

class PMDG737 : public Aircraft {
public:
    PMDG737();
    double deriveValue(int row) override;
};
