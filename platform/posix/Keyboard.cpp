// Keystrokes as messages to the foreground endpoint: see platform/Keyboard.h.
#include "platform/Keyboard.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<WindowHandle> g_foreground{0};
}

bool setForegroundWindow(WindowHandle window) {
    if (!isWindow(window)) return false;
    g_foreground = window;
    return true;
}

bool sendKeyEvent(std::uint8_t virtualKey, bool down, bool extended) {
    WindowHandle target = g_foreground;
    if (!target || !isWindow(target)) return false;
    std::uint32_t lParam = 1u | (extended ? 1u << 24 : 0u) | (down ? 0u : 0xC0000000u);
    sendMessage(target, down ? MsgKeyDown : MsgKeyUp, virtualKey, static_cast<std::intptr_t>(lParam), 1000);
    return true;
}

}  // namespace platform
