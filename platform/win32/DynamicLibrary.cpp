/*
 * Holds one loaded DLL at a time. Loading drops the previous one first, so symbols taken from it
 * must no longer be used.
 */
#include <windows.h>

#include "platform/DynamicLibrary.h"

namespace platform {

bool DynamicLibrary::load(const char* path) {
    unload();
    if (!path || !*path) return false;
    handle_ = reinterpret_cast<void*>(LoadLibraryA(path));
    return handle_ != nullptr;
}

void DynamicLibrary::unload() {
    if (handle_) FreeLibrary(reinterpret_cast<HMODULE>(handle_));
    handle_ = nullptr;
}

void* DynamicLibrary::symbol(const char* name) const {
    if (!handle_ || !name) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle_), name));
}

std::string windowsFolder() {
    char buffer[MAX_PATH] = {};
    UINT n = GetWindowsDirectoryA(buffer, sizeof buffer);
    // A result as large as the buffer or larger is the size needed, not a path.
    if (n == 0 || n >= sizeof buffer) return {};
    return std::string(buffer, n);
}

}  // namespace platform
