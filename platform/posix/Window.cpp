// Windows as endpoints: see platform/Window.h.
#include "platform/Window.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/posix/RuntimeFolder.h"

namespace platform {

namespace {

// Integers travel in little-endian order at offsets 0, 8 and 16. Bytes 4 to 7 are sent as zero and
// the receiver does not look at them.
constexpr std::size_t kRequestSize = 24;  // u32 msg, u32 zero, u64 wParam, i64 lParam
constexpr std::size_t kAnswerSize = 8;    // i64 result

// A window owned by this process. createWindow binds the socket file at path and listens on it
// through listenFd; destroyWindow closes the one and unlinks the other.
struct LocalWindow {
    std::string className, title, path;
    int listenFd = -1;
    WindowProc proc;
};

// A message waiting for pumpOneMessage. A window of 0 means it belongs to no window, so the pump
// takes it off the queue without dispatching it.
struct Posted {
    WindowHandle window;
    std::uint32_t msg;
    std::uintptr_t wParam;
    std::intptr_t lParam;
};

// Guards both maps, the queue and the next handle. It is not recursive, so it must be free
// whenever a window procedure runs: the procedure may call back into functions that lock it.
std::mutex g_mutex;
std::map<WindowHandle, LocalWindow> g_local;
// Entries stay once made, so a handle can outlive its window. That is why isWindow and sendMessage
// connect anew to learn whether anybody still listens.
std::map<WindowHandle, std::string> g_remote;  // handle -> endpoint path
std::deque<Posted> g_queue;
// Local and remote windows draw from this one counter, so a handle is never in both maps, and 0
// stays free to mean "no window".
WindowHandle g_nextHandle = 0x1000;

// File names keep class and title readable; '/', '#' and '%' and control bytes
// are written as %XX so every pair maps to exactly one name.
std::string encodeName(const char* s) {
    std::string out;
    // Read as unsigned, so bytes from 0x80 up are not taken for control bytes and pass through
    // unchanged.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p) {
        // Example: "a/b" becomes "a%2Fb". Escaping '%' itself keeps a literal "%2F" in a title
        // distinct from an escaped slash.
        if (*p == '/' || *p == '#' || *p == '%' || *p < 0x20 || *p == 0x7F) {
            // Room for '%', two hex digits and the terminator.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", *p);
            out += hex;
        } else {
            out += static_cast<char>(*p);
        }
    }
    return out;
}

// Sizes are compared first, since strncasecmp over a.size() characters alone would accept any b
// that merely begins with a.
bool sameText(const std::string& a, const std::string& b, bool ignoreCase) {
    if (!ignoreCase) return a == b;
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// Works by shifting, so the result does not depend on the byte order of the machine: 0x1234 in 4
// bytes is written as 34 12 00 00, and getLe reverses it.
void putLe(unsigned char* p, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
std::uint64_t getLe(const unsigned char* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return v;
}

bool fillAddress(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // The terminator must fit too, so a path exactly as long as sun_path is refused. On Linux the
    // field has 108 bytes, which leaves 107 for the path.
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Waits for `fd` to become ready for `events`; false on time-out or error.
bool waitFor(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    for (;;) {
        int r = poll(&p, 1, timeoutMs);
        if (r > 0) return true;
        if (r == 0) return false;
        if (errno != EINTR) return false;
    }
}

// The time-out applies to each wait for further bytes, not to the whole read. False can mean that
// part of the buffer has already been filled.
bool readFully(int fd, unsigned char* buffer, std::size_t size, int timeoutMs) {
    std::size_t done = 0;
    while (done < size) {
        if (!waitFor(fd, POLLIN, timeoutMs)) return false;
        ssize_t n = recv(fd, buffer + done, size - done, 0);
        // The peer closed the connection before all bytes came.
        if (n == 0) return false;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool writeFully(int fd, const unsigned char* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        // MSG_NOSIGNAL makes a vanished peer an ordinary error; without it SIGPIPE would end the
        // process by default.
        ssize_t n = send(fd, buffer + done, size - done, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Connects to an endpoint; -1 when nobody listens there.
int connectEndpoint(const std::string& path) {
    sockaddr_un addr;
    if (!fillAddress(path, addr)) return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // Connecting succeeds as soon as the connection is in the listener's backlog, before anyone
    // accepts it. A probe therefore works even while the other process is not pumping.
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// MsgClose leads through destroyWindow to a nested dispatch of MsgDestroy; other messages are
// simply answered with 0.
std::intptr_t defaultProcessing(WindowHandle window, std::uint32_t msg) {
    if (msg == MsgClose) destroyWindow(window);
    return 0;
}

// Runs the procedure on the calling thread with g_mutex released. A handle that is not a local
// window gives 0.
std::intptr_t dispatch(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
    WindowProc proc;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_local.find(window);
        if (it == g_local.end()) return 0;
        proc = it->second.proc;  // a copy: the procedure may destroy its window
    }
    if (proc) {
        // An empty answer means that the procedure left the message alone, and default processing
        // follows.
        if (auto answer = proc(window, msg, wParam, lParam)) return *answer;
    }
    return defaultProcessing(window, msg);
}

// The caller must hold g_mutex. Local windows are searched first so that a window of this process
// is found under its own handle; a path seen before gets its earlier remote handle back.
WindowHandle handleForPath(const std::string& path) {
    for (auto& [h, w] : g_local)
        if (w.path == path) return h;
    for (auto& [h, p] : g_remote)
        if (p == path) return h;
    WindowHandle h = g_nextHandle;
    g_nextHandle += 4;
    g_remote[h] = path;
    return h;
}

// A window of this process needs no probe (nobody would accept the probe
// until the next pump).
bool isLocalPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (auto& [h, w] : g_local)
        if (w.path == path) return true;
    return false;
}

// Serves one request from a connection that the listener accepted.
void serveConnection(WindowHandle window, int fd) {
    unsigned char request[kRequestSize];
    // Probes connect and close without sending anything; the read then meets the end of the stream
    // and no message is dispatched.
    if (readFully(fd, request, sizeof request, 1000)) {
        auto msg = static_cast<std::uint32_t>(getLe(request, 4));
        auto wParam = static_cast<std::uintptr_t>(getLe(request + 8, 8));
        auto lParam = static_cast<std::intptr_t>(getLe(request + 16, 8));
        std::intptr_t answer = dispatch(window, msg, wParam, lParam);
        unsigned char reply[kAnswerSize];
        putLe(reply, static_cast<std::uint64_t>(answer), 8);
        writeFully(fd, reply, sizeof reply);
    }
    close(fd);
}

// Waits for the answer on `fd` while serving the messages that other processes
// send to this process's windows meanwhile, as Windows does during SendMessage:
// two programs that send to each other at the same moment must not wait for
// each other until the time-out.
bool waitForAnswer(int fd, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Entry 0 is the answer's socket, and owners has a dummy 0 there so that both vectors
        // share indices. They are rebuilt in each round because a served message may create or
        // destroy windows.
        std::vector<pollfd> fds{{fd, POLLIN, 0}};
        std::vector<WindowHandle> owners{0};
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            for (auto& [h, w] : g_local) {
                fds.push_back({w.listenFd, POLLIN, 0});
                owners.push_back(h);
            }
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        int r = poll(fds.data(), fds.size(), static_cast<int>(left.count()));
        if (r < 0 && errno != EINTR) return false;
        // After a time-out or a signal the next round checks the deadline again, so interruptions
        // do not lengthen the wait.
        if (r <= 0) continue;
        // A hang-up or error counts as well; the readFully that follows in sendMessage finds out
        // whether an answer really came.
        if (fds[0].revents != 0) return true;
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            int incoming = accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (incoming >= 0) serveConnection(owners[i], incoming);
        }
    }
}

}  // namespace

// Returns 0 on failure. Class "Main" with title "A/B" listens at "Main#A%2FB" in the runtime
// folder, so one class and title pair can have only one live window there.
WindowHandle createWindow(const WindowClassInfo& cls, const char* title, WindowProc proc) {
    if (!cls.className || !title) return 0;
    std::string folder = posix::runtimeFolder();
    if (folder.empty()) return 0;
    std::string path = folder + "/" + encodeName(cls.className) + "#" + encodeName(title);
    sockaddr_un addr;
    if (!fillAddress(path, addr)) return 0;
    // A window of that class and title that still answers is taken; a file left
    // behind by a process that died is not a window.
    if (int probe = connectEndpoint(path); probe >= 0) {
        close(probe);
        return 0;
    }
    // bind fails if the file exists, even when nobody listens on it. The removal must come after
    // the probe, or it would cut off a living window.
    unlink(path.c_str());
    // Non-blocking, so that pumpOneMessage can try to accept on a listener with nothing waiting
    // and go on.
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0) {
        close(fd);
        return 0;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    WindowHandle h = g_nextHandle;
    g_nextHandle += 4;
    g_local[h] = LocalWindow{cls.className, title, path, fd, std::move(proc)};
    return h;
}

// MsgDestroy is dispatched while the window is still registered, so its procedure can still use
// the handle. Handles of other processes' windows are ignored.
void destroyWindow(WindowHandle window) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_local.count(window)) return;
    }
    dispatch(window, MsgDestroy, 0, 0);
    std::lock_guard<std::mutex> lock(g_mutex);
    // The lock was free during the dispatch, so the entry has to be looked up again.
    auto it = g_local.find(window);
    if (it == g_local.end()) return;
    close(it->second.listenFd);
    unlink(it->second.path.c_str());
    g_local.erase(it);
}

// A null class or title matches any. The class is compared without regard to case, the title
// exactly, both in their encoded form. The first live match in directory order wins.
WindowHandle findWindow(const char* className, const char* title) {
    std::string folder = posix::runtimeFolder();
    if (folder.empty()) return 0;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return 0;
    std::string wantClass = className ? encodeName(className) : std::string();
    std::string wantTitle = title ? encodeName(title) : std::string();
    std::string found;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        // encodeName escapes '#', so the first one is the separator. Names without it, such as "."
        // and "..", are not endpoints.
        std::size_t hash = name.find('#');
        if (hash == std::string::npos) continue;
        if (className && !sameText(name.substr(0, hash), wantClass, true)) continue;
        if (title && name.substr(hash + 1) != wantTitle) continue;
        std::string path = folder + "/" + name;
        if (isLocalPath(path)) {
            found = path;
            break;
        }
        // Files left by dead processes refuse the connection, and the search goes on.
        if (int probe = connectEndpoint(path); probe >= 0) {
            close(probe);
            found = path;
            break;
        }
    }
    closedir(dir);
    if (found.empty()) return 0;
    std::lock_guard<std::mutex> lock(g_mutex);
    return handleForPath(found);
}

// A local window is answered from the map; a remote one counts only if its endpoint accepts a
// connection now. The lock is released before connecting.
bool isWindow(WindowHandle window) {
    std::string path;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_local.count(window)) return true;
        auto it = g_remote.find(window);
        if (it == g_remote.end()) return false;
        path = it->second;
    }
    int probe = connectEndpoint(path);
    if (probe < 0) return false;
    close(probe);
    return true;
}

// Returns 0 for an unknown handle or when nobody listens at the endpoint any more.
std::uint32_t windowProcessId(WindowHandle window) {
    std::string path;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_local.count(window)) return static_cast<std::uint32_t>(getpid());
        auto it = g_remote.find(window);
        if (it == g_remote.end()) return 0;
        path = it->second;
    }
    int fd = connectEndpoint(path);
    if (fd < 0) return 0;
    // The credentials that the listener had when it began to listen.
    ucred cred{};
    socklen_t length = sizeof cred;
    std::uint32_t pid = 0;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 && cred.pid > 0)
        pid = static_cast<std::uint32_t>(cred.pid);
    close(fd);
    return pid;
}

// A local window is served directly on this thread, and timeoutMs plays no part. For a remote one,
// this process's own window procedures may run during the wait. A result of 0 can be the window's
// answer or mean a failure or time-out.
std::intptr_t sendMessage(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam,
                          std::intptr_t lParam, std::uint32_t timeoutMs) {
    std::string path;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        bool local = g_local.count(window) != 0;
        if (!local) {
            auto it = g_remote.find(window);
            if (it == g_remote.end()) return 0;
            path = it->second;
        }
    }
    // The path was filled in only for a remote window, so empty means local.
    if (path.empty()) return dispatch(window, msg, wParam, lParam);

    int fd = connectEndpoint(path);
    if (fd < 0) return 0;
    unsigned char request[kRequestSize] = {};
    putLe(request, msg, 4);
    putLe(request + 8, wParam, 8);
    putLe(request + 16, static_cast<std::uint64_t>(lParam), 8);
    unsigned char reply[kAnswerSize];
    std::intptr_t answer = 0;
    if (writeFully(fd, request, sizeof request) && waitForAnswer(fd, static_cast<int>(timeoutMs)) &&
        readFully(fd, reply, sizeof reply, static_cast<int>(timeoutMs)))
        answer = static_cast<std::intptr_t>(getLe(reply, 8));
    close(fd);
    return answer;
}

// Queues for later and returns at once. Only this process's windows, or 0 for none, are accepted;
// a remote handle gives false.
bool postMessage(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (window != 0 && !g_local.count(window)) return false;
    g_queue.push_back({window, msg, wParam, lParam});
    return true;
}

// Quit joins the end of the queue, so messages posted earlier are still dispatched first.
void postQuitMessage(int code) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_queue.push_back({0, MsgQuit, static_cast<std::uintptr_t>(code), 0});
}

// Handles at most one message per call. Posted messages go first; connections from other processes
// are looked at only when the queue is empty. Idle means that neither was waiting.
PumpResult pumpOneMessage(std::uintptr_t) {
    Posted posted{};
    bool havePosted = false;
    std::vector<std::pair<WindowHandle, int>> listeners;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_queue.empty()) {
            posted = g_queue.front();
            g_queue.pop_front();
            havePosted = true;
        } else {
            // Copied so that accepting and serving happen without the lock.
            for (auto& [h, w] : g_local) listeners.emplace_back(h, w.listenFd);
        }
    }
    if (havePosted) {
        if (posted.msg == MsgQuit) return PumpResult::Quit;
        if (posted.window) dispatch(posted.window, posted.msg, posted.wParam, posted.lParam);
        return PumpResult::Dispatched;
    }
    // Listeners are tried in handle order, and the first with a waiting connection is served. A
    // mere probe also counts as Dispatched.
    for (auto [h, listenFd] : listeners) {
        int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        serveConnection(h, fd);
        return PumpResult::Dispatched;
    }
    return PumpResult::Idle;
}

namespace {
const StringResource* g_strings = nullptr;
std::size_t g_stringCount = 0;
}  // namespace

// Keeps the pointer, not a copy, so the table must stay alive as long as loadString is used.
void setBuiltInStrings(const StringResource* table, std::size_t count) {
    g_strings = table;
    g_stringCount = count;
}

// Cuts the text to fit and returns the length copied: "Hello" into a buffer of 4 gives "Hel" and
// 3. An unknown id leaves an empty string and gives 0.
int loadString(int id, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    for (std::size_t i = 0; i < g_stringCount; ++i) {
        if (g_strings[i].id != id) continue;
        int n = static_cast<int>(std::strlen(g_strings[i].text));
        if (n > size - 1) n = size - 1;
        std::memcpy(buffer, g_strings[i].text, static_cast<std::size_t>(n));
        buffer[n] = '\0';
        return n;
    }
    return 0;
}

std::uintptr_t loadAccelerators(int) { return 0; }

}  // namespace platform

namespace platform {

// True says that the window existed when asked, not that it acted on the message; the answer of
// sendMessage is dropped.
bool restoreWindow(WindowHandle window) {
    if (!isWindow(window)) return false;
    sendMessage(window, MsgSysCommand, ScRestore, 0);
    return true;
}

// Changes nothing on the screen; it only reports whether the window exists.
bool showWindow(WindowHandle window) { return isWindow(window); }

bool isMinimized(WindowHandle) { return false; }

}  // namespace platform
