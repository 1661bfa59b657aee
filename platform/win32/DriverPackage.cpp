/*
 * Installs a driver package through DiInstallDriverA, which is looked up at run time so that the
 * program can start where newdev.dll lacks it. The outcome's stage tells how far the attempt got.
 */
#include <windows.h>

#include "platform/DriverPackage.h"

namespace platform {

DriverInstallOutcome installDriverPackage(const char* informationFile) {
    DriverInstallOutcome outcome;
    HMODULE library = LoadLibraryA("newdev.dll");
    if (!library) return outcome;
    using DiInstallDriverFn = BOOL(WINAPI*)(HWND, LPCSTR, DWORD, PBOOL);
    auto install =
        reinterpret_cast<DiInstallDriverFn>(reinterpret_cast<void*>(GetProcAddress(library, "DiInstallDriverA")));
    if (!install) {
        outcome.stage = DriverInstallOutcome::NoFunction;
        FreeLibrary(library);
        return outcome;
    }
    outcome.stage = DriverInstallOutcome::Called;
    BOOL rebootNeeded = FALSE;  // asked for by the call, not used
    SetLastError(0);
    outcome.installed = install(nullptr, informationFile, 0, &rebootNeeded) != FALSE;
    // Read before FreeLibrary, which could change the last error.
    if (!outcome.installed) outcome.error = GetLastError();
    FreeLibrary(library);
    return outcome;
}

}  // namespace platform
