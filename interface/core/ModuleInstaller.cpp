#include "interface/core/ModuleInstaller.h"

// Module installation is not built yet: nothing is copied and nothing changes.
int installSimulatorModule(Simulator) { return 0; }
int ensureFSConnect() { return 0; }
