#pragma once
// The iFly 737's command record (IflySdk.h): the one place where both the
// add-on and this program write. The value field is the hand-shake: the program
// posts a command with the value 1.0, the add-on takes it and sets the value
// back to 0, and only then may the next command be posted.
//
// The add-on may never take a command: the simulator is paused, the add-on is
// busy or has gone. So the wait for it is bounded: a command that cannot be
// posted within the limit is dropped, and the add-on counts as stalled. While it
// is stalled, commands are posted only when the record is free at once; nothing
// waits again until the add-on has taken a command. The stall and its end are
// logged once each.
#include <cstdint>
#include <functional>

class IflyCommandRecord {
public:
    using Clock = std::function<std::uint32_t()>;  // milliseconds, wrapping at 2^32
    static constexpr std::uint32_t kTakeLimitMs = 100;

    enum class Result {
        Posted,    // the command is in the record
        Dropped,   // the add-on did not free the record in time
        NoRecord,  // there is no record to write
    };

    // `record`: the mapped command record (13 bytes, 4-byte aligned), null when
    // the add-on has none. The system's tick count unless a test gives a clock.
    explicit IflyCommandRecord(std::uint8_t* record, Clock clock = {});

    // Posts `command` once the add-on has taken the one before.
    Result post(std::uint32_t command);
    // Whether the add-on has taken the last command posted (the value is 0).
    bool free() const;
    bool stalled() const { return stalled_; }

private:
    std::uint32_t now() const;

    std::uint8_t* record_;
    Clock clock_;
    bool stalled_ = false;
    std::uint32_t dropped_ = 0;  // while stalled
};
