#include <windows.h>

#include <atomic>

#include "platform/Process.h"
#include "platform/Threading.h"

namespace platform {

namespace {
std::atomic<bool> g_stop{false};
BOOL WINAPI onConsoleEvent(DWORD) {
    g_stop = true;
    return TRUE;
}
}  // namespace

void installStopRequestHandler() { SetConsoleCtrlHandler(onConsoleEvent, TRUE); }
bool stopRequested() { return g_stop; }

std::uint32_t currentProcessId() { return GetCurrentProcessId(); }
std::uint32_t currentThreadId() { return GetCurrentThreadId(); }

}  // namespace platform

#include <cstring>

namespace platform {

bool startProgram(const char* name) {
    if (!name || !*name) return false;
    char commandLine[MAX_PATH];
    std::strncpy(commandLine, name, sizeof commandLine - 1);
    commandLine[sizeof commandLine - 1] = '\0';
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // No application name: the system searches the program's own folder first,
    // then the current directory.
    if (!CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return false;
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return true;
}

}  // namespace platform
