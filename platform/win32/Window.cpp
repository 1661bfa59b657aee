/*
 * Routes the messages of Win32 windows to WindowProc callables and wraps the calls that create,
 * find, show and message windows. createWindow registers the class and leaves the callable in
 * t_creating; windowProcedure binds it to the handle in g_procs on the first message and looks it
 * up there afterwards. pumpOneMessage feeds this path by taking messages off the calling thread's
 * queue. The map is shared between threads under g_mutex, while t_creating is per thread because
 * CreateWindowExA sends its first messages on the calling thread.
 */
#include <windows.h>

#include <map>
#include <mutex>

#include "platform/Window.h"

namespace platform {

namespace {

std::mutex g_mutex;
std::map<HWND, WindowProc> g_procs;
thread_local WindowProc* t_creating = nullptr;  // bound to the window on its first message

LRESULT CALLBACK windowProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WindowProc proc;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_procs.find(hwnd);
        // These messages arrive before CreateWindowExA has returned the handle, so an unknown
        // handle during creation is taken to be the new window.
        if (it == g_procs.end() && t_creating) {
            it = g_procs.emplace(hwnd, *t_creating).first;
            t_creating = nullptr;
        }
        // Copied so that the call below runs without the lock: a callable may send messages or
        // create windows, which enters this procedure again, and std::mutex can't be locked twice
        // by one thread.
        if (it != g_procs.end()) proc = it->second;
    }
    if (proc) {
        // An answer of 0 still ends the handling; only an empty one passes the message on to the
        // default procedure.
        if (auto answer = proc(reinterpret_cast<WindowHandle>(hwnd), msg, wParam, lParam)) return *answer;
    }
    // The last message a window gets. Windows can reuse handles, and a later window must not find
    // this entry.
    if (msg == WM_NCDESTROY) {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_procs.erase(hwnd);
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

bool registerClass(const WindowClassInfo& cls) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA existing{};
    existing.cbSize = sizeof existing;
    // A class that is already registered is kept as it is, so the icon and menu of the first
    // registration stay in force.
    if (GetClassInfoExA(instance, cls.className, &existing)) return true;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = windowProcedure;
    wc.hInstance = instance;
    wc.hIcon = cls.iconId ? LoadIconA(instance, MAKEINTRESOURCEA(cls.iconId)) : nullptr;
    wc.hIconSm = wc.hIcon;
    wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    // Win32 takes a system colour as a brush when it is given as index + 1, which keeps index 0
    // apart from no brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszMenuName = cls.menuId ? MAKEINTRESOURCEA(cls.menuId) : nullptr;
    wc.lpszClassName = cls.className;
    return RegisterClassExA(&wc) != 0;
}

}  // namespace

WindowHandle createWindow(const WindowClassInfo& cls, const char* title, WindowProc proc) {
    if (!cls.className || !registerClass(cls)) return 0;
    WindowProc pending = std::move(proc);
    t_creating = &pending;
    HWND hwnd = CreateWindowExA(0, cls.className, title, WS_OVERLAPPEDWINDOW | WS_MINIMIZE, 100, 0, 100, 0,
                                nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    // pending is a local, so the pointer must not outlive this call, even when creation failed
    // before a message arrived.
    t_creating = nullptr;
    return reinterpret_cast<WindowHandle>(hwnd);
}

void destroyWindow(WindowHandle window) { DestroyWindow(reinterpret_cast<HWND>(window)); }

WindowHandle findWindow(const char* className, const char* title) {
    return reinterpret_cast<WindowHandle>(FindWindowA(className, title));
}

bool isWindow(WindowHandle window) { return window && IsWindow(reinterpret_cast<HWND>(window)); }

std::uint32_t windowProcessId(WindowHandle window) {
    if (!window) return 0;
    DWORD pid = 0;
    if (!GetWindowThreadProcessId(reinterpret_cast<HWND>(window), &pid)) return 0;
    return pid;
}

std::intptr_t sendMessage(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam,
                          std::intptr_t lParam, std::uint32_t timeoutMs) {
    DWORD_PTR result = 0;
    // A hung peer must not hang this program: abort when it stops answering.
    if (!SendMessageTimeoutA(reinterpret_cast<HWND>(window), msg, wParam, lParam,
                             SMTO_NORMAL | SMTO_ABORTIFHUNG, timeoutMs, &result))
        return 0;
    // A peer's answer of 0 looks the same to the caller as a timeout or a failed send.
    return static_cast<std::intptr_t>(result);
}

bool postMessage(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
    return PostMessageA(reinterpret_cast<HWND>(window), msg, wParam, lParam) != 0;
}

void postQuitMessage(int code) { PostQuitMessage(code); }

PumpResult pumpOneMessage(std::uintptr_t accelerators) {
    MSG msg;
    // Does not wait: an empty queue gives Idle at once.
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return PumpResult::Idle;
    if (msg.message == WM_QUIT) return PumpResult::Quit;
    // A translated accelerator has already been sent to the window as a command; dispatching the
    // key as well would handle it twice.
    if (!accelerators || !TranslateAcceleratorA(msg.hwnd, reinterpret_cast<HACCEL>(accelerators), &msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return PumpResult::Dispatched;
}

int loadString(int id, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    // Text that is too long is cut to size - 1 characters, and an unknown id gives 0.
    return LoadStringA(GetModuleHandleA(nullptr), static_cast<UINT>(id), buffer, size);
}

std::uintptr_t loadAccelerators(int id) {
    return reinterpret_cast<std::uintptr_t>(LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id)));
}

// Ignores the table, since loadString reads the program's own resources here.
void setBuiltInStrings(const StringResource*, std::size_t) {}

}  // namespace platform

namespace platform {

bool restoreWindow(WindowHandle window) {
    HWND hwnd = reinterpret_cast<HWND>(window);
    if (!window || !IsWindow(hwnd)) return false;
    ShowWindow(hwnd, SW_RESTORE);
    BringWindowToTop(hwnd);
    // Windows may refuse the foreground to a background program, so true means only that the
    // window existed.
    SetForegroundWindow(hwnd);
    return true;
}

bool showWindow(WindowHandle window) {
    HWND hwnd = reinterpret_cast<HWND>(window);
    if (!window || !IsWindow(hwnd)) return false;
    // Also undoes the minimised state in which createWindow makes its windows.
    ShowWindow(hwnd, SW_SHOWNORMAL);
    return true;
}

bool isMinimized(WindowHandle window) {
    HWND hwnd = reinterpret_cast<HWND>(window);
    return window && IsWindow(hwnd) && IsIconic(hwnd);
}

}  // namespace platform
