#include <windows.h>

#include <string>

#include "platform/Dialogs.h"

namespace platform {

namespace {

// The program's own texts are UTF-8 (the driver message is Portuguese); texts
// that carry file names from the system are in its code page. A text that is
// not valid UTF-8 is read in the code page.
std::wstring wide(const char* text) {
    if (!text) return {};
    for (UINT codePage : {static_cast<UINT>(CP_UTF8), static_cast<UINT>(CP_ACP)}) {
        const DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
        int n = MultiByteToWideChar(codePage, flags, text, -1, nullptr, 0);
        if (n <= 0) continue;
        std::wstring out(static_cast<std::size_t>(n), L'\0');
        if (MultiByteToWideChar(codePage, flags, text, -1, out.data(), n) != n) continue;
        out.resize(static_cast<std::size_t>(n - 1));
        return out;
    }
    return {};
}

}  // namespace

int messageBox(const char* text, const char* caption, unsigned style) {
    return MessageBoxW(nullptr, wide(text).c_str(), wide(caption).c_str(), style);
}

}  // namespace platform
