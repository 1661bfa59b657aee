#pragma once
// A wake-up between processes, known by name: one process creates it, another
// opens it; either raises it, and one thread waits for it. Auto-reset: a wait that
// reports it takes it, and raises that come before the wait are one.
//
// Windows: a named auto-reset event. POSIX: a FIFO in the per-user runtime folder
// (see platform/Window.h), raised by writing a byte and taken by reading them all.
#include <cstdint>

namespace platform {

class NamedEvent {
public:
    NamedEvent() = default;
    ~NamedEvent() { close(); }
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;

    // A new event of that name; false when it cannot be made or already exists.
    bool create(const char* name);
    // The event another process made; false when there is none of that name.
    bool open(const char* name);
    // Releases it; the creator's close also removes the name (POSIX).
    void close();
    bool isOpen() const { return handle_ != kNone; }

    // Any thread; does nothing when not open.
    void raise();
    // True when it was raised within `timeoutMs` (0: only looks); false on time-out
    // and when not open.
    bool wait(std::uint32_t timeoutMs);

private:
    static constexpr std::intptr_t kNone = -1;
    std::intptr_t handle_ = kNone;
    bool created_ = false;
    char path_[256] = {};  // POSIX: the FIFO that the creator removes
};

}  // namespace platform
