#include "platform/FolderWatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

bool FolderWatch::start(const std::string& folder, std::function<void()> onChange) {
    stop();
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0) return false;
    if (inotify_add_watch(watch, folder.c_str(),
                          IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                              IN_MOVE_SELF | IN_ONLYDIR) < 0) {
        ::close(watch);
        return false;
    }
    const int stopper = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (stopper < 0) {
        ::close(watch);
        return false;
    }
    change_ = static_cast<std::uintptr_t>(watch);
    stop_ = static_cast<std::uintptr_t>(stopper);
    onChange_ = std::move(onChange);
    thread_ = std::thread([this] { run(); });
    return true;
}

void FolderWatch::run() {
    pollfd fds[2] = {{static_cast<int>(change_), POLLIN, 0}, {static_cast<int>(stop_), POLLIN, 0}};
    alignas(inotify_event) char events[4096];
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) return;  // the descriptor failed: nothing more will come
        bool changed = false;
        while (::read(fds[0].fd, events, sizeof events) > 0) changed = true;
        if (changed) onChange_();
    }
}

void FolderWatch::stop() {
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        while (::write(static_cast<int>(stop_), &one, sizeof one) < 0 && errno == EINTR) {
        }
        thread_.join();
    }
    if (change_) ::close(static_cast<int>(change_));
    if (stop_) ::close(static_cast<int>(stop_));
    change_ = stop_ = 0;
    onChange_ = nullptr;
}

}  // namespace platform
