/*
 * Runs one driver installation through the platform layer and folds its outcome into a single
 * number. The stage is judged first, because the error number counts only once the installation
 * function was called.
 */
#include "interface/core/DriverInstaller.h"

namespace {

// The system's error numbers that have a result of their own.
constexpr std::uint32_t kFileNotFound = 2;
constexpr std::uint32_t kAccessDenied = 5;
constexpr std::uint32_t kInvalidFlags = 1004;

}  // namespace

int driverInstallResult(const platform::DriverInstallOutcome& outcome) {
    switch (outcome.stage) {
    case platform::DriverInstallOutcome::NoLibrary: return -1;
    case platform::DriverInstallOutcome::NoFunction: return -2;
    case platform::DriverInstallOutcome::Called: break;
    }
    if (outcome.installed) return 0;
    switch (outcome.error) {
    case kFileNotFound: return -4;
    case kAccessDenied: return -3;
    case kInvalidFlags: return -5;
    // Other errors, 87 for instance, share -3 with access denied.
    default: return -3;
    }
}

int installDriver(const char* file) { return driverInstallResult(platform::installDriverPackage(file)); }
