#pragma once
// The program's log opened in a scratch folder for one test, and the lines it
// holds, for tests of what a profile logs.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "TestFolder.h"
#include "interface/base/Log.h"
#include "interface/base/Settings.h"

class LogLines {
public:
    LogLines() {
        settings() = Settings{};
        std::filesystem::create_directories("logs");
        settings().loggingSwitch = 1;
        openLog();
    }
    ~LogLines() {
        closeLog();
        settings() = Settings{};
    }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    // How often `text` stands in the log so far.
    int count(const std::string& text) const {
        std::string all;
        for (const auto& entry : std::filesystem::directory_iterator("logs")) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream s;
            s << in.rdbuf();
            all += s.str();
        }
        int n = 0;
        for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
        return n;
    }

private:
    TestFolder folder_;  // the current folder while the log is open
};
