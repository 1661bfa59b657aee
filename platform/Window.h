#pragma once
// Windows and window messages between the program's own processes.
//
// Windows: real windows, found with FindWindow, messages sent with SendMessage.
// POSIX: every window is an endpoint, a Unix-domain socket named after its class
// and title in the per-user runtime folder ($KR_RUNTIME_DIR, else
// $XDG_RUNTIME_DIR/kestrova, else /tmp/kestrova-<uid>; created 0700 and refused
// when another user owns it). A message is the three fields message, wParam and
// lParam; the answer is the window procedure's result. Finding a window probes
// its endpoint; the main loop's "take at most one message" accepts at most one
// waiting request.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace platform {

using WindowHandle = std::uintptr_t;  // 0 = none

// Message numbers, identical to the Windows ones so that both backends agree.
enum : std::uint32_t {
    MsgNull = 0x0000,
    MsgDestroy = 0x0002,
    MsgPaint = 0x000F,
    MsgClose = 0x0010,
    MsgQuit = 0x0012,
    MsgCommand = 0x0111,
    MsgSysCommand = 0x0112,
    MsgTimer = 0x0113,
    MsgDeviceChange = 0x0219,
    MsgApp = 0x8000,
};

// A window procedure: the answer, or nothing for the system's default processing.
using WindowProc = std::function<std::optional<std::intptr_t>(WindowHandle, std::uint32_t msg,
                                                              std::uintptr_t wParam,
                                                              std::intptr_t lParam)>;

struct WindowClassInfo {
    const char* className = nullptr;
    int iconId = 0;  // resource ids: Windows only
    int menuId = 0;
};

// Creates a hidden top-level window; 0 on failure.
WindowHandle createWindow(const WindowClassInfo& cls, const char* title, WindowProc proc);
// Default processing for MsgClose destroys the window; destroying sends MsgDestroy.
void destroyWindow(WindowHandle window);

// Either name may be null to match any. 0 when none exists.
WindowHandle findWindow(const char* className, const char* title);
bool isWindow(WindowHandle window);
// The id of the process that owns `window`; 0 when the window does not exist.
// POSIX: the process that listens on the window's endpoint.
std::uint32_t windowProcessId(WindowHandle window);

// Synchronous: returns the procedure's answer; 0 when the window is gone or does
// not answer within `timeoutMs`.
std::intptr_t sendMessage(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam,
                          std::intptr_t lParam, std::uint32_t timeoutMs = 5000);
// Queues a message for a window of this process (0: the thread's queue).
bool postMessage(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);
void postQuitMessage(int code);

// System commands (MsgSysCommand wParam), as on Windows.
enum : std::uint32_t { ScMinimize = 0xF020, ScRestore = 0xF120 };

// Shows a window of any process again when it was minimised and brings it to the
// top. POSIX: the window's endpoint receives MsgSysCommand with ScRestore and its
// owner decides how to show itself. False when the window does not exist.
bool restoreWindow(WindowHandle window);
// Shows a window of this process on the screen, active, as a program's main
// window is shown (windows start hidden). POSIX endpoints have no look: true
// when the window exists.
bool showWindow(WindowHandle window);
// True when the window exists and is minimised (POSIX endpoints carry no such
// state: always false).
bool isMinimized(WindowHandle window);

enum class PumpResult { Idle, Dispatched, Quit };
// Takes at most one message from this thread's queue without waiting and
// dispatches it; `accelerators` (from loadAccelerators) may claim it first.
PumpResult pumpOneMessage(std::uintptr_t accelerators = 0);

// Resources of the running program (Windows: its resource table; POSIX: the same
// texts built in). Returns the length copied, 0 when the string does not exist.
int loadString(int id, char* buffer, int size);
std::uintptr_t loadAccelerators(int id);

// POSIX: the program's string table, which Windows takes from the resource file
// (the same ids and texts). Windows ignores it.
struct StringResource {
    int id;
    const char* text;
};
void setBuiltInStrings(const StringResource* table, std::size_t count);

}  // namespace platform
