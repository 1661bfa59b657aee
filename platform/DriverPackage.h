#pragma once
// Installing a device driver package from its information file.
//
// Windows: DiInstallDriverA of the driver-installation library "newdev.dll",
// loaded at run time and looked up by name, called with no parent window and
// flags 0. POSIX has no such library: the outcome is always NoLibrary.
#include <cstdint>

namespace platform {

struct DriverInstallOutcome {
    enum Stage { NoLibrary, NoFunction, Called } stage = NoLibrary;
    bool installed = false;     // the call succeeded
    std::uint32_t error = 0;    // the system's error number after a failed call
};

DriverInstallOutcome installDriverPackage(const char* informationFile);

}  // namespace platform
