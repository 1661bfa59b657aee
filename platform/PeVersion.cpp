#include "platform/PeVersion.h"

#include "platform/ByteOrder.h"

namespace platform {

namespace {

constexpr std::uint16_t kPe32 = 0x10B;
constexpr std::uint16_t kPe32Plus = 0x20B;
constexpr std::uint32_t kResourceTypeVersion = 16;
constexpr std::uint32_t kHighBit = 0x80000000u;
constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BDu;
constexpr std::size_t kFixedInfoSize = 52;

// A run of bytes and the checks every read goes through.
struct Span {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;

    bool has(std::size_t offset, std::size_t length) const { return offset <= size && length <= size - offset; }
    Span sub(std::size_t offset, std::size_t length) const { return {data + offset, length}; }
    std::uint16_t u16(std::size_t offset) const { return getU16(data + offset); }
    std::uint32_t u32(std::size_t offset) const { return getU32(data + offset); }
};

// The section table, to find the file bytes of an address of the loaded image.
struct Sections {
    Span file;
    Span table;  // 40 bytes per section
    std::size_t count = 0;

    // The file bytes from `rva` on, at most `length` of them, inside one
    // section's bytes in the file; false when `rva` lies in none.
    bool mapUpTo(std::uint32_t rva, std::uint32_t length, Span& out) const {
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = i * 40;
            const std::uint32_t virtualSize = table.u32(at + 8);
            const std::uint32_t address = table.u32(at + 12);
            std::uint32_t rawSize = table.u32(at + 16);
            const std::uint32_t rawOffset = table.u32(at + 20);
            // Bytes past the section's own size are padding the loader does not map.
            if (virtualSize != 0 && virtualSize < rawSize) rawSize = virtualSize;
            if (rva < address || rva - address >= rawSize) continue;
            const std::uint32_t into = rva - address;
            const std::uint64_t start = static_cast<std::uint64_t>(rawOffset) + into;
            if (start >= file.size) return false;
            const std::size_t offset = static_cast<std::size_t>(start);
            std::size_t available = rawSize - into;
            if (available > file.size - offset) available = file.size - offset;
            out = file.sub(offset, length < available ? length : available);
            return true;
        }
        return false;
    }
    // The file bytes of [rva, rva + length); false when they are not all there.
    bool map(std::uint32_t rva, std::uint32_t length, Span& out) const {
        return mapUpTo(rva, length, out) && out.size == length;
    }
};

// One entry of a resource directory: an id or a name, and a subdirectory or a leaf.
struct Entry {
    std::uint32_t name = 0;
    std::uint32_t target = 0;
    bool named() const { return (name & kHighBit) != 0; }
    bool isDirectory() const { return (target & kHighBit) != 0; }
    std::uint32_t offset() const { return target & ~kHighBit; }
};

// The entries of the directory at `offset` of the resource tree; false when it
// does not fit. `visit` returns true to stop at an entry, which lands in `found`.
template <typename Visit>
bool findEntry(const Span& tree, std::uint32_t offset, Visit visit, Entry& found) {
    if (!tree.has(offset, 16)) return false;
    const std::size_t count = static_cast<std::size_t>(tree.u16(offset + 12)) + tree.u16(offset + 14);
    const std::size_t first = static_cast<std::size_t>(offset) + 16;
    if (!tree.has(first, count * 8)) return false;
    for (std::size_t i = 0; i < count; ++i) {
        Entry e{tree.u32(first + i * 8), tree.u32(first + i * 8 + 4)};
        if (visit(e)) {
            found = e;
            return true;
        }
    }
    return false;
}

bool fixedFileVersion(const Span& block, ProgramVersion& out) {
    // VS_VERSIONINFO: length, value length, type, the key "VS_VERSION_INFO" in
    // UTF-16 with its terminator, padding to 4 bytes, then VS_FIXEDFILEINFO.
    static constexpr char kKey[] = "VS_VERSION_INFO";
    constexpr std::size_t kKeyAt = 6, kKeyBytes = sizeof kKey * 2, kValueAt = 40;
    if (!block.has(0, 6)) return false;
    const std::size_t length = block.u16(0);
    const std::size_t valueLength = block.u16(2);
    if (length > block.size) return false;
    const Span info = block.sub(0, length);
    if (!info.has(kKeyAt, kKeyBytes)) return false;
    for (std::size_t i = 0; i < sizeof kKey; ++i)
        if (info.u16(kKeyAt + 2 * i) != static_cast<std::uint8_t>(kKey[i])) return false;
    if (valueLength < kFixedInfoSize || !info.has(kValueAt, kFixedInfoSize)) return false;
    if (info.u32(kValueAt) != kFixedInfoSignature) return false;
    const std::uint32_t high = info.u32(kValueAt + 8), low = info.u32(kValueAt + 12);
    out.major = static_cast<std::uint16_t>(high >> 16);
    out.minor = static_cast<std::uint16_t>(high);
    out.build = static_cast<std::uint16_t>(low >> 16);
    out.revision = static_cast<std::uint16_t>(low);
    return true;
}

bool readVersion(const Span& file, ProgramVersion& out) {
    // DOS header: "MZ", the PE header's offset at 0x3C.
    if (!file.has(0, 64) || file.data[0] != 'M' || file.data[1] != 'Z') return false;
    const std::size_t pe = file.u32(0x3C);
    if (!file.has(pe, 24)) return false;
    if (file.u32(pe) != 0x00004550u) return false;  // "PE\0\0"
    const std::size_t sectionCount = file.u16(pe + 6);
    const std::size_t optionalSize = file.u16(pe + 20);
    const std::size_t optional = pe + 24;
    if (!file.has(optional, optionalSize) || optionalSize < 2) return false;
    const Span header = file.sub(optional, optionalSize);

    std::size_t countAt = 0;
    switch (header.u16(0)) {
    case kPe32: countAt = 92; break;
    case kPe32Plus: countAt = 108; break;
    default: return false;
    }
    // The resource directory is the third data directory.
    const std::size_t resourceAt = countAt + 4 + 2 * 8;
    if (!header.has(countAt, 4) || header.u32(countAt) < 3 || !header.has(resourceAt, 8)) return false;
    const std::uint32_t resourceRva = header.u32(resourceAt);
    const std::uint32_t resourceSize = header.u32(resourceAt + 4);
    if (resourceRva == 0 || resourceSize < 16) return false;

    Sections sections;
    sections.file = file;
    sections.count = sectionCount;
    const std::size_t tableAt = optional + optionalSize;
    if (!file.has(tableAt, sectionCount * 40)) return false;
    sections.table = file.sub(tableAt, sectionCount * 40);

    // The tree's offsets count from its start; a size that claims more than the
    // section holds is cut to what is there.
    Span tree;
    if (!sections.mapUpTo(resourceRva, resourceSize, tree)) return false;

    Entry type, name, language;
    if (!findEntry(tree, 0, [](const Entry& e) { return !e.named() && e.name == kResourceTypeVersion; }, type) ||
        !type.isDirectory())
        return false;
    if (!findEntry(tree, type.offset(), [](const Entry& e) { return e.isDirectory(); }, name)) return false;
    if (!findEntry(tree, name.offset(), [](const Entry& e) { return !e.isDirectory(); }, language)) return false;

    // The leaf: the data's address in the loaded image and its size.
    if (!tree.has(language.offset(), 16)) return false;
    const std::uint32_t dataRva = tree.u32(language.offset());
    const std::uint32_t dataSize = tree.u32(language.offset() + 4);
    Span block;
    if (!sections.map(dataRva, dataSize, block)) return false;
    return fixedFileVersion(block, out);
}

}  // namespace

bool peFileVersion(const std::uint8_t* data, std::size_t size, ProgramVersion& out) {
    out = ProgramVersion{};
    if (!data) return false;
    ProgramVersion found;
    if (!readVersion(Span{data, size}, found)) return false;
    out = found;
    return true;
}

}  // namespace platform
