#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "platform/Process.h"
#include "platform/Threading.h"

namespace platform {

namespace {
volatile sig_atomic_t g_stop = 0;
void onStopSignal(int) { g_stop = 1; }
}  // namespace

void installStopRequestHandler() {
    struct sigaction sa{};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // A peer that goes away must not kill the program through a write.
    signal(SIGPIPE, SIG_IGN);
}

bool stopRequested() { return g_stop != 0; }

std::uint32_t currentProcessId() { return static_cast<std::uint32_t>(getpid()); }
std::uint32_t currentThreadId() { return static_cast<std::uint32_t>(syscall(SYS_gettid)); }

}  // namespace platform
