// The wake-up signal as an auto-reset event, and the wait for it or the thread's
// window messages: see platform/Wake.h.
#include <windows.h>

#include "platform/Wake.h"

namespace platform {

WakeSignal::WakeSignal() {
    if (HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr))
        handle_ = reinterpret_cast<std::uintptr_t>(event);
}

WakeSignal::~WakeSignal() {
    if (handle_) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

void WakeSignal::raise() { raiseNative(handle_); }

void WakeSignal::raiseNative(std::uintptr_t handle) {
    if (handle) SetEvent(reinterpret_cast<HANDLE>(handle));
}

WakeReason waitForMessageOrSignal(WakeSignal& signal, std::uint32_t timeoutMs) {
    HANDLE event = reinterpret_cast<HANDLE>(signal.nativeHandle());
    const DWORD handles = event ? 1 : 0;
    // MWMO_INPUTAVAILABLE: a message that is already in the queue (the loop takes
    // one per pass) ends the wait too, not only new ones.
    const DWORD r = MsgWaitForMultipleObjectsEx(handles, event ? &event : nullptr, timeoutMs, QS_ALLINPUT,
                                                MWMO_INPUTAVAILABLE);
    if (handles && r == WAIT_OBJECT_0) return WakeReason::Signal;
    if (r == WAIT_OBJECT_0 + handles) return WakeReason::Message;
    return WakeReason::Timeout;
}

}  // namespace platform
