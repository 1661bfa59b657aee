/*
 * Starts a program by fork and execve with pipes or a file as its standard streams, then feeds,
 * reads, measures and ends it. start leaves a positive pid_, which stands for a child not yet
 * reaped; reap alone clears it and records the exit code, and running, stop and the destructor go
 * through it. Output bytes gather in pending_ until readLine can cut a whole line from them, so
 * lines can still come after the pipe has closed. After stop the object can start another program.
 */
#include "tools/bench/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace bench {

namespace {

// Leaves -1 behind, so closing the same variable twice is harmless; a repeated close on the bare
// number could hit a file opened since under that number.
void closeFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Our environment with the changes applied: "NAME=value" strings.
std::vector<std::string> environmentWith(const std::vector<std::pair<std::string, std::string>>& changes) {
    std::vector<std::string> result;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool changed = false;
        for (const auto& [n, v] : changes) changed = changed || n == name;
        if (!changed) result.push_back(entry);
    }
    // The names in changes were left out above, so skipping an empty value removes the variable:
    // {"A", "1"}, {"B", ""} gives "A=1" and no B.
    for (const auto& [n, v] : changes)
        if (!v.empty()) result.push_back(n + "=" + v);
    return result;
}

}  // namespace

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        // SIGKILL cannot be caught, so the blocking reap that follows ends, and no zombie stays
        // behind.
        kill(pid_, SIGKILL);
        reap(true);
    }
    closeFd(input_);
    closeFd(output_);
}

bool ChildProcess::start(const Options& options) {
    // A child that has ended but was not yet reaped still counts here; running() or stop() must
    // collect it first.
    if (pid_ > 0) return false;
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    if (options.pipeInput && pipe2(in, O_CLOEXEC) != 0) return false;
    if (options.outputFile.empty() && pipe2(out, O_CLOEXEC) != 0) {
        closeFd(in[0]);
        closeFd(in[1]);
        return false;
    }
    const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    const int outFile = options.outputFile.empty()
                            ? -1
                            : open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);

    // Everything the child needs is built before the fork: between fork and exec
    // only async-signal-safe calls.
    std::vector<std::string> args{options.path};
    args.insert(args.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of args, so args must not grow or change from here
    // until execve. The same holds for env and envp below.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = environmentWith(options.environment);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const int childIn = options.pipeInput ? in[0] : devNull;
    const int childOut = options.outputFile.empty() ? out[1] : outFile;

    const pid_t parent = getpid();
    // A failed open skips the fork and takes the same way out as a failed fork.
    const pid_t pid = childOut < 0 || devNull < 0 ? -1 : fork();
    if (pid == 0) {
        // Should the tool be killed, its programs go with it (Linux).
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have ended before prctl took effect; the death signal would then not
        // come, so the child leaves by itself.
        if (getppid() != parent) _exit(125);
        if (!options.folder.empty() && chdir(options.folder.c_str()) != 0) _exit(126);
        // The descriptors made by dup2 do not carry close-on-exec, so 0, 1 and 2 survive execve
        // while the originals close.
        dup2(childIn, 0);
        dup2(childOut, 1);
        dup2(childOut, 2);
        execve(argv[0], argv.data(), envp.data());
        // _exit, not exit: the child must not run the parent's exit handlers or flush its copied
        // stdio buffers.
        _exit(127);
    }
    closeFd(in[0]);
    // If the parent kept this write end open, readLine would never see the end of the output.
    closeFd(out[1]);
    if (devNull >= 0) close(devNull);
    if (outFile >= 0) close(outFile);
    if (pid < 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", options.path.c_str(), std::strerror(errno));
        closeFd(in[1]);
        closeFd(out[0]);
        return false;
    }
    pid_ = pid;
    input_ = in[1];
    output_ = out[0];
    outputEnded_ = output_ < 0;
    pending_.clear();
    exitCode_ = -1;
    return true;
}

int ChildProcess::reap(bool wait) {
    if (pid_ <= 0) return exitCode_;
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid_, &status, wait ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    // ECHILD means there is no such child left to wait for and its status is lost: the code
    // becomes -1, and pid_ is cleared so that no later signal goes to a reused number.
    if (r == pid_ || (r < 0 && errno == ECHILD)) {
        // A program that returns 3 gives 3; one ended by SIGKILL (9) gives 137.
        exitCode_ = r != pid_ ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pid_ = -1;
    }
    return exitCode_;
}

bool ChildProcess::running() {
    reap(false);
    return pid_ > 0;
}

bool ChildProcess::writeLine(const std::string& line) {
    if (input_ < 0) return false;
    const std::string text = line + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
        // A program that has gone gives an error here; the caller ignores SIGPIPE
        // (platform::installStopRequestHandler) so that it is not ended by it.
        const ssize_t n = write(input_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // A pipe may take only part of the text; the next round goes on after it.
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool ChildProcess::readLine(std::string& line, std::uint32_t timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Lines already buffered are served before the deadline or the descriptor is looked at,
        // even with a timeout of 0.
        const std::size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            line = pending_.substr(0, end);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            pending_.erase(0, end + 1);
            return true;
        }
        if (output_ < 0) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{output_, POLLIN, 0};
        // With no time left poll only looks, so data that is already there is still read.
        const int ready = poll(&p, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        char buffer[4096];
        const ssize_t n = read(output_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            closeFd(output_);
            outputEnded_ = true;
            if (pending_.empty()) return false;
            pending_ += '\n';  // the last line had no line end
            continue;
        }
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
}

bool ChildProcess::usage(Usage& out) const {
    if (pid_ <= 0) return false;
    const std::string base = "/proc/" + std::to_string(pid_);
    std::ifstream stat(base + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The name in parentheses may hold blanks: count fields after its end.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return false;
    // Starts behind the last parenthesis, so the first word read is field 3.
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // Fields 3.. follow the name; utime and stime are fields 14 and 15.
    for (int n = 3; n <= 15 && fields >> field; ++n) {
        if (n == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
        if (n == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
    }
    const long ticks = sysconf(_SC_CLK_TCK);
    // A text with fewer than 15 fields leaves the stream failed.
    if (!fields || ticks <= 0) return false;
    // Multiplying first keeps the fraction of a second: 5 ticks at 100 per second are 50 ms, where
    // dividing first would give 0.
    out.userMs = utime * 1000 / static_cast<unsigned long long>(ticks);
    out.systemMs = stime * 1000 / static_cast<unsigned long long>(ticks);

    std::ifstream status(base + "/status");
    std::string line;
    bool found = false;
    while (std::getline(status, line)) {
        unsigned long long kb = 0;
        if (std::sscanf(line.c_str(), "VmRSS: %llu kB", &kb) == 1) {
            out.residentKb = kb;
            found = true;
        } else if (std::sscanf(line.c_str(), "VmHWM: %llu kB", &kb) == 1) {
            out.peakResidentKb = kb;
        }
    }
    // A zombie has no VmRSS line, so the result is false although the times in out are already
    // set.
    return found;
}

int ChildProcess::stop(std::uint32_t timeoutMs) {
    // A program that reads its input sees the end of it before SIGTERM arrives.
    closeFd(input_);
    if (pid_ <= 0) return exitCode_;
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // running() reaps, so the wait ends within about 10 ms of the program's end, and pid_ tells
    // below whether it must be killed.
    while (running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        reap(true);
    }
    closeFd(output_);
    outputEnded_ = true;
    return exitCode_;
}

}  // namespace bench
