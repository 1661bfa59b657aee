// A named wake-up between processes as a FIFO in the runtime folder: see
// platform/NamedEvent.h.
#include "platform/NamedEvent.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/posix/RuntimeFolder.h"

namespace platform {

namespace {

// The FIFO's path: the name with '/' and '%' written as %XX; empty when it does
// not fit.
std::string fifoPath(const char* name) {
    if (!name || !*name) return {};
    std::string folder = posix::runtimeFolder();
    if (folder.empty()) return {};
    std::string path = folder + "/";
    for (const char* p = name; *p; ++p) {
        if (*p == '/' || *p == '%') {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(*p));
            path += hex;
        } else {
            path += *p;
        }
    }
    path += ".event";
    return path.size() < 250 ? path : std::string();
}

// Both ends in one descriptor, so that neither open waits for the other side and
// a raise never fails for want of a reader.
int openFifo(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode) || st.st_uid != getuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

bool NamedEvent::create(const char* name) {
    close();
    const std::string path = fifoPath(name);
    if (path.empty() || mkfifo(path.c_str(), 0600) != 0) return false;
    const int fd = openFifo(path);
    if (fd < 0) {
        unlink(path.c_str());
        return false;
    }
    handle_ = fd;
    created_ = true;
    std::snprintf(path_, sizeof path_, "%s", path.c_str());
    return true;
}

bool NamedEvent::open(const char* name) {
    close();
    const std::string path = fifoPath(name);
    if (path.empty()) return false;
    const int fd = openFifo(path);
    if (fd < 0) return false;
    handle_ = fd;
    return true;
}

void NamedEvent::close() {
    if (handle_ == kNone) return;
    ::close(static_cast<int>(handle_));
    if (created_) unlink(path_);
    handle_ = kNone;
    created_ = false;
    path_[0] = 0;
}

void NamedEvent::raise() {
    if (handle_ == kNone) return;
    const char one = 1;
    // A full pipe (EAGAIN) is a raised event all the same.
    while (::write(static_cast<int>(handle_), &one, 1) < 0 && errno == EINTR) {
    }
}

bool NamedEvent::wait(std::uint32_t timeoutMs) {
    if (handle_ == kNone) return false;
    pollfd p{static_cast<int>(handle_), POLLIN, 0};
    int r;
    while ((r = poll(&p, 1, static_cast<int>(timeoutMs))) < 0 && errno == EINTR) {
    }
    if (r <= 0) return false;
    char drain[64];
    while (::read(static_cast<int>(handle_), drain, sizeof drain) > 0) {
    }
    return true;
}

}  // namespace platform
