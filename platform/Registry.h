#pragma once
// Text values under HKEY_LOCAL_MACHINE.
//
// Windows: the real registry, read as the running program sees it (a 32-bit
// program is redirected by the system; callers that want the 32-bit view from a
// 64-bit program name SOFTWARE\Wow6432Node themselves).
//
// POSIX has no registry. Its stand-in is a file in the settings-file format:
// the section is the key path below HKEY_LOCAL_MACHINE (backslashes, compared
// without regard to case), the key is the value name. The file is
// $KR_HKLM_FILE when that is set, else /etc/kestrova/hklm.ini. Tests and
// installers seed it; a missing file reads as an empty registry.
#include <cstddef>

namespace platform {

bool readMachineText(const char* key, const char* valueName, char* buffer, std::size_t size);

}  // namespace platform
