#pragma once
// An add-on's module in the emulator's process: a file of the add-on's name,
// loaded as a module of this process, whose memory the stand-in fills at the
// add-on's offsets. KRInterface then finds it in the simulator's module list
// and reads (and writes) its memory as it would the add-on's own:
//
//     AddonModule gauge;
//     std::string error;
//     if (!gauge.load(folder, "ejet.gau", {.imageSize = 0x1D8000}, &error)) ...
//     gauge.putU32(0x1D231C, gauge.address(0x1D3000));  // a pointer the gauge keeps
//     gauge.putF32(0x1D4990, 1.5f);
//     gauge.unload();                                     // gone from the module list
//
// The file is a library image with no code (Windows loads it as one; POSIX
// maps it), based below 4 GiB since the simulators' add-ons keep 32-bit
// pointers. Offsets count from the load address; the first 4 KiB are the
// image's headers and cannot be written. The image can carry a file version,
// which the system's version functions read from the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ModuleImage.h"

class AddonModule {
public:
    static constexpr std::uint32_t kHeaderSize = 0x1000;

    struct Options {
        std::uint32_t imageSize = 0x10000;  // bytes from the load address (rounded up to 4 KiB)
        // File version: major, minor, build, revision; all 0: the file has none.
        std::uint16_t version[4] = {0, 0, 0, 0};
    };

    AddonModule() = default;
    ~AddonModule() { unload(); }
    AddonModule(const AddonModule&) = delete;
    AddonModule& operator=(const AddonModule&) = delete;

    // Writes `folder`/`name` and loads it (unloading one held before). False,
    // with the reason in `error`, when the folder cannot be written or no free
    // place below 4 GiB takes the image.
    bool load(const std::string& folder, const std::string& name, const Options& options, std::string* error = nullptr);
    // Unloads the module and removes its file.
    void unload();
    bool loaded() const { return image_.isLoaded(); }

    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }
    std::uint32_t base() const { return static_cast<std::uint32_t>(image_.address()); }
    std::uint32_t size() const { return static_cast<std::uint32_t>(image_.size()); }
    // The address of `offset` in this process (what the module's pointers hold).
    std::uint32_t address(std::uint32_t offset) const { return base() + offset; }
    // The offset of `address` in the image; false outside it.
    bool offsetOf(std::uint32_t address, std::uint32_t& offset) const;

    // The image's bytes at `offset`; false (nothing done) outside the image,
    // in the headers (writes) or while not loaded.
    bool write(std::uint32_t offset, const void* bytes, std::size_t count);
    bool read(std::uint32_t offset, void* bytes, std::size_t count) const;
    bool putU32(std::uint32_t offset, std::uint32_t value);
    bool putF32(std::uint32_t offset, float value);
    std::uint32_t u32(std::uint32_t offset) const;  // 0 outside the image
    float f32(std::uint32_t offset) const;

    // The library image's file for a module based at `base`: headers, a
    // writable data section up to `options.imageSize` and, with a version, a
    // version resource after it. Its bytes past the headers and the resource
    // are zeros that the file need not hold.
    static std::string imageFile(std::uint32_t base, const Options& options);
    // The image's size in memory for `options` (the data and the resource).
    static std::uint32_t imageSize(const Options& options);

private:
    platform::ModuleImage image_;
    std::string name_, path_;
};
