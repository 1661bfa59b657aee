/*
 * Opens the log with default settings apart from the logging switch, and reads back the files in
 * the current directory's logs folder.
 */
#include "TestLog.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "interface/base/Log.h"
#include "interface/base/Settings.h"

TestLog::TestLog() {
    settings() = Settings{};
    std::filesystem::create_directories("logs");
    settings().loggingSwitch = 1;
    openLog();
}

TestLog::~TestLog() {
    closeLog();
    settings() = Settings{};
}

std::string TestLog::text() {
    std::string all;
    for (const auto& entry : std::filesystem::directory_iterator("logs")) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        all += s.str();
    }
    return all;
}

int TestLog::count(const std::string& part) {
    const std::string all = text();
    int n = 0;
    // The search resumes one character after each hit, so overlapping ones count: "aa" stands
    // twice in "aaa".
    for (std::size_t at = all.find(part); at != std::string::npos; at = all.find(part, at + 1)) ++n;
    return n;
}
