// Run-time libraries over dlopen: see platform/DynamicLibrary.h.
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/Files.h"

namespace platform {

namespace {

// Turns "plugins\Foo.DLL" into "plugins/Foo.so"; the suffix matches in any case, and a name that
// is only ".dll" stays as it is.
std::string nativePath(const char* path) {
    std::string p = path;
    for (char& c : p)
        if (c == '\\') c = '/';
    if (p.size() > 4 && strcasecmp(p.c_str() + p.size() - 4, ".dll") == 0) p.replace(p.size() - 4, 4, ".so");
    return p;
}

}  // namespace

bool DynamicLibrary::load(const char* path) {
    // Dropping the old library first means a failed load leaves the object empty.
    unload();
    if (!path || !*path) return false;
    std::string native = nativePath(path);
    // A bare name is tried beside the program first; dlopen given a name without a slash searches
    // the system's library paths instead.
    if (native.find('/') == std::string::npos) {
        std::string self = executablePath();
        std::size_t slash = self.rfind('/');
        if (slash != std::string::npos) {
            std::string beside = self.substr(0, slash + 1) + native;
            if (access(beside.c_str(), F_OK) == 0) handle_ = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
        }
    }
    // The handle is also still null here when the copy beside the program exists but fails to
    // load.
    if (!handle_) handle_ = dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle_ != nullptr;
}

void DynamicLibrary::unload() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
}

void* DynamicLibrary::symbol(const char* name) const {
    if (!handle_ || !name) return nullptr;
    return dlsym(handle_, name);
}

std::string windowsFolder() {
    const char* folder = std::getenv("KR_WINDOWS_DIR");
    return folder ? folder : "";
}

}  // namespace platform
