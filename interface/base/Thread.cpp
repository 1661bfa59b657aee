#include "interface/base/Thread.h"

#include <system_error>

#include "platform/Threading.h"

Thread::Thread() = default;

Thread::~Thread() { finish(); }

int Thread::start() {
    if (started_) return 1;
    started_ = true;
    running.store(true);
    try {
        worker_ = std::thread([this] { entry(); });
    } catch (const std::system_error&) {
        // No thread to be had (the system is out of them): say so instead of
        // letting callers wait for a worker that never runs.
        running.store(false);
        ended_.store(true);
        return 0;
    }
    // Callers and the subclass's log lines may use the id as soon as start returns.
    idReady_.acquire(~0u);
    return 1;
}

int Thread::stop() {
    running.store(false);
    return 1;
}

int Thread::run() { return 0; }

void Thread::entry() {
    threadId.store(platform::currentThreadId());
    idReady_.release();
    exitCode_.store(run());
    ended_.store(true);
}

void Thread::finish() {
    endRequested_.store(true);
    if (worker_.joinable()) worker_.join();
}
