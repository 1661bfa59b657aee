// The version reader over Windows images: made ones, real ones from the MinGW
// tools, and every way of cutting or damaging them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "PeImage.h"
#include "TestFolder.h"
#include "platform/ByteOrder.h"
#include "platform/PeVersion.h"
#include "platform/ProcessAccess.h"

namespace {

using platform::ProgramVersion;

// Feeds images to the version reader from memory and from disk, and compares the answer as text.
// Most tests build an image with makePeImage, damage or cut a copy of it and pass it to versionOf,
// which folds the found flag and the four numbers into one string. The offsets used for damage
// come partly from the PE format and partly from the PeImageLayout that makePeImage fills in. A
// failed read must also set the four numbers to 0, so the version is preset to other values
// wherever that is checked.
std::string versionText(const ProgramVersion& v) {
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.build) + "." +
           std::to_string(v.revision);
}

// The version read from `bytes`, "none" when there is none (then all numbers must be 0).
std::string versionOf(const std::string& bytes) {
    ProgramVersion v{1, 1, 1, 1};
    const bool found = platform::peFileVersion(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), v);
    if (!found) return versionText(v) == "0.0.0.0" ? "none" : "none but " + versionText(v);
    return versionText(v);
}

// A file that can't be opened gives an empty string and no error, so callers have to check the
// size themselves.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Overwrites four bytes in place without a bounds check: `at` + 4 must not exceed the size of the
// string.
void set32(std::string& b, std::size_t at, std::uint32_t v) {
    platform::putU32(reinterpret_cast<std::uint8_t*>(b.data() + at), v);
}
void set16(std::string& b, std::size_t at, std::uint16_t v) {
    platform::putU16(reinterpret_cast<std::uint8_t*>(b.data() + at), v);
}

TEST(PeVersion, ReadsTheFileVersionOfBothImageKinds) {
    EXPECT_EQ(versionOf(makePeImage(1, 3, 0, 0)), "1.3.0.0");
    EXPECT_EQ(versionOf(makePeImage(1, 2, 9, 9, false)), "1.2.9.9");
    // 65535 is the largest value a 16-bit part can hold. Mixing it with 0 and 1 would expose parts
    // that were swapped or cut short.
    EXPECT_EQ(versionOf(makePeImage(65535, 0, 65535, 1)), "65535.0.65535.1");
}

TEST(PeVersion, DamagedImagesHaveNoVersion) {
    PeImageLayout at;
    const std::string good = makePeImage(1, 2, 3, 4, true, &at);
    // PE32+ offsets: the signature (4) and file header (20) put the optional header at 0x40 + 24 =
    // 88. Its data directories start 112 bytes in, at 200, and 16 of them at 8 bytes each end at
    // 240, where the section table begins, at 328. The resource directory is the third, hence
    // `directories` + 16 below. A PE32 image would need other offsets.
    const std::size_t pe = 0x40, optional = pe + 24, directories = optional + 112, table = optional + 240;
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    };
    // In the resource tree a directory has a 16-byte header and then 8-byte entries: the id at +16
    // and the offset at +20 for the first one. With one entry per level the three directories lie
    // at 0, 0x18 and 0x30. The top bit of an id marks a name, that of an offset a subdirectory, so
    // 0x80000018 written into the directory at 0x18 makes it point at itself. In the version block
    // the length is at +0, the value length at +2, the key at +6 and the 52-byte value at +40, so
    // a length of 60 falls short of the 92 needed.
    const Case cases[] = {
        {"no MZ", [](std::string& b) { b[1] = 'X'; }},
        {"PE header past the end", [](std::string& b) { set32(b, 0x3C, 0xFFFFFFF0u); }},
        {"PE header at the very end", [](std::string& b) { set32(b, 0x3C, static_cast<std::uint32_t>(b.size() - 4)); }},
        {"no PE signature", [&](std::string& b) { b[pe + 1] = 'X'; }},
        {"unknown optional header", [&](std::string& b) { set16(b, optional, 0x107); }},
        {"optional header too short for the directories", [&](std::string& b) { set16(b, pe + 20, 100); }},
        {"optional header past the end", [&](std::string& b) { set16(b, pe + 20, 0xFFFF); }},
        {"two data directories only", [&](std::string& b) { set32(b, optional + 108, 2); }},
        {"no resource directory", [&](std::string& b) { set32(b, directories + 16, 0); }},
        {"resources in no section", [&](std::string& b) { set32(b, directories + 16, 0x5000); }},
        {"section table past the end", [&](std::string& b) { set16(b, pe + 6, 0xFFFF); }},
        {"no sections", [&](std::string& b) { set16(b, pe + 6, 0); }},
        {"section data past the end of the file", [&](std::string& b) { set32(b, table + 20, 0x7FFFFFF0u); }},
        {"section data offset wraps", [&](std::string& b) { set32(b, table + 20, 0xFFFFFFF0u); }},
        {"section address wraps", [&](std::string& b) { set32(b, table + 12, 0xFFFFFF00u); }},
        {"no version type",
         [&](std::string& b) { set32(b, at.resourceSection + 16, 6); }},
        {"version type as a name", [&](std::string& b) { set32(b, at.resourceSection + 16, 0x80000010u); }},
        {"type entry is a leaf", [&](std::string& b) { set32(b, at.resourceSection + 20, 0x18); }},
        {"directory entries past the tree",
         [&](std::string& b) { set16(b, at.resourceSection + 14, 0xFFFF); set16(b, at.resourceSection + 12, 0xFFFF); }},
        {"subdirectory past the tree", [&](std::string& b) { set32(b, at.resourceSection + 20, 0xFFFFFFFFu); }},
        {"directory pointing at itself",
         [&](std::string& b) { set32(b, at.resourceSection + 0x18 + 20, 0x80000018u); }},
        {"language entry is a directory",
         [&](std::string& b) { set32(b, at.resourceSection + 0x30 + 20, 0x80000000u); }},
        {"data entry past the tree", [&](std::string& b) { set32(b, at.resourceSection + 0x30 + 20, 0x7FFFFFF0u); }},
        {"data outside every section", [&](std::string& b) { set32(b, at.dataEntry, 0x9000); }},
        {"data longer than its section", [&](std::string& b) { set32(b, at.dataEntry + 4, 0x10000); }},
        {"data size wraps", [&](std::string& b) { set32(b, at.dataEntry + 4, 0xFFFFFFFFu); }},
        {"block longer than its data", [&](std::string& b) { set16(b, at.versionBlock, 0xFFFF); }},
        {"block too short for its value", [&](std::string& b) { set16(b, at.versionBlock, 60); }},
        {"value too short", [&](std::string& b) { set16(b, at.versionBlock + 2, 51); }},
        {"wrong key", [&](std::string& b) { b[at.versionBlock + 6] = 'W'; }},
        {"wrong signature", [&](std::string& b) { set32(b, at.versionBlock + 40, 0xFEEF04BCu); }},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps one case's damage from hiding or causing the result of
        // the next.
        std::string bytes = good;
        c.damage(bytes);
        EXPECT_EQ(versionOf(bytes), "none") << c.what;
    }
    EXPECT_EQ(versionOf(good), "1.2.3.4");  // the damage was done to copies
}

TEST(PeVersion, EveryCutOfAnImageIsReadSafely) {
    for (bool pe32Plus : {true, false}) {
        const std::string image = makePeImage(1, 2, 3, 4, pe32Plus);
        PeImageLayout at;
        makePeImage(1, 2, 3, 4, pe32Plus, &at);
        // The version can be read once the 52-byte value at +40 of the version block is present.
        // Longer cuts must still give it, even though the section's data is then incomplete.
        const std::size_t needed = at.versionBlock + 40 + 52;
        for (std::size_t size = 0; size < image.size(); ++size) {
            // A copy of exactly `size` bytes, so that a read past it is caught by
            // the address sanitizer too.
            std::string cut = image.substr(0, size);
            cut.shrink_to_fit();
            EXPECT_EQ(versionOf(cut), size >= needed ? "1.2.3.4" : "none") << size;
        }
    }
    EXPECT_EQ(versionOf(std::string()), "none");
    ProgramVersion v{1, 1, 1, 1};
    // A null pointer is refused even with a size that claims 100 bytes, and the numbers are still
    // cleared.
    EXPECT_FALSE(platform::peFileVersion(nullptr, 100, v));
    EXPECT_EQ(versionText(v), "0.0.0.0");
}

// Random damage: the fuzzing entry point must hold on whatever it is given.
TEST(PeVersion, RandomDamageNeverBreaksTheReader) {
    // The fixed seed repeats the same damage on each run, so a failing round can be reproduced.
    std::mt19937 random(20240611);
    const std::string images[] = {makePeImage(1, 2, 3, 4, true), makePeImage(4, 3, 2, 1, false)};
    int stillRead = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string bytes = images[round % 2];
        const int changes = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < changes; ++i) {
            // Mostly the headers and the resource tree, where the offsets are.
            const std::size_t limit = random() % 4 ? 0x2B0 : bytes.size();
            // Three times in four the position falls in the first 0x2B0 bytes. That limit is not
            // compared with the size, so both images must be at least that long.
            bytes[random() % limit] = static_cast<char>(random());
        }
        // About one round in four also cuts the image, to a length from 0 up to one byte less than
        // it had.
        if (random() % 4 == 0) bytes.resize(random() % bytes.size());
        bytes.shrink_to_fit();
        ProgramVersion v;
        // The result is counted but not judged, since damage may change the numbers and still
        // leave a readable version. What is tested is that the reader returns at all.
        if (platform::peFileVersion(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), v)) ++stillRead;
    }
    // Damage outside the parts that are read leaves the version readable.
    EXPECT_GT(stillRead, 0);
}

TEST(PeVersion, FilesOnDisk) {
    TestFolder folder;
    ASSERT_TRUE(writeBytes("module.dll", makePeImage(1, 2, 3, 9)));
    ASSERT_TRUE(writeBytes("cut.dll", makePeImage(1, 2, 3, 9).substr(0, 0x230)));
    ASSERT_TRUE(writeBytes("empty.dll", ""));
    std::filesystem::create_directory("folder.dll");
    struct Case {
        const char* file;
        const char* version;
        bool found;
    };
    const Case cases[] = {
        {"module.dll", "1.2.3.9", true}, {"cut.dll", "0.0.0.0", false},    {"empty.dll", "0.0.0.0", false},
        {"missing.dll", "0.0.0.0", false}, {"folder.dll", "0.0.0.0", false},
    };
    for (const Case& c : cases) {
        ProgramVersion v{7, 7, 7, 7};
        EXPECT_EQ(platform::readFileVersion(c.file, v), c.found) << c.file;
        EXPECT_EQ(versionText(v), c.version) << c.file;
    }
    ProgramVersion v{7, 7, 7, 7};
    EXPECT_FALSE(platform::readFileVersion(nullptr, v));
    EXPECT_EQ(versionText(v), "0.0.0.0");
}

#ifdef KR_PE_FIXTURES
// Libraries made by the MinGW tools, as a real build makes them.
TEST(PeVersion, RealLibrariesAndTheirCuts) {
    const std::string dir = KR_PE_FIXTURES;
    struct Case {
        const char* file;
        const char* version;
    };
    const Case cases[] = {
        {"module64-1.3.0.0.dll", "1.3.0.0"},  // PE32+
        {"module32-1.2.9.9.dll", "1.2.9.9"},  // PE32
        {"strings64.dll", "none"},            // resources, but no version among them
        {"plain64.dll", "none"},              // no resources at all
    };
    for (const Case& c : cases) {
        const std::string bytes = readFile(dir + "/" + c.file);
        // Catches a fixture that is missing, which readFile would return as an empty string and
        // the "none" cases would then accept.
        ASSERT_GT(bytes.size(), 1024u) << c.file;
        EXPECT_EQ(versionOf(bytes), c.version) << c.file;
        ProgramVersion v;
        EXPECT_EQ(platform::readFileVersion((dir + "/" + c.file).c_str(), v), std::string(c.version) != "none")
            << c.file;

        // Cut anywhere: the version or nothing, never anything else. Where the
        // version block lies, every cut before its end loses it.
        const std::size_t block = bytes.find(std::string("V\0S\0_\0V\0E\0R\0S\0I\0O\0N\0_\0I\0N\0F\0O\0", 30));
        // Each length below 4096, where the headers lie, then steps of 61 to keep larger files
        // quick.
        for (std::size_t size = 0; size < bytes.size(); size += size < 4096 ? 1 : 61) {
            std::string cut = bytes.substr(0, size);
            cut.shrink_to_fit();
            const std::string got = versionOf(cut);
            // `block` is where the key was found, 6 bytes into the version block, so the value
            // begins 40 - 6 = 34 bytes later and is 52 long. The test for npos has to come first,
            // because adding to npos would wrap to a small number.
            if (block != std::string::npos && size < block + 34 + 52) {
                EXPECT_EQ(got, "none") << c.file << " cut at " << size;
            } else {
                EXPECT_TRUE(got == c.version || got == "none") << c.file << " cut at " << size << ": " << got;
            }
        }
    }
}
#endif

}  // namespace
