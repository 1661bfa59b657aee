#include <windows.h>

#include <cstring>

#include "platform/Registry.h"

namespace platform {

bool readMachineText(const char* key, const char* valueName, char* buffer, std::size_t size) {
    if (!key || !valueName || !buffer || size == 0) return false;
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
    DWORD type = 0;
    DWORD length = static_cast<DWORD>(size);
    LONG r = RegQueryValueExA(handle, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &length);
    RegCloseKey(handle);
    if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
    // Stored strings need not carry their terminator; a value that fills the
    // buffer without one does not fit.
    if (length > 0 && buffer[length - 1] == '\0') return true;
    if (length >= size) return false;
    buffer[length] = '\0';
    return true;
}

}  // namespace platform
