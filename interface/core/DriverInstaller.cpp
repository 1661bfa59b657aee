#include "interface/core/DriverInstaller.h"

// Driver installation is not built yet: every request fails, so the caller tells
// the user to install the driver by hand.
int installDriver(const char*) { return -1; }
