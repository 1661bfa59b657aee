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
