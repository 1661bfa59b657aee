#pragma once
// "/dpinst": installing a device driver package from the command line.
#include <cstdint>

#include "platform/DriverPackage.h"

// Installs the driver package whose information file is `file`: 0 success;
// -1 the system's driver-installation library cannot be loaded; -2 its
// installation function is missing; -3 access denied or any other failure;
// -4 file not found; -5 invalid flags.
int installDriver(const char* file);
// The result of one installation attempt as installDriver reports it.
int driverInstallResult(const platform::DriverInstallOutcome& outcome);
