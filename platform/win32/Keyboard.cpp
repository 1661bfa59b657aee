#include <windows.h>

#include "platform/Keyboard.h"

namespace platform {

bool setForegroundWindow(WindowHandle window) {
    HWND hwnd = reinterpret_cast<HWND>(window);
    if (!window || !IsWindow(hwnd)) return false;
    return SetForegroundWindow(hwnd) != 0;
}

bool sendKeyEvent(std::uint8_t virtualKey, bool down, bool extended) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = (extended ? KEYEVENTF_EXTENDEDKEY : 0) | (down ? 0 : KEYEVENTF_KEYUP);
    return SendInput(1, &input, sizeof input) == 1;
}

}  // namespace platform
