/*
 * Runs a callback on its own thread when files directly in a folder are added, removed, renamed,
 * resized or written. start makes both handles before the thread that waits on them, and stop
 * joins that thread before closing them.
 */
#include "platform/FolderWatch.h"

#include <windows.h>

namespace platform {

bool FolderWatch::start(const std::string& folder, std::function<void()> onChange) {
    stop();
    HANDLE change = FindFirstChangeNotificationA(
        folder.c_str(), FALSE,
        FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);
    if (change == INVALID_HANDLE_VALUE) return false;
    HANDLE stopper = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!stopper) {
        FindCloseChangeNotification(change);
        return false;
    }
    change_ = reinterpret_cast<std::uintptr_t>(change);
    stop_ = reinterpret_cast<std::uintptr_t>(stopper);
    onChange_ = std::move(onChange);
    thread_ = std::thread([this] { run(); });
    return true;
}

void FolderWatch::run() {
    HANDLE handles[2] = {reinterpret_cast<HANDLE>(change_), reinterpret_cast<HANDLE>(stop_)};
    for (;;) {
        const DWORD woke = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
        if (woke != WAIT_OBJECT_0) return;  // stopped, or the wait failed
        onChange_();
        // Re-arms the handle; changes made during the callback are reported by the next wait.
        if (!FindNextChangeNotification(handles[0])) return;
    }
}

void FolderWatch::stop() {
    if (thread_.joinable()) {
        SetEvent(reinterpret_cast<HANDLE>(stop_));
        // The callback must not call stop or start, because the thread would then join itself.
        thread_.join();
    }
    if (change_) FindCloseChangeNotification(reinterpret_cast<HANDLE>(change_));
    if (stop_) CloseHandle(reinterpret_cast<HANDLE>(stop_));
    // Zeroed so that stop can be called again.
    change_ = stop_ = 0;
    onChange_ = nullptr;
}

}  // namespace platform
