#pragma once
// A file loaded into this process as one of its modules, at an address the
// caller chooses, with a writable image: other processes then find it in this
// process's module list under the file's name and can read its memory, as they
// find an add-on's module in a simulator.
//
// Windows: LoadLibrary of the file, which must be a library image based at the
// chosen address that cannot be moved (no relocations); FreeLibrary unloads it.
// POSIX: the file mapped privately, readable and writable, at the chosen
// address (never over a mapping that is there already); the module list of
// /proc shows it under its path while it is mapped. The file must hold at least
// the image's size.
#include <cstddef>
#include <cstdint>

namespace platform {

class ModuleImage {
public:
    ModuleImage() = default;
    ~ModuleImage() { unload(); }
    ModuleImage(const ModuleImage&) = delete;
    ModuleImage& operator=(const ModuleImage&) = delete;

    // Loads `path` at `address` with an image of `size` bytes (replacing one held
    // before). False when the address is taken or the file cannot be loaded there.
    bool load(const char* path, std::uintptr_t address, std::size_t size);
    void unload();
    bool isLoaded() const { return base_ != nullptr; }

    std::uint8_t* data() const { return base_; }
    std::uintptr_t address() const { return reinterpret_cast<std::uintptr_t>(base_); }
    std::size_t size() const { return size_; }

private:
    std::uint8_t* base_ = nullptr;
    std::size_t size_ = 0;
    void* handle_ = nullptr;  // Windows: the module handle
};

}  // namespace platform
