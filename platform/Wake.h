#pragma once
// Waking the thread that runs the windows: a signal that other threads raise when
// they have left it work (device input, a new device), and the one wait that
// returns on that signal, on a window message for this thread, or when the time
// is up, whichever comes first.
//
// Windows: the signal is an auto-reset event; the wait is MsgWaitForMultipleObjectsEx
// on it and on every kind of input of the thread's queue. POSIX: the signal is an
// eventfd; the wait polls it together with the endpoints of this process's windows
// and the queue of posted messages.
#include <cstdint>

namespace platform {

class WakeSignal {
public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    // Any thread. A signal raised several times before the wait is one wake-up.
    void raise();
    // False when the system could not make it (raise and the wait then do nothing
    // with it; the wait still ends on time).
    bool valid() const { return handle_ != 0; }
    // What a library that raises it on its own needs: the event's HANDLE on
    // Windows, the eventfd on POSIX. 0 when invalid.
    std::uintptr_t nativeHandle() const { return handle_; }
    // Raises the signal whose native handle this is (a library's side).
    static void raiseNative(std::uintptr_t handle);

private:
    std::uintptr_t handle_ = 0;
};

enum class WakeReason { Signal, Message, Timeout };

// Waits at most `timeoutMs` (0: only looks) until `signal` is raised or a window
// message for this thread is waiting; a raised signal is taken (reset) by the
// wait that reports it. A message that was already waiting ends the wait at once.
WakeReason waitForMessageOrSignal(WakeSignal& signal, std::uint32_t timeoutMs);

}  // namespace platform
