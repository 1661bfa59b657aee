#pragma once
// Small Windows images made byte by byte for the version reader's tests: DOS
// header, PE header, one resource section holding a version resource.
#include <cstddef>
#include <cstdint>
#include <string>

struct PeImageLayout {
    std::size_t resourceSection = 0;  // file offset of the resource section
    std::size_t versionBlock = 0;     // file offset of the VS_VERSIONINFO block
    std::size_t dataEntry = 0;        // file offset of the resource data entry
};

// A PE32+ image (or PE32 with `pe32Plus` false) whose fixed version resource
// holds `major.minor.build.revision` as file version (the product version is
// another, so that a reader taking the wrong one is caught).
std::string makePeImage(std::uint16_t major, std::uint16_t minor, std::uint16_t build, std::uint16_t revision,
                        bool pe32Plus = true, PeImageLayout* layout = nullptr);
// Writes `bytes` to `path`; false when it cannot.
bool writeBytes(const std::string& path, const std::string& bytes);
