#pragma once
// Watching one folder for files written, added, renamed or removed in it, on a
// thread of its own that sleeps in the system until something changes: nothing
// runs while the folder stays as it is. Each change calls the callback on that
// thread (several changes close together may be one call or several).
//
// Windows: FindFirstChangeNotification (names, sizes, write times). POSIX:
// inotify (writes closed, files created, moved in or out, removed).
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace platform {

class FolderWatch {
public:
    FolderWatch() = default;
    ~FolderWatch() { stop(); }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Starts watching `folder` (a running watch is stopped first); false when
    // the folder cannot be watched (it does not exist, the system refused).
    bool start(const std::string& folder, std::function<void()> onChange);
    // Ends the thread and waits for it; after it returns no callback runs.
    void stop();
    bool running() const { return thread_.joinable(); }

private:
    void run();

    std::function<void()> onChange_;
    std::thread thread_;
    std::uintptr_t change_ = 0;  // the notification handle, or the inotify descriptor
    std::uintptr_t stop_ = 0;    // an event (Windows) or eventfd (POSIX) that ends the thread
};

}  // namespace platform
