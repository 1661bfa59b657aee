#pragma once
// What the system tells about itself and about this program.
#include <cstdint>
#include <string>

namespace platform {

// Windows processor architecture codes, as the system reports them.
enum : std::uint16_t {
    ArchX86 = 0,
    ArchArm = 5,
    ArchIa64 = 6,
    ArchX64 = 9,
    ArchArm64 = 12,
    ArchUnknown = 0xFFFF,
};

struct OsVersion {
    std::uint32_t major = 0, minor = 0, build = 0;
    std::uint16_t servicePackMajor = 0, servicePackMinor = 0;
};

std::uint16_t nativeArchitecture();
OsVersion osVersion();

// The current user's profile folder. Windows: the folder the system gives for
// the process's security token; false when the token cannot be opened or the
// system has no folder for it. POSIX: $HOME, else the user's home folder in
// the user database.
bool userProfileFolder(std::string& out);

struct ProgramVersion {
    std::uint16_t major = 0, minor = 0, build = 0, revision = 0;
};
// Windows: the version resource of the program file. POSIX: the same four
// numbers, compiled in by the build.
bool ownVersion(ProgramVersion& out);

}  // namespace platform
