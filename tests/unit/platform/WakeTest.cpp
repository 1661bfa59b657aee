// Waking the thread that runs the windows: the signal raised from another
// thread, a posted message, a message from another process to one of our
// windows, and the time-out; the named event between two openers.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "TestFolder.h"
#include "platform/Clock.h"
#include "platform/NamedEvent.h"
#include "platform/Wake.h"
#include "platform/Window.h"

namespace {

using platform::WakeReason;

class Wake : public ::testing::Test {
protected:
    void SetUp() override { setenv("KR_RUNTIME_DIR", (folder.path() + "/run").c_str(), 1); }
    void TearDown() override { unsetenv("KR_RUNTIME_DIR"); }
    TestFolder folder;
};

TEST_F(Wake, ASignalFromAnotherThreadEndsTheWaitOnceAndTheTimeOutComesOtherwise) {
    platform::WakeSignal signal;
    ASSERT_TRUE(signal.valid());
    std::uint32_t start = platform::tickCount();
    EXPECT_EQ(platform::waitForMessageOrSignal(signal, 50), WakeReason::Timeout);
    EXPECT_GE(platform::tickCount() - start, 40u);

    std::thread raiser([&signal] {
        platform::sleepMs(100);
        signal.raise();
    });
    start = platform::tickCount();
    EXPECT_EQ(platform::waitForMessageOrSignal(signal, 5000), WakeReason::Signal);
    raiser.join();
    EXPECT_LT(platform::tickCount() - start, 4000u);
    EXPECT_EQ(platform::waitForMessageOrSignal(signal, 0), WakeReason::Timeout);

    // Two raises before the wait takes them are one wake-up (both are done
    // before the wait: a raise that comes after the wait took the first is a
    // wake-up of its own).
    std::thread twice([&signal] {
        signal.raise();
        signal.raise();
    });
    twice.join();
    EXPECT_EQ(platform::waitForMessageOrSignal(signal, 5000), WakeReason::Signal);
    EXPECT_EQ(platform::waitForMessageOrSignal(signal, 0), WakeReason::Timeout);

    // Raised through its native handle, as a library given it would.
    platform::WakeSignal::raiseNative(signal.nativeHandle());
    EXPECT_EQ(platform::waitForMessageOrSignal(signal, 5000), WakeReason::Signal);
}

TEST_F(Wake, APostedMessageEndsTheWaitUntilItIsTaken) {
    platform::WakeSignal signal;
    std::thread poster([] {
        platform::sleepMs(50);
        platform::postMessage(0, 0x8100, 1, 2);
    });
    EXPECT_EQ(platform::waitForMessageOrSignal(signal, 5000), WakeReason::Message);
    poster.join();
    // Still waiting in the queue: the next wait ends at once too.
    EXPECT_EQ(platform::waitForMessageOrSignal(signal, 5000), WakeReason::Message);
    EXPECT_EQ(platform::pumpOneMessage(), platform::PumpResult::Dispatched);
    EXPECT_EQ(platform::waitForMessageOrSignal(signal, 0), WakeReason::Timeout);
}

TEST_F(Wake, AMessageFromAnotherProcessEndsTheWaitAndThePumpAnswersIt) {
    auto proc = [](platform::WindowHandle, std::uint32_t msg, std::uintptr_t w,
                   std::intptr_t) -> std::optional<std::intptr_t> {
        if (msg == 0x8101) return static_cast<std::intptr_t>(w) + 1;
        return std::nullopt;
    };
    platform::WindowHandle own = platform::createWindow({"KRWAKETEST", 0, 0}, "Wake", proc);
    ASSERT_NE(own, 0u);
    platform::WakeSignal signal;
    EXPECT_EQ(platform::waitForMessageOrSignal(signal, 0), WakeReason::Timeout);
    pid_t child = fork();
    if (child == 0) {
        platform::WindowHandle w = platform::findWindow("KRWAKETEST", "Wake");
        _exit(w ? static_cast<int>(platform::sendMessage(w, 0x8101, 41, 0)) : 99);
    }
    ASSERT_GT(child, 0);
    // The child's probe of the window and then its message each end a wait; the
    // pump serves what is there.
    int status = -1;
    const std::uint32_t start = platform::tickCount();
    while (waitpid(child, &status, WNOHANG) == 0 && platform::tickCount() - start < 10000) {
        if (platform::waitForMessageOrSignal(signal, 1000) == WakeReason::Message) platform::pumpOneMessage();
    }
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 42);
    platform::destroyWindow(own);
}

TEST_F(Wake, NamedEventReachesTheOtherOpenerAndGoesWithItsCreator) {
    platform::NamedEvent creator, opener;
    EXPECT_FALSE(opener.open("KrWakeTest:data"));  // nothing of that name yet
    ASSERT_TRUE(creator.create("KrWakeTest:data"));
    platform::NamedEvent second;
    EXPECT_FALSE(second.create("KrWakeTest:data"));  // the name is taken
    ASSERT_TRUE(opener.open("KrWakeTest:data"));

    EXPECT_FALSE(creator.wait(0));
    opener.raise();
    opener.raise();
    EXPECT_TRUE(creator.wait(5000));
    EXPECT_FALSE(creator.wait(0));  // both raises were one
    std::thread raiser([&] {
        platform::sleepMs(50);
        creator.raise();
    });
    EXPECT_TRUE(opener.wait(5000));
    raiser.join();

    creator.close();
    platform::NamedEvent late;
    EXPECT_FALSE(late.open("KrWakeTest:data"));
    EXPECT_TRUE(second.create("KrWakeTest:data"));  // free again
}

}  // namespace
