#include "interface/net/Thread.h"

#include "platform/Threading.h"

Thread::Thread() = default;

Thread::~Thread() { finish(); }

int Thread::start() {
    if (started_) return 1;
    started_ = true;
    running.store(true);
    worker_ = std::thread([this] { entry(); });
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
