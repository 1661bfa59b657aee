// A named wake-up between processes as a named auto-reset event: see
// platform/NamedEvent.h.
#include <windows.h>

#include "platform/NamedEvent.h"

namespace platform {

bool NamedEvent::create(const char* name) {
    close();
    if (!name || !*name) return false;
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, name);
    if (!event) return false;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(event);
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(event);
    created_ = true;
    return true;
}

bool NamedEvent::open(const char* name) {
    close();
    if (!name || !*name) return false;
    HANDLE event = OpenEventA(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, name);
    if (!event) return false;
    handle_ = reinterpret_cast<std::intptr_t>(event);
    return true;
}

void NamedEvent::close() {
    if (handle_ == kNone) return;
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = kNone;
    created_ = false;
}

void NamedEvent::raise() {
    if (handle_ != kNone) SetEvent(reinterpret_cast<HANDLE>(handle_));
}

bool NamedEvent::wait(std::uint32_t timeoutMs) {
    if (handle_ == kNone) return false;
    return WaitForSingleObject(reinterpret_cast<HANDLE>(handle_), timeoutMs) == WAIT_OBJECT_0;
}

}  // namespace platform
