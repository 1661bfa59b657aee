/*
 * Builds a Windows library image in a zero-filled string by writing just the header fields, a
 * three-level resource tree and a version block; writeBytes puts such a string on disk. Numbers go
 * through put16 and put32, low byte first as the format requires. Positions come in three kinds
 * that must not be mixed: file offsets from kRaw, image addresses from kRva, and tree links
 * counted from the start of the section.
 */
#include "PeImage.h"

#include <fstream>

namespace {

// Neither helper checks the range: the bytes must already exist in the string.
void put16(std::string& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& b, std::size_t at, std::uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

}  // namespace

std::string makePeImage(std::uint16_t major, std::uint16_t minor, std::uint16_t build, std::uint16_t revision,
                        bool pe32Plus, PeImageLayout* layout) {
    constexpr std::size_t kPe = 0x40;
    constexpr std::size_t kRaw = 0x200;           // the resource section in the file
    constexpr std::uint32_t kRva = 0x1000;        // and in the loaded image
    // The optional header's size and the place of its directory count depend on the format; the
    // positions after it follow from these two.
    const std::size_t optionalSize = pe32Plus ? 240 : 224;
    const std::size_t countAt = pe32Plus ? 108 : 92;

    std::string b(kRaw + 0x200, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    put32(b, 0x3C, kPe);
    b[kPe] = 'P';
    b[kPe + 1] = 'E';
    put16(b, kPe + 4, pe32Plus ? 0x8664 : 0x14C);  // machine
    put16(b, kPe + 6, 1);                          // one section
    put16(b, kPe + 20, static_cast<std::uint32_t>(optionalSize));
    put16(b, kPe + 22, 0x2102);                    // a library
    const std::size_t optional = kPe + 24;
    put16(b, optional, pe32Plus ? 0x20B : 0x10B);
    put32(b, optional + countAt, 16);

    // Resource tree: type 16 -> name 1 -> language 0x409 -> data entry -> block.
    constexpr std::size_t kType = 0x00, kName = 0x18, kLanguage = 0x30, kEntry = 0x48, kBlock = 0x58;
    // The 40 bytes are a 6-byte header and the 16 UTF-16 units of the key with its terminator, 38
    // in all, padded to a multiple of four. The fixed version data takes the other 52.
    constexpr std::size_t kBlockSize = 40 + 52;
    const std::size_t sectionSize = kBlock + kBlockSize;
    // Directory entries are 8 bytes each and follow the count, so the resource entry, index 2, is
    // 16 bytes in.
    put32(b, optional + countAt + 4 + 16, kRva);
    put32(b, optional + countAt + 4 + 20, static_cast<std::uint32_t>(sectionSize));

    const std::size_t table = optional + optionalSize;
    b.replace(table, 5, ".rsrc");
    put32(b, table + 8, static_cast<std::uint32_t>(sectionSize));  // virtual size
    put32(b, table + 12, kRva);
    put32(b, table + 16, 0x200);                                   // size in the file
    put32(b, table + 20, kRaw);

    // A directory is a 16-byte header and one 8-byte entry, 0x18 together, which is the spacing of
    // the offsets above. The top bit of a target marks another directory; without it the target is
    // a data entry.
    auto directory = [&](std::size_t at, std::uint32_t id, std::uint32_t target) {
        put16(b, kRaw + at + 14, 1);  // one id entry
        put32(b, kRaw + at + 16, id);
        put32(b, kRaw + at + 20, target);
    };
    directory(kType, 16, 0x80000000u | kName);
    directory(kName, 1, 0x80000000u | kLanguage);
    directory(kLanguage, 0x409, kEntry);
    // The data entry holds an image address: 0x1058 for the block at file offset 0x258.
    put32(b, kRaw + kEntry, kRva + kBlock);
    put32(b, kRaw + kEntry + 4, kBlockSize);

    const std::size_t v = kRaw + kBlock;
    put16(b, v, kBlockSize);
    put16(b, v + 2, 52);
    const char* key = "VS_VERSION_INFO";
    for (std::size_t i = 0; key[i]; ++i) put16(b, v + 6 + 2 * i, static_cast<unsigned char>(key[i]));
    const std::size_t fixed = v + 40;
    put32(b, fixed, 0xFEEF04BDu);
    put32(b, fixed + 4, 0x00010000u);
    // Two parts share a word, the first in the upper half: 1 and 2 give 0x00010002.
    put32(b, fixed + 8, static_cast<std::uint32_t>(major) << 16 | minor);
    put32(b, fixed + 12, static_cast<std::uint32_t>(build) << 16 | revision);
    put32(b, fixed + 16, 0x00090008u);  // product version 9.8.7.6
    put32(b, fixed + 20, 0x00070006u);
    if (layout) *layout = PeImageLayout{kRaw, v, kRaw + kEntry};
    return b;
}

bool writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}
