#pragma once
// The program's log, open for the life of the object in the current folder's
// "logs" (a TestFolder made first), with the settings reset before and after.
#include <string>

class TestLog {
public:
    TestLog();
    ~TestLog();
    TestLog(const TestLog&) = delete;
    TestLog& operator=(const TestLog&) = delete;

    // Everything logged so far: every file in the current folder's "logs".
    static std::string text();
    // How often `part` stands in it.
    static int count(const std::string& part);
};
