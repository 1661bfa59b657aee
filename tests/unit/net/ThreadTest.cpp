// The worker thread base: start, stop, exit code, and destruction that never
// leaves a worker behind.
#include <gtest/gtest.h>

#include <atomic>

#include "NetTestSupport.h"
#include "interface/base/Thread.h"
#include "platform/Clock.h"
#include "platform/Threading.h"

namespace {

class Returns : public Thread {
public:
    explicit Returns(int code) : code_(code) {}
    ~Returns() override { finish(); }
    int run() override {
        seenId.store(platform::currentThreadId());
        return code_;
    }
    std::atomic<std::uint32_t> seenId{0};

private:
    int code_;
};

// Loops on the running flag, as the listener does.
class Loops : public Thread {
public:
    ~Loops() override { finish(); }
    int run() override {
        while (running.load()) platform::sleepMs(1);
        return 5;
    }
};

// Keeps working on its own members for a while after the end was asked for.
class Lingers : public Thread {
public:
    explicit Lingers(std::atomic<int>& done) : done_(done) {}
    ~Lingers() override { finish(); }
    int run() override {
        while (!endRequested()) platform::sleepMs(1);
        for (int i = 0; i < 30; ++i) {
            work_[i % 8] += i;
            platform::sleepMs(1);
        }
        done_.store(1);
        return 0;
    }

private:
    std::atomic<int>& done_;
    int work_[8] = {};
};

TEST(Thread, NeverStartedObjectHasNoWorker) {
    Thread t;
    EXPECT_FALSE(t.started());
    EXPECT_FALSE(t.isRunning());
    EXPECT_FALSE(t.hasEnded());
    EXPECT_EQ(t.workerId(), 0u);
}  // destroyed here: nothing to wait for

TEST(Thread, WorkerRunsOnceAndItsResultIsTheExitCode) {
    Returns t(7);
    EXPECT_EQ(t.start(), 1);
    EXPECT_TRUE(t.isRunning());
    EXPECT_NE(t.workerId(), 0u);  // known as soon as start returned
    EXPECT_NE(t.workerId(), platform::currentThreadId());
    ASSERT_TRUE(nettest::eventually([&] { return t.hasEnded(); }));
    EXPECT_EQ(t.exitCode(), 7);
    EXPECT_EQ(t.seenId.load(), t.workerId());
    EXPECT_EQ(t.start(), 1);  // a second start starts nothing
    EXPECT_EQ(t.exitCode(), 7);
}

TEST(Thread, StopOnlyAsksAndTheLoopEnds) {
    Loops t;
    t.start();
    platform::sleepMs(20);
    EXPECT_FALSE(t.hasEnded());
    EXPECT_EQ(t.stop(), 1);
    EXPECT_FALSE(t.isRunning());
    ASSERT_TRUE(nettest::eventually([&] { return t.hasEnded(); }));
    EXPECT_EQ(t.exitCode(), 5);
}

TEST(Thread, DestructorReturnsOnlyAfterTheWorkerIsDone) {
    for (int round = 0; round < 5; ++round) {
        std::atomic<int> done{0};
        {
            Lingers t(done);
            t.start();
            platform::sleepMs(2);
        }
        EXPECT_EQ(done.load(), 1) << round;
    }
}

}  // namespace
