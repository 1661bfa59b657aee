// The wake-up signal as an eventfd: see platform/Wake.h. The wait that goes with
// it lives with the window endpoints (posix/Window.cpp).
#include "platform/Wake.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace platform {

WakeSignal::WakeSignal() {
    const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd >= 0) handle_ = static_cast<std::uintptr_t>(fd);
}

WakeSignal::~WakeSignal() {
    if (handle_) ::close(static_cast<int>(handle_));
}

void WakeSignal::raise() { raiseNative(handle_); }

void WakeSignal::raiseNative(std::uintptr_t handle) {
    if (!handle) return;
    const std::uint64_t one = 1;
    // A full counter (never in practice) is a raised signal all the same.
    while (::write(static_cast<int>(handle), &one, sizeof one) < 0 && errno == EINTR) {
    }
}

}  // namespace platform
