/*
 * Switches on escape sequences for standard output, and returns false when output is redirected or
 * the console refuses.
 */
#include <windows.h>

#include "platform/Console.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace platform {

bool prepareAnsiOutput() {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (out == INVALID_HANDLE_VALUE || !out || !GetConsoleMode(out, &mode)) return false;  // not a console
    if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return true;
    // The other mode bits are kept as they were.
    return SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;  // older consoles refuse
}

}  // namespace platform
