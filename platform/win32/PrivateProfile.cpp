#include <windows.h>

#include "platform/PrivateProfile.h"

namespace platform {

std::size_t getProfileString(const char* section, const char* key, const char* defaultValue,
                             char* buffer, std::size_t size, const char* file) {
    if (!buffer || size == 0) return 0;
    return GetPrivateProfileStringA(section, key, defaultValue ? defaultValue : "", buffer,
                                    static_cast<DWORD>(size), file);
}

bool writeProfileString(const char* section, const char* key, const char* value, const char* file) {
    return WritePrivateProfileStringA(section, key, value, file) != 0;
}

}  // namespace platform
