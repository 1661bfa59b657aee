/*
 * Keeps a count under a mutex; a release wakes all waiters, and each rechecks the count before
 * taking one unit.
 */
#include "platform/Threading.h"

namespace platform {

void Semaphore::release(int n) {
    {
        LockGuard lock(mutex_);
        count_ += n;
    }
    cv_.notify_all();
}

bool Semaphore::acquire(std::uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return count_ > 0; }))
        return false;
    --count_;
    return true;
}

}  // namespace platform
