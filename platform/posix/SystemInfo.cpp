/*
 * Answers questions about the host and the program from uname, the environment, the user database
 * and build-time constants. The functions share no state, and a failed uname yields the unknown
 * architecture or a default version.
 */
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/SystemInfo.h"

namespace platform {

std::uint16_t nativeArchitecture() {
    utsname u{};
    if (uname(&u) != 0) return ArchUnknown;
    const char* m = u.machine;
    if (!std::strcmp(m, "x86_64")) return ArchX64;
    if (!std::strcmp(m, "aarch64")) return ArchArm64;
    if (!std::strcmp(m, "ia64")) return ArchIa64;
    if (!std::strncmp(m, "arm", 3)) return ArchArm;
    // Skips the digit after 'i', so "i386" and "i686" both match.
    if (m[0] == 'i' && !std::strcmp(m + 2, "86")) return ArchX86;
    return ArchUnknown;
}

// The kernel release "6.1.0-18-amd64" reads as major 6, minor 1, build 0; Linux
// has no service packs.
OsVersion osVersion() {
    OsVersion v;
    utsname u{};
    if (uname(&u) != 0) return v;
    char* p = u.release;
    // strtoul moves `p` past the digits; a part not introduced by '.' keeps its default.
    v.major = static_cast<std::uint32_t>(std::strtoul(p, &p, 10));
    if (*p == '.') v.minor = static_cast<std::uint32_t>(std::strtoul(p + 1, &p, 10));
    if (*p == '.') v.build = static_cast<std::uint32_t>(std::strtoul(p + 1, &p, 10));
    return v;
}

bool userProfileFolder(std::string& out) {
    out.clear();
    if (const char* home = std::getenv("HOME"); home && *home) {
        out = home;
        return true;
    }
    char buffer[4096];
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives result 0 with `found` null, so both are tested. The entry's
    // strings live in `buffer` and must be copied before returning.
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found || !found->pw_dir) return false;
    out = found->pw_dir;
    return !out.empty();
}

bool ownVersion(ProgramVersion& out) {
    out = ProgramVersion{KR_VERSION_MAJOR, KR_VERSION_MINOR, KR_VERSION_BUILD, KR_VERSION_REVISION};
    return true;
}

}  // namespace platform
