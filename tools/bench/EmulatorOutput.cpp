#include "tools/bench/EmulatorOutput.h"

#include <time.h>

#include <cstdio>

namespace {

constexpr std::size_t kRecentLines = 20;
// The unread lines kept at most: the benchmark takes them as they come, so only a
// phase that ignores them lets them pile up.
constexpr std::size_t kMaxQueued = 100000;

// "12345.678901 text": the stamp in microseconds and where the text starts;
// false when the line carries no stamp.
bool parseStamp(const std::string& line, long long& microseconds, std::size_t& textAt) {
    long long seconds = 0;
    int fraction = 0, used = 0;
    if (std::sscanf(line.c_str(), "%lld.%6d %n", &seconds, &fraction, &used) != 2 || used == 0) return false;
    microseconds = seconds * 1000000 + fraction;
    textAt = static_cast<std::size_t>(used);
    return true;
}

// How far CLOCK_MONOTONIC_RAW is ahead of the steady clock now, in microseconds.
// The two drift apart by the system's clock corrections, a few millionths: read
// just after a stamp, the difference is the one at the stamp.
long long rawAhead() {
    timespec raw{}, steady{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &raw);
    clock_gettime(CLOCK_MONOTONIC, &steady);
    return (static_cast<long long>(raw.tv_sec) - steady.tv_sec) * 1000000 + (raw.tv_nsec - steady.tv_nsec) / 1000;
}

}  // namespace

EmulatorOutput::EmulatorOutput(bench::ChildProcess& emulator, StampClock clock) : emulator_(emulator), clock_(clock) {
    reader_ = std::thread([this] { read(); });
}

EmulatorOutput::~EmulatorOutput() { stop(); }

void EmulatorOutput::stop() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        stop_ = true;
    }
    if (reader_.joinable()) reader_.join();
}

void EmulatorOutput::read() {
    std::string raw;
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (stop_) return;
        }
        if (!emulator_.readLine(raw, 50)) {
            if (!emulator_.outputEnded()) continue;
            std::lock_guard<std::mutex> guard(lock_);
            ended_ = true;
            changed_.notify_all();
            return;
        }
        Line line;
        long long us = 0;
        std::size_t at = 0;
        if (parseStamp(raw, us, at)) {
            if (clock_ == StampClock::MonotonicRaw) us -= rawAhead();
            line.stamp = Clock::time_point(std::chrono::microseconds(us));
            line.stamped = true;
            line.text = raw.substr(at);
        } else {
            line.stamp = Clock::now();
            line.text = raw;
        }
        std::lock_guard<std::mutex> guard(lock_);
        recent_.push_back(raw);
        if (recent_.size() > kRecentLines) recent_.pop_front();
        if (lines_.size() >= kMaxQueued) lines_.pop_front();
        lines_.push_back(std::move(line));
        changed_.notify_all();
    }
}

bool EmulatorOutput::waitFor(const std::string& part, std::uint32_t timeoutMs, Line* found) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        while (!lines_.empty()) {
            Line line = std::move(lines_.front());
            lines_.pop_front();
            if (line.text.find(part) == std::string::npos) continue;
            if (found) *found = std::move(line);
            return true;
        }
        if (ended_) return false;
        if (changed_.wait_until(guard, deadline) == std::cv_status::timeout && lines_.empty()) return false;
    }
}

void EmulatorOutput::clear() {
    std::lock_guard<std::mutex> guard(lock_);
    lines_.clear();
}

std::string EmulatorOutput::recent() const {
    std::lock_guard<std::mutex> guard(lock_);
    std::string text;
    for (const std::string& line : recent_) text += "  " + line + "\n";
    return text;
}
