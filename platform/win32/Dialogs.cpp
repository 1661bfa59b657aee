#include <windows.h>

#include "platform/Dialogs.h"

namespace platform {

int messageBox(const char* text, const char* caption, unsigned style) {
    return MessageBoxA(nullptr, text, caption, style);
}

}  // namespace platform
