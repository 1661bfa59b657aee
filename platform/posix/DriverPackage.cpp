#include "platform/DriverPackage.h"

namespace platform {

// No driver-installation library here.
DriverInstallOutcome installDriverPackage(const char*) { return {}; }

}  // namespace platform
