/*
 * Decodes one virtual panel's output messages into a heading and a lamp state, each stamped when
 * it changes. The device's callback updates them under lock_ and signals changed_; the wait
 * methods sleep on that signal in the caller's thread and hand back the stamp.
 */
#include "tools/bench/PanelProbe.h"

#include <cstdio>

namespace {

vdev::Options panelOptions(std::uint16_t port, int number) {
    vdev::Options o;
    o.model = "APL737";
    o.host = "127.0.0.1";
    o.port = port;
    char serial[16];
    std::snprintf(serial, sizeof serial, "B%06d", number);
    o.serial = serial;
    return o;
}

}  // namespace

PanelProbe::PanelProbe(std::uint16_t port, int number) : device_(panelOptions(port, number)) {
    digits_.fill(-1);
    // Runs on the panel's receiving thread with the panel's own lock held: it
    // must not call back into the panel.
    device_.setOutputCallback([this](const vdev::Output& out) { received(out); });
}

void PanelProbe::received(const vdev::Output& out) {
    // Taken before the lock, so that waiting for it adds nothing to the latency.
    const Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> guard(lock_);
    if (out.kind == vdev::Output::Digits && out.bytes.size() >= 16) {
        const auto mask = static_cast<std::uint32_t>(out.a);
        // Two positions share a byte, the even one in the low nibble; position 23 needs byte 15,
        // hence the size check.
        for (int p = 0; p < 24; ++p)
            if ((mask >> p) & 1) digits_[static_cast<std::size_t>(p)] = (out.bytes[4 + p / 2] >> ((p % 2) * 4)) & 0x0F;
        int heading = 0;
        // Hundreds first: 1, 0, 7 at positions 16, 15, 14 give 107. One blank or unknown digit
        // makes the result -1 for good.
        for (std::size_t i = kHeadingDigits.size(); i-- > 0;) {
            const int d = digits_[static_cast<std::size_t>(kHeadingDigits[i])];
            heading = heading < 0 || d < 0 || d > 9 ? -1 : heading * 10 + d;
        }
        if (heading != heading_) {
            heading_ = heading;
            headingSince_ = now;
            changed_.notify_all();
        }
    } else if (out.kind == vdev::Output::Leds && out.bytes.size() >= 12) {
        const int lamp = (out.bytes[4 + kCmdALamp / 8] >> (kCmdALamp % 8)) & 1;
        if (lamp != lamp_) {
            lamp_ = lamp;
            lampSince_ = now;
            changed_.notify_all();
        }
    }
}

bool PanelProbe::waitHeading(int heading, std::uint32_t timeoutMs, Clock::time_point& since) {
    std::unique_lock<std::mutex> guard(lock_);
    // A heading already shown returns at once, with the older stamp of when it appeared.
    if (!changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return heading_ == heading; }))
        return false;
    since = headingSince_;
    return true;
}

bool PanelProbe::waitLamp(bool on, std::uint32_t timeoutMs, Clock::time_point& since) {
    std::unique_lock<std::mutex> guard(lock_);
    if (!changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return lamp_ == (on ? 1 : 0); }))
        return false;
    since = lampSince_;
    return true;
}
