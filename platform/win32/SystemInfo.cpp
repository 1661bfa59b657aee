/*
 * Answers separate questions about the machine, the user and the running program: processor
 * architecture, Windows version, profile folder and the program's own version resource. The
 * functions share no state and can be called in any order. Failure shows as a false return, except
 * in osVersion, which hands back a default OsVersion when neither of its sources answers.
 */
#include <windows.h>
#include <userenv.h>

#include <vector>

#include "platform/SystemInfo.h"

namespace platform {

std::uint16_t nativeArchitecture() {
    SYSTEM_INFO info;
    GetNativeSystemInfo(&info);
    return info.wProcessorArchitecture;
}

// GetVersionEx reports 6.2 to programs without a compatibility manifest on any
// later Windows; RtlGetVersion tells the truth and takes the same record.
OsVersion osVersion() {
    OsVersion v;
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof info;
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOEXW*);
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    auto rtlGetVersion =
        ntdll ? reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
              : nullptr;
    // RtlGetVersion returns a status where 0 means success, the reverse of the BOOL that
    // GetVersionExA gives below.
    if (!rtlGetVersion || rtlGetVersion(&info) != 0) {
        OSVERSIONINFOEXA a{};
        a.dwOSVersionInfoSize = sizeof a;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&a))) return v;
#pragma GCC diagnostic pop
        v.major = a.dwMajorVersion;
        v.minor = a.dwMinorVersion;
        v.build = a.dwBuildNumber;
        v.servicePackMajor = a.wServicePackMajor;
        v.servicePackMinor = a.wServicePackMinor;
        return v;
    }
    v.major = info.dwMajorVersion;
    v.minor = info.dwMinorVersion;
    v.build = info.dwBuildNumber;
    v.servicePackMajor = info.wServicePackMajor;
    v.servicePackMinor = info.wServicePackMinor;
    return v;
}

bool userProfileFolder(std::string& out) {
    out.clear();
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    char buffer[512];
    DWORD size = sizeof buffer;
    // A path that does not fit in the 512 bytes makes the call fail, so the caller gets false and
    // an empty string, not a cut path.
    const BOOL ok = GetUserProfileDirectoryA(token, buffer, &size);
    CloseHandle(token);
    if (!ok) return false;
    buffer[sizeof buffer - 1] = '\0';
    out = buffer;
    return !out.empty();
}

bool ownVersion(ProgramVersion& out) {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    // A path that was cut returns the full buffer size, so n == 260 is a failure too.
    if (n == 0 || n >= sizeof path) return false;
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    if (size == 0) return false;
    std::vector<char> data(size);
    if (!GetFileVersionInfoA(path, 0, size, data.data())) return false;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length) || !fixed ||
        length < sizeof(VS_FIXEDFILEINFO))
        return false;
    // Each DWORD packs two numbers: 0x00020005 gives 2 and 5. fixed points into data, so the
    // fields are copied out before the vector goes away.
    out.major = HIWORD(fixed->dwFileVersionMS);
    out.minor = LOWORD(fixed->dwFileVersionMS);
    out.build = HIWORD(fixed->dwFileVersionLS);
    out.revision = LOWORD(fixed->dwFileVersionLS);
    return true;
}

}  // namespace platform
