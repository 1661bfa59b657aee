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

#include <sys/wait.h>

#include <cerrno>

#include <string>

#include "platform/Files.h"

namespace platform {

namespace {

std::string nativeName(const char* name) {
    std::string base = name;
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".exe") == 0) base.resize(base.size() - 4);
    return base;
}

}  // namespace

bool startProgram(const char* name) {
    if (!name || !*name) return false;
    std::string base = nativeName(name);
    std::string path;
    if (base.find('/') != std::string::npos) {
        path = base;
    } else {
        std::string self = executablePath();
        std::size_t slash = self.rfind('/');
        std::string beside = slash == std::string::npos ? std::string() : self.substr(0, slash + 1) + base;
        if (!beside.empty() && access(beside.c_str(), X_OK) == 0)
            path = beside;
        else if (access(base.c_str(), X_OK) == 0)
            path = "./" + base;
    }
    if (path.empty()) return false;

    // Two forks: the program becomes the child of init, so nothing here has to
    // wait for it and no zombie stays behind. Only async-signal-safe calls
    // between fork and exec.
    char* argv[] = {path.data(), nullptr};
    pid_t middle = fork();
    if (middle < 0) return false;
    if (middle == 0) {
        pid_t child = fork();
        if (child == 0) {
            close_range(3, ~0U, 0);
            execv(argv[0], argv);
            _exit(127);
        }
        _exit(child < 0 ? 1 : 0);
    }
    int status = 0;
    pid_t r;
    do {
        r = waitpid(middle, &status, 0);
    } while (r < 0 && errno == EINTR);
    return r == middle && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace platform
