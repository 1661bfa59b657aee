// Windows as endpoints between processes: finding, synchronous messages, closing.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "TestFolder.h"
#include "platform/Clock.h"
#include "platform/Window.h"

namespace {

// Drives windows through the same calls from inside and outside their process. A forked child
// creates a window and pumps it while the parent searches for it, sends it messages and closes it;
// other tests use a window of the test process itself, or a socket file that only looks like one.
// Both sides find each other through KR_RUNTIME_DIR, which must be set before the fork so that the
// child inherits it.
class WindowEndpoint : public ::testing::Test {
protected:
    void SetUp() override { setenv("KR_RUNTIME_DIR", (folder.path() + "/run").c_str(), 1); }
    void TearDown() override { unsetenv("KR_RUNTIME_DIR"); }

    platform::WindowHandle waitForWindow(const char* cls, const char* title) {
        // The child creates its window in its own time, so the search is repeated, 500 times 10 ms
        // or about 5 s. A null title matches any title, and 0 means the window never appeared.
        for (int i = 0; i < 500; ++i) {
            if (auto w = platform::findWindow(cls, title)) return w;
            platform::sleepMs(10);
        }
        return 0;
    }

    TestFolder folder;
};

// A child process owns a window that adds wParam and lParam of message 0x8101
// and leaves its loop when the window is closed.
pid_t startWindowProcess(const char* cls, const char* title) {
    pid_t pid = fork();
    // Only the parent returns. The child stays in this function until one of the _exit calls, so
    // it never runs the test body a second time.
    if (pid != 0) return pid;
    auto proc = [](platform::WindowHandle, std::uint32_t msg, std::uintptr_t w,
                   std::intptr_t l) -> std::optional<std::intptr_t> {
        if (msg == 0x8101) return static_cast<std::intptr_t>(w) + l;
        if (msg == platform::MsgDestroy) {
            // Makes the pump below return Quit, which is the child's only way to exit status 0.
            platform::postQuitMessage(0);
            return 0;
        }
        return std::nullopt;
    };
    if (!platform::createWindow({cls, 0, 0}, title, proc)) _exit(3);
    // Ends a child nobody closes after about 20 s, with status 4; status 3 means the window could
    // not be created.
    for (int i = 0; i < 20000; ++i) {
        if (platform::pumpOneMessage() == platform::PumpResult::Quit) _exit(0);
        platform::sleepMs(1);
    }
    _exit(4);
}

TEST_F(WindowEndpoint, MessagesCrossProcessesAndCloseEndsTheWindow) {
    pid_t child = startWindowProcess("KRINTERFACE", "KRInterface");
    platform::WindowHandle w = waitForWindow("KRINTERFACE", nullptr);
    ASSERT_NE(w, 0u);
    EXPECT_EQ(platform::findWindow("krinterface", "KRInterface"), w);  // class ignores case
    EXPECT_EQ(platform::findWindow("KRINTERFACE", "Other"), 0u);
    EXPECT_EQ(platform::sendMessage(w, 0x8101, 2, 40), 42);
    // 5 + (-7) = -2: the sign of lParam and of the answer survives the way between the processes.
    EXPECT_EQ(platform::sendMessage(w, 0x8101, 5, -7), -2);

    // The child's procedure leaves MsgClose unhandled, so the default destroys the window; that
    // brings MsgDestroy, the quit message and exit status 0.
    platform::sendMessage(w, platform::MsgClose, 0, 0);
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(platform::isWindow(w));
    EXPECT_EQ(platform::findWindow("KRINTERFACE", nullptr), 0u);
    EXPECT_EQ(platform::sendMessage(w, 0x8101, 1, 1), 0);  // gone: no answer, no hang
}

TEST_F(WindowEndpoint, AnEndpointLeftByADeadProcessIsNoWindow) {
    std::string run = folder.path() + "/run";
    std::filesystem::create_directories(run);
    std::filesystem::permissions(run, std::filesystem::perms::owner_all);
    // A bound socket nobody listens on any more, as a killed process leaves it.
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The endpoint's file is named by class and title, joined with '#'.
    std::string path = run + "/KRINTERFACE#KRInterface";
    std::strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Closing the descriptor does not remove the file that bind made, so the name stays behind
    // with no listener.
    close(fd);

    EXPECT_EQ(platform::findWindow("KRINTERFACE", nullptr), 0u);
    // The dead file must not block the name: creation takes it over, and destroyWindow later
    // removes it.
    platform::WindowHandle mine = platform::createWindow({"KRINTERFACE", 0, 0}, "KRInterface", nullptr);
    EXPECT_NE(mine, 0u);
    // A second window of the same class and title is refused while the first lives.
    EXPECT_EQ(platform::createWindow({"KRINTERFACE", 0, 0}, "KRInterface", nullptr), 0u);
    platform::destroyWindow(mine);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(WindowEndpoint, OwnWindowIsServedDirectlyAndDefaultCloseDestroys) {
    int destroyed = 0;
    auto proc = [&destroyed](platform::WindowHandle, std::uint32_t msg, std::uintptr_t,
                             std::intptr_t) -> std::optional<std::intptr_t> {
        if (msg == platform::MsgDestroy) ++destroyed;
        if (msg == 0x8100) return 1;
        return std::nullopt;
    };
    platform::WindowHandle w = platform::createWindow({"TForm1", 0, 0}, "Kestrova - Control Panel", proc);
    ASSERT_NE(w, 0u);
    EXPECT_EQ(platform::findWindow("TForm1", "Kestrova - Control Panel"), w);
    EXPECT_EQ(platform::sendMessage(w, 0x8100, 0, 0), 1);
    platform::sendMessage(w, platform::MsgClose, 0, 0);
    // No pump runs here: a message to a window of the own process has been handled when
    // sendMessage returns.
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(platform::isWindow(w));
}

}  // namespace
