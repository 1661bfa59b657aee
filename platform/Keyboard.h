#pragma once
// The foreground window and synthetic keystrokes.
//
// Windows: SetForegroundWindow and SendInput; the keys go to whatever window
// has the keyboard. POSIX has no desktop input of its own: the window that this
// process last brought to the foreground receives each key as a key-down
// (0x0100) or key-up (0x0101) message through its endpoint, wParam the virtual
// key and lParam laid out as Windows does (repeat count 1, bit 24 extended,
// bits 30 and 31 set on release). Without such a window keys are not available.
#include <cstdint>

#include "platform/Window.h"

namespace platform {

enum : std::uint32_t { MsgKeyDown = 0x0100, MsgKeyUp = 0x0101 };

// Virtual keys the program presses itself.
enum : std::uint8_t { VkTab = 0x09, VkShift = 0x10, VkControl = 0x11 };

// False when the window does not exist or could not be brought forward.
bool setForegroundWindow(WindowHandle window);
// Presses (`down`) or releases one key; false when keys are not available.
bool sendKeyEvent(std::uint8_t virtualKey, bool down, bool extended);

}  // namespace platform
