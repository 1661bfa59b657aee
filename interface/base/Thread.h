#pragma once
// Base of every worker thread: one worker per object, one mutex the subclass may
// use for data it shares with the main thread, and the running flag its loop may test.
//
// Lifetime: the worker calls the subclass's run(), which uses the subclass's
// members, and the subclass part is destroyed before this base. So a subclass whose
// run() can still be going when the object dies must end it in its own destructor:
// make every blocking call return (close or shut down its socket, wake its waits),
// then call finish(), which raises endRequested() and joins. run() loops test
// endRequested() whenever a wait ends: a wait without time limit must be one that
// the subclass's destructor ends (platform/SocketWake.h). The base destructor joins
// too, for workers that need no help to end; it never returns while the worker runs.
#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/Threading.h"

class Thread {
public:
    Thread();
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Sets running and starts the worker (the first call only): 1, or 0 when the
    // system could not create the thread.
    int start();
    // Clears running; the subclass's loop decides when to end.
    int stop();
    // The worker's body; its result is the worker's exit code.
    virtual int run();

    bool isRunning() const { return running.load(); }
    bool started() const { return started_; }
    // The worker has returned from run().
    bool hasEnded() const { return ended_.load(); }
    int exitCode() const { return exitCode_.load(); }
    std::uint32_t workerId() const { return threadId.load(); }

protected:
    // Asks run() to return and waits until it has. Safe to call more than once and
    // without a worker.
    void finish();
    bool endRequested() const { return endRequested_.load(); }
    // Raises endRequested() without waiting (so that a wake-up that follows finds it).
    void requestEnd() { endRequested_.store(true); }

    platform::Mutex mutex;
    std::atomic<std::uint32_t> threadId{0};  // the worker's system thread id; valid once start returned
    std::atomic<bool> running{false};

private:
    void entry();

    std::thread worker_;
    platform::Semaphore idReady_{0};
    bool started_ = false;
    std::atomic<bool> endRequested_{false};
    std::atomic<bool> ended_{false};
    std::atomic<int> exitCode_{0};
};
