#pragma once
// Threads, locks and semaphores. Both backends use the C++ runtime, which the
// MinGW-w64 posix thread model maps onto the Windows API.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

using Mutex = std::mutex;
using LockGuard = std::lock_guard<std::mutex>;

// Counting semaphore with a timed wait (the Windows semaphore's use in this program).
class Semaphore {
public:
    explicit Semaphore(int initial = 0) : count_(initial) {}
    void release(int n = 1);
    // Returns true when a unit was taken before `timeoutMs` ran out.
    bool acquire(std::uint32_t timeoutMs);

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    int count_;
};

std::uint32_t currentProcessId();
std::uint32_t currentThreadId();

}  // namespace platform
