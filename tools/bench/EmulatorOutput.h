#pragma once
// The simulator emulator's output as the benchmark sees it: the emulator runs
// with --stamp, so every line starts with its steady clock's reading; a thread
// reads the lines as they come, so that the emulator never waits on a full pipe,
// and the benchmark waits for the lines it needs. Under Wine the emulator's
// steady clock is CLOCK_MONOTONIC_RAW: its stamps are turned into this program's
// steady clock as they are read.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "tools/bench/ChildProcess.h"

class EmulatorOutput {
public:
    using Clock = std::chrono::steady_clock;
    struct Line {
        Clock::time_point stamp{};  // when the emulator wrote it (its time of the deed)
        bool stamped = false;       // else `stamp` is when this side read it
        std::string text;           // without the stamp
    };

    enum class StampClock { Steady, MonotonicRaw };

    // Reads `emulator`'s output until stop(); the emulator must outlive it.
    explicit EmulatorOutput(bench::ChildProcess& emulator, StampClock clock = StampClock::Steady);
    ~EmulatorOutput();
    EmulatorOutput(const EmulatorOutput&) = delete;
    EmulatorOutput& operator=(const EmulatorOutput&) = delete;

    // Takes lines in order until one holds `part`; lines before it are dropped.
    // False when none came within `timeoutMs` or the output ended.
    bool waitFor(const std::string& part, std::uint32_t timeoutMs, Line* found = nullptr);
    // Drops every line read so far.
    void clear();
    // The last lines read, for a report when something went wrong.
    std::string recent() const;
    // Ends the reading thread (before the emulator is stopped).
    void stop();

private:
    void read();

    bench::ChildProcess& emulator_;
    const StampClock clock_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Line> lines_;
    std::deque<std::string> recent_;
    bool ended_ = false;
    bool stop_ = false;
    std::thread reader_;
};
