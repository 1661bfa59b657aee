#pragma once
// Libraries loaded at run time and the functions looked up in them by name.
//
// Windows: LoadLibraryA with the system's search, GetProcAddress, FreeLibrary.
// POSIX: dlopen/dlsym over the same names: backslashes in a path become
// slashes and a ".dll" ending (any letter case) becomes ".so", so
// "simconnect.dll" loads "simconnect.so". A bare name is looked for beside the
// running program first, as Windows does, then by the system's own search.
#include <string>

namespace platform {

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary() { unload(); }
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Loads `path` (replacing a library held before); false when it cannot be loaded.
    bool load(const char* path);
    void unload();
    bool isLoaded() const { return handle_ != nullptr; }
    // The address of the exported function or object `name`; null when missing.
    void* symbol(const char* name) const;

private:
    void* handle_ = nullptr;
};

// The Windows folder ("C:\Windows"), without a trailing separator. POSIX has
// none: $KR_WINDOWS_DIR when set (tests and side-by-side installs), else empty.
std::string windowsFolder();

}  // namespace platform
