// Crash guards over POSIX signals: see platform/CrashGuard.h.
#include "platform/CrashGuard.h"

#include <execinfo.h>
#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Threading.h"

namespace platform {

namespace {

struct Guard {
    sigjmp_buf resume;
    CrashHandler handler;
    Guard* outer;
};

thread_local Guard* t_guard = nullptr;
const int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

void onCrashSignal(int sig, siginfo_t* info, void*) {
    Guard* guard = t_guard;
    if (guard && guard->handler) {
        CrashInfo crash;
        crash.code = static_cast<std::uint32_t>(sig);
        crash.address = reinterpret_cast<std::uintptr_t>(info ? info->si_addr : nullptr);
        crash.threadId = currentThreadId();
        if (guard->handler(crash) == 1) siglongjmp(guard->resume, 1);
    }
    // Not handled: take the ordinary course (the fault repeats and ends the process).
    signal(sig, SIG_DFL);
}

}  // namespace

void installCrashCatching() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // An alternate stack, so that even a stack overflow reaches the handler.
    static char altStack[1 << 16];
    stack_t ss{};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof altStack;
    sigaltstack(&ss, nullptr);
    struct sigaction sa{};
    sa.sa_sigaction = onCrashSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals) sigaction(sig, &sa, nullptr);
}

bool runGuarded(const std::function<void()>& step, CrashHandler handler) {
    installCrashCatching();
    Guard guard{};
    guard.handler = handler;
    guard.outer = t_guard;
    // The signal mask is not saved: that would be a system call on every guarded
    // step. The way back from the handler unblocks the caught signals instead.
    if (sigsetjmp(guard.resume, 0) != 0) {
        t_guard = guard.outer;
        sigset_t caught;
        sigemptyset(&caught);
        for (int sig : kSignals) sigaddset(&caught, sig);
        sigprocmask(SIG_UNBLOCK, &caught, nullptr);
        // The handled signal's action was left installed; make sure it still is.
        struct sigaction sa{};
        sa.sa_sigaction = onCrashSignal;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&sa.sa_mask);
        for (int sig : kSignals) sigaction(sig, &sa, nullptr);
        return false;
    }
    t_guard = &guard;
    step();
    t_guard = guard.outer;
    return true;
}

bool writeProcessDump(const char* path, const CrashInfo& info, const char* notes) {
    int fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    char header[256];
    int n = std::snprintf(header, sizeof header,
                          "Crash report of process %u\nsignal %u at address %p in thread %u\n",
                          currentProcessId(), info.code, reinterpret_cast<void*>(info.address),
                          info.threadId);
    bool ok = write(fd, header, static_cast<size_t>(n)) == n;
    if (notes) ok = write(fd, notes, std::strlen(notes)) == static_cast<ssize_t>(std::strlen(notes)) && ok;
    const char title[] = "\nBacktrace:\n";
    ok = write(fd, title, sizeof title - 1) == static_cast<ssize_t>(sizeof title - 1) && ok;
    void* frames[64];
    int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, fd);
    return close(fd) == 0 && ok;
}

}  // namespace platform
