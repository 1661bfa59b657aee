// A CDU terminal for tests: a virtual terminal that keeps what its screen
// shows, every text line it received and the number of every screen line, in order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tools/virtualdevice/TerminalScreen.h"
#include "tools/virtualdevice/VirtualDevice.h"

namespace krtest {

class CduTerminal {
public:
    // `model` is the terminal's kind ("FMT", "FMT7"), `side` its identification
    // type (0 captain, 1 first officer, 2 the 777's centre CDU).
    explicit CduTerminal(int port, const char* model = "FMT", int side = 0) : CduTerminal(options(port, model, side)) {}
    explicit CduTerminal(const vdev::Options& options) : device_(options) {
        device_.setOutputCallback([this](const vdev::Output& out) {
            if (out.kind != vdev::Output::TextLine) return;
            std::lock_guard<std::mutex> guard(lock_);
            received_.push_back(out.text);
            const int changed = screen_.take(out.text);
            if (changed >= 0 && changed < vdev::TerminalScreen::kLines) lines_.push_back(changed);
        });
    }
    bool connect() { return device_.connect(); }
    vdev::VirtualDevice& device() { return device_; }
    std::string text(int line) {
        std::lock_guard<std::mutex> guard(lock_);
        return screen_.text(line);
    }
    std::string colours(int line) {
        std::lock_guard<std::mutex> guard(lock_);
        return screen_.colours(line);
    }
    bool led(int index) {
        std::lock_guard<std::mutex> guard(lock_);
        return screen_.led(index);
    }
    std::string message() {
        std::lock_guard<std::mutex> guard(lock_);
        return screen_.message();
    }
    std::size_t linesReceived() {
        std::lock_guard<std::mutex> guard(lock_);
        return lines_.size();
    }
    // The screen lines received since `from` lines had been.
    std::set<int> linesSince(std::size_t from) {
        std::lock_guard<std::mutex> guard(lock_);
        return std::set<int>(lines_.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines_.size())), lines_.end());
    }
    // Every text line received as it came.
    std::vector<std::string> received() {
        std::lock_guard<std::mutex> guard(lock_);
        return received_;
    }
    // Every screen line number received, in order.
    std::vector<int> lines() {
        std::lock_guard<std::mutex> guard(lock_);
        return lines_;
    }

    // `text` padded to a whole screen line.
    static std::string padded(const std::string& text) {
        std::string s = text;
        s.resize(vdev::TerminalScreen::kColumns, ' ');
        return s;
    }

private:
    static vdev::Options options(int port, const char* model, int side) {
        vdev::Options o;
        o.model = model;
        o.port = static_cast<std::uint16_t>(port);
        o.type = side;
        return o;
    }
    std::mutex lock_;
    vdev::TerminalScreen screen_;
    std::vector<std::string> received_;
    std::vector<int> lines_;
    vdev::VirtualDevice device_;
};

}  // namespace krtest
