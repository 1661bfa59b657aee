#include <windows.h>

#include <string>

#include "platform/PrivateProfile.h"

namespace platform {

std::size_t getProfileString(const char* section, const char* key, const char* defaultValue,
                             char* buffer, std::size_t size, const char* file) {
    if (!buffer || size == 0) return 0;
    return GetPrivateProfileStringA(section, key, defaultValue ? defaultValue : "", buffer,
                                    static_cast<DWORD>(size), file);
}

bool writeProfileString(const char* section, const char* key, const char* value, const char* file) {
    if (!file) return false;
    const std::string path = file;
    // A bare name means the Windows folder to the profile functions: written in place.
    if (path.find_first_of("\\/") == std::string::npos)
        return WritePrivateProfileStringA(section, key, value, file) != 0;
    // The change is made on a copy that then takes the file's place in one step,
    // so a crash or a full disk leaves the old file or the new one, never a file
    // cut short.
    const std::string temp = path + ".kr-new";
    if (!CopyFileA(file, temp.c_str(), FALSE)) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND) return false;
        DeleteFileA(temp.c_str());  // no file yet: the copy starts empty
    }
    if (!WritePrivateProfileStringA(section, key, value, temp.c_str()) ||
        !MoveFileExA(temp.c_str(), file, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace platform
