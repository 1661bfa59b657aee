#pragma once
// The command lines a stand-in reads from its standard input, handed to its main
// loop: a thread reads the lines (a read blocks; the loop must not), the loop
// takes them when it has time.
#include <deque>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

class ConsoleCommands {
public:
    // Starts reading; the reader lives as long as the program (it may be blocked
    // in a read when the program ends).
    void start() {
        std::thread([this] {
            std::string line;
            while (std::getline(std::cin, line)) {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                std::lock_guard<std::mutex> lock(lock_);
                lines_.push_back(line);
            }
        }).detach();
    }
    // The next line read, if any.
    bool take(std::string& out) {
        std::lock_guard<std::mutex> lock(lock_);
        if (lines_.empty()) return false;
        out = std::move(lines_.front());
        lines_.pop_front();
        return true;
    }

private:
    std::mutex lock_;
    std::deque<std::string> lines_;
};
