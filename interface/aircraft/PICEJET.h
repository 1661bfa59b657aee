#pragma once
// The Feelthere E-Jets: the guidance panel's and display controllers' settings
// written into the add-on gauge's own memory in the simulator process, the
// autopilot's buttons as the add-on's keyboard shortcuts, which go to the
// simulator's window. Chosen by the module scan ("ejet.gau").
#include "interface/aircraft/Aircraft.h"

class PICEJET : public Aircraft {
public:
    PICEJET();
};
