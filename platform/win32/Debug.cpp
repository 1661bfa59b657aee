/*
 * Sends text to an attached debugger; null is ignored.
 */
#include <windows.h>

#include "platform/Debug.h"

namespace platform {

void debugOutput(const char* text) {
    if (text) OutputDebugStringA(text);
}

}  // namespace platform
