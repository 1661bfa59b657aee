#pragma once
// Preparing the simulators for the in-simulator module.
#include "interface/base/Settings.h"

// Copies the module into the simulator's Modules folder and adds it to its
// add-on list when needed; returns 1 when it changed something.
int installSimulatorModule(Simulator simulator);
// Makes sure FSConnect is present in Flight Simulator 2004's module folder.
int ensureFSConnect();
