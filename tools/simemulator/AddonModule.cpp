#include "tools/simemulator/AddonModule.h"

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/Files.h"

namespace {

constexpr std::uint32_t kPage = 0x1000;
constexpr std::uint32_t kFileAlignment = 0x200;
// Where the images go: the low half of the 32-bit space, away from where the
// systems put programs, libraries and their heaps.
constexpr std::uint32_t kFirstBase = 0x30000000;
constexpr std::uint32_t kLastBase = 0x70000000;
constexpr std::uint32_t kBaseStep = 0x01000000;

constexpr std::uint32_t roundUp(std::uint32_t value, std::uint32_t to) { return (value + to - 1) / to * to; }

// Little-endian fields at fixed places of a byte string.
struct Bytes {
    std::string data;
    explicit Bytes(std::size_t size) : data(size, '\0') {}
    void u16(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 2; ++i) data[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    void u32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) data[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    void text(std::size_t at, const char* s) { std::memcpy(&data[at], s, std::strlen(s)); }
};

bool hasVersion(const AddonModule::Options& options) {
    return (options.version[0] | options.version[1] | options.version[2] | options.version[3]) != 0;
}

std::uint32_t dataEnd(const AddonModule::Options& options) {
    const std::uint32_t end = roundUp(options.imageSize, kPage);
    return end < 2 * kPage ? 2 * kPage : end;  // headers and at least one page of data
}

// The resource section holding the version resource (type 16, name 1, US
// English), for a section placed at `rva`.
std::string versionResource(std::uint32_t rva, const AddonModule::Options& options) {
    constexpr std::uint32_t kInfoAt = 0x58, kInfoSize = 92;
    Bytes b(kInfoAt + kInfoSize);
    auto directory = [&b](std::size_t at, std::uint32_t id, std::uint32_t target) {
        b.u16(at + 14, 1);  // one entry by id
        b.u32(at + 16, id);
        b.u32(at + 20, target);
    };
    directory(0x00, 16, 0x80000000u | 0x18);
    directory(0x18, 1, 0x80000000u | 0x30);
    directory(0x30, 0x0409, 0x48);
    b.u32(0x48, rva + kInfoAt);  // the data entry: where and how long
    b.u32(0x4C, kInfoSize);
    // VS_VERSIONINFO: lengths, type, the key in UTF-16, padding, the fixed info.
    b.u16(kInfoAt + 0, kInfoSize);
    b.u16(kInfoAt + 2, 52);
    const char* key = "VS_VERSION_INFO";
    for (std::size_t i = 0; key[i]; ++i) b.u16(kInfoAt + 6 + 2 * i, static_cast<unsigned char>(key[i]));
    const std::size_t fixed = kInfoAt + 40;
    const std::uint32_t ms = static_cast<std::uint32_t>(options.version[0]) << 16 | options.version[1];
    const std::uint32_t ls = static_cast<std::uint32_t>(options.version[2]) << 16 | options.version[3];
    b.u32(fixed + 0, 0xFEEF04BDu);  // signature
    b.u32(fixed + 4, 0x00010000u);  // structure version
    b.u32(fixed + 8, ms);           // file version
    b.u32(fixed + 12, ls);
    b.u32(fixed + 16, ms);  // product version
    b.u32(fixed + 20, ls);
    b.u32(fixed + 24, 0x3F);     // flags mask
    b.u32(fixed + 32, 0x40004);  // Windows NT, 32-bit
    b.u32(fixed + 36, 2);        // a library
    return b.data;
}

}  // namespace

std::uint32_t AddonModule::imageSize(const Options& options) {
    const std::uint32_t end = dataEnd(options);
    return hasVersion(options) ? end + roundUp(static_cast<std::uint32_t>(versionResource(end, options).size()), kPage)
                               : end;
}

std::string AddonModule::imageFile(std::uint32_t base, const Options& options) {
    const bool wide = sizeof(void*) == 8;  // the image is of this program's kind
    const std::uint32_t end = dataEnd(options);
    const std::string resource = hasVersion(options) ? versionResource(end, options) : std::string();
    const std::uint32_t resourceRaw = roundUp(static_cast<std::uint32_t>(resource.size()), kFileAlignment);
    const std::uint16_t sections = resource.empty() ? 1 : 2;

    Bytes b(kFileAlignment + resourceRaw);
    b.text(0, "MZ");
    b.u32(0x3C, 0x40);  // where the PE header starts
    b.text(0x40, "PE");
    // File header: machine, sections, optional header size, characteristics
    // (an executable library whose relocations are stripped: it is loaded at
    // its base or not at all).
    const std::size_t file = 0x44;
    b.u16(file + 0, wide ? 0x8664 : 0x014C);
    b.u16(file + 2, sections);
    b.u16(file + 16, wide ? 240 : 224);
    b.u16(file + 18, 0x0001 | 0x0002 | 0x2000 | (wide ? 0x0020 : 0x0100));
    // Optional header; the fields after the image base move by 4 bytes in the
    // 64-bit form.
    const std::size_t opt = file + 20;
    b.u16(opt + 0, wide ? 0x20B : 0x10B);
    b.u32(opt + 8, resourceRaw);    // initialised data
    b.u32(opt + 12, end - kPage);   // uninitialised data
    b.u32(opt + 16, 0);             // no entry point: no code runs
    b.u32(opt + 20, kPage);         // base of code
    std::size_t at = opt + 24;
    if (wide) {
        b.u32(at, base);  // 64-bit image base, high half 0
        at += 8;
    } else {
        b.u32(at, kPage);  // base of data
        b.u32(at + 4, base);
        at += 8;
    }
    b.u32(at + 0, kPage);           // section alignment
    b.u32(at + 4, kFileAlignment);  // file alignment
    b.u16(at + 8, 6);               // operating system version
    b.u16(at + 16, 6);              // subsystem version
    b.u32(at + 24, imageSize(options));
    b.u32(at + 28, kFileAlignment);  // size of headers
    b.u16(at + 36, 2);               // subsystem: Windows
    // Stack and heap reserve and commit, then loader flags and the directory count.
    const std::size_t sizes = at + 40;
    const std::size_t word = wide ? 8 : 4;
    b.u32(sizes + 0 * word, 0x100000);
    b.u32(sizes + 1 * word, kPage);
    b.u32(sizes + 2 * word, 0x100000);
    b.u32(sizes + 3 * word, kPage);
    b.u32(sizes + 4 * word + 4, 16);
    const std::size_t directories = sizes + 4 * word + 8;
    if (!resource.empty()) {
        b.u32(directories + 2 * 8, end);  // the resource directory
        b.u32(directories + 2 * 8 + 4, static_cast<std::uint32_t>(resource.size()));
    }
    // Section headers: the data, zero-filled by the loader; the resource.
    std::size_t section = opt + (wide ? 240 : 224);
    b.text(section, ".data");
    b.u32(section + 8, end - kPage);
    b.u32(section + 12, kPage);
    b.u32(section + 36, 0xC0000080u);  // uninitialised, readable, writable
    if (!resource.empty()) {
        section += 40;
        b.text(section, ".rsrc");
        b.u32(section + 8, static_cast<std::uint32_t>(resource.size()));
        b.u32(section + 12, end);
        b.u32(section + 16, resourceRaw);
        b.u32(section + 20, kFileAlignment);
        b.u32(section + 36, 0x40000040u);  // initialised, readable
        std::memcpy(&b.data[kFileAlignment], resource.data(), resource.size());
    }
    return b.data;
}

bool AddonModule::load(const std::string& folder, const std::string& name, const Options& options, std::string* error) {
    unload();
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (name.empty() || name.find_first_of("/\\") != std::string::npos) return fail("not a file name: " + name);
    platform::createFolder(folder.c_str());
    const std::string path = folder + platform::pathSeparator() + name;
    const std::uint32_t size = imageSize(options);
    const std::uint32_t span = roundUp(size, kBaseStep);
    for (std::uint32_t base = kFirstBase; base + span <= kLastBase; base += span) {
        // The image names its base, so the file is written anew for each place tried.
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            const std::string bytes = imageFile(base, options);
            if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return fail("cannot write " + path);
        }
        // The file holds the whole image, as a mapped file must.
        std::error_code ec;
        std::filesystem::resize_file(path, size, ec);
        if (ec) return fail("cannot write " + path);
        if (image_.load(path.c_str(), base, size)) {
            name_ = name;
            path_ = path;
            return true;
        }
    }
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return fail("no free place below 4 GiB takes " + name);
}

void AddonModule::unload() {
    if (!image_.isLoaded()) return;
    image_.unload();
    std::error_code ec;
    std::filesystem::remove(path_, ec);
    name_.clear();
    path_.clear();
}

bool AddonModule::offsetOf(std::uint32_t address, std::uint32_t& offset) const {
    if (!loaded() || address < base() || address - base() >= size()) return false;
    offset = address - base();
    return true;
}

bool AddonModule::write(std::uint32_t offset, const void* bytes, std::size_t count) {
    if (!loaded() || offset < kHeaderSize || offset > size() || count > size() - offset) return false;
    std::memcpy(image_.data() + offset, bytes, count);
    return true;
}

bool AddonModule::read(std::uint32_t offset, void* bytes, std::size_t count) const {
    if (!loaded() || offset > size() || count > size() - offset) return false;
    std::memcpy(bytes, image_.data() + offset, count);
    return true;
}

bool AddonModule::putU32(std::uint32_t offset, std::uint32_t value) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                               static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    return write(offset, b, 4);
}

bool AddonModule::putF32(std::uint32_t offset, float value) { return putU32(offset, std::bit_cast<std::uint32_t>(value)); }

std::uint32_t AddonModule::u32(std::uint32_t offset) const {
    std::uint8_t b[4] = {};
    if (!read(offset, b, 4)) return 0;
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

float AddonModule::f32(std::uint32_t offset) const { return std::bit_cast<float>(u32(offset)); }
