/*
 * Decides for each line whether it is written whole or only counted, and reports the counts when
 * the window closes. allow calls tick first, so an expired window is reported and emptied before
 * the new line counts. The next window starts with the first line after that, not on a fixed grid.
 */
#include "interface/base/LogLimit.h"

void LogLimit::tick(std::uint32_t now) {
    // The unsigned difference survives a wrap: from 0xFFFFFF00 to 0x00000100 is 512 ms.
    if (windowOpen_ && now - windowStart_ >= kWindowMs) closeWindow();
}

bool LogLimit::allow(const std::string& sender, std::uint32_t now) {
    tick(now);
    if (!windowOpen_) {
        windowOpen_ = true;
        windowStart_ = now;
    }
    Sender* entry = nullptr;
    for (int i = 0; i < used_; ++i)
        if (senders_[static_cast<std::size_t>(i)].name == sender) entry = &senders_[static_cast<std::size_t>(i)];
    if (!entry && used_ < kSenders) {
        entry = &senders_[static_cast<std::size_t>(used_++)];
        entry->name = sender;
    }
    if (!entry) {
        ++othersSuppressed_;
        return false;
    }
    // Both limits must hold: of seven senders with three lines each, 20 lines pass and the last is
    // counted.
    if (entry->whole < kWholePerSender && wholeInWindow_ < kWholePerMinute) {
        ++entry->whole;
        ++wholeInWindow_;
        return true;
    }
    ++entry->suppressed;
    return false;
}

void LogLimit::closeWindow() {
    for (int i = 0; i < used_; ++i) {
        Sender& s = senders_[static_cast<std::size_t>(i)];
        if (s.suppressed > 0 && summary_) summary_(s.name, s.suppressed);
        s = Sender{};
    }
    if (othersSuppressed_ > 0 && summary_) summary_(std::string(), othersSuppressed_);
    used_ = 0;
    wholeInWindow_ = 0;
    othersSuppressed_ = 0;
    windowOpen_ = false;
}
