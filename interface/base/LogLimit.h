#pragma once
// Keeps what strangers send from flooding the log: of the lines about one
// sender, the first few of each minute are written whole, the rest are counted
// and said as one line per sender when the minute is over. Senders beyond the
// table share one count. Not thread-safe: one owner (a receive loop) uses it.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

class LogLimit {
public:
    static constexpr int kWholePerSender = 3;    // whole lines per sender and minute
    static constexpr int kWholePerMinute = 20;   // whole lines of all senders per minute
    static constexpr int kSenders = 32;          // senders counted one by one
    static constexpr std::uint32_t kWindowMs = 60000;

    // `summary` writes the line of a minute's suppressed count: the sender (an
    // empty text for the senders beyond the table) and how many were left out.
    using SummaryWriter = std::function<void(const std::string& sender, int count)>;

    explicit LogLimit(SummaryWriter summary) : summary_(std::move(summary)) {}

    // Whether the line about `sender` at `now` (milliseconds of any clock that
    // wraps at 32 bits) may be written whole; otherwise it has been counted.
    bool allow(const std::string& sender, std::uint32_t now);
    // Ends the minute when it is over: writes the counts and starts a new one.
    // The receive loop calls it also when nothing arrives.
    void tick(std::uint32_t now);
    // A minute is under way: tick has a count to write when it is over.
    bool counting() const { return windowOpen_; }

private:
    struct Sender {
        std::string name;
        int whole = 0;
        int suppressed = 0;
    };
    void closeWindow();

    SummaryWriter summary_;
    std::array<Sender, kSenders> senders_{};
    int used_ = 0;
    int wholeInWindow_ = 0;
    int othersSuppressed_ = 0;
    bool windowOpen_ = false;
    std::uint32_t windowStart_ = 0;
};
