#pragma once
// One virtual APL737 panel and what the benchmark watches on it: the heading
// display and the CMD A lamp, each with the moment its shown value last changed,
// taken on the panel's receiving thread as the message is decoded.
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "tools/virtualdevice/VirtualDevice.h"

class PanelProbe {
public:
    using Clock = std::chrono::steady_clock;

    // The APL737's CMD A switch and lamp, and its heading window's digit
    // positions from the rightmost digit.
    static constexpr int kCmdASwitch = 2;
    static constexpr int kCmdALamp = 2;
    static constexpr std::array<int, 3> kHeadingDigits = {14, 15, 16};

    PanelProbe(std::uint16_t port, int number);
    PanelProbe(const PanelProbe&) = delete;
    PanelProbe& operator=(const PanelProbe&) = delete;

    bool connect() { return device_.connect(); }
    bool connected() const { return device_.isConnected(); }
    vdev::VirtualDevice& device() { return device_; }

    // Waits until the heading window shows `heading`, or the lamp `on`; the moment
    // the panel received the message that made it so. False after `timeoutMs`.
    bool waitHeading(int heading, std::uint32_t timeoutMs, Clock::time_point& since);
    bool waitLamp(bool on, std::uint32_t timeoutMs, Clock::time_point& since);

private:
    void received(const vdev::Output& out);

    vdev::VirtualDevice device_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::array<int, 24> digits_;
    int heading_ = -1;  // -1 while a digit is missing or blank
    Clock::time_point headingSince_{};
    int lamp_ = -1;
    Clock::time_point lampSince_{};
};
