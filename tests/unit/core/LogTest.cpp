// The log's file name, line format, cutting, threads and trace marks.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "TestFolder.h"
#include "interface/base/Log.h"
#include "interface/base/Settings.h"
#include "interface/base/TraceMarks.h"

namespace {

// Checks the log from plain formatting up to files on disk, then the small ring of trace marks.
// The logformat functions turn a time, a number, a tag and a message into a name or a line. The
// LogFile tests go through openLog, writeLog and closeLog, which share one process-wide log and
// depend on the switch in settings(). Hence the switch is set before openLog, and TearDown closes
// the log and resets the settings for the next test.
const platform::DateTime kStart{2014, 3, 7, 19, 30, 5, 0};

TEST(LogFormat, FileNameAndLineAreByteExact) {
    // Dates are written day first. In the lines below the number is padded to eight places, so
    // 1520 gets four spaces, while nine digits are written in full and widen the line.
    EXPECT_EQ(logformat::fileName(kStart), "./logs/kr-07032014193005.log");
    EXPECT_EQ(logformat::line(kStart, 1520, "krinterface_core", "Updating devices ..."),
              "07/03/14 19:30:05 (    1520) - krinterface_core - Updating devices ... \r\n");
    EXPECT_EQ(logformat::line(kStart, 123456789, "t", "m"), "07/03/14 19:30:05 (123456789) - t - m \r\n");
}

TEST(LogFormat, LongLineIsCutAt511) {
    std::string message(600, 'x');
    std::string line = logformat::line(kStart, 0, "KRInterface", message.c_str());
    // The prefix takes 45 characters, which leaves 466 of the 600 x; the closing space, CR and LF
    // are cut off with the rest.
    EXPECT_EQ(line.size(), 511u);
    EXPECT_EQ(line.substr(0, 45), "07/03/14 19:30:05 (       0) - KRInterface - ");
}

class LogFile : public ::testing::Test {
protected:
    void SetUp() override {
        settings() = Settings{};
        // A relative path: it relies on folder, built before SetUp runs, being the current
        // directory.
        std::filesystem::create_directory("logs");
    }
    void TearDown() override {
        // Runs before folder is destroyed, so the file is closed while its directory still exists.
        closeLog();
        settings() = Settings{};
    }
    std::vector<std::string> files() {
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator("logs")) names.push_back(e.path().filename().string());
        return names;
    }
    TestFolder folder;
};

TEST_F(LogFile, LinesFromManyThreadsAreWholeAndFlushed) {
    settings().loggingSwitch = 1;
    openLog();
    ASSERT_TRUE(logIsOpen());
    auto names = files();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(kr-\d{14}\.log)"))) << names[0];

    // The percent signs arrive as an argument of %s and must not be read as a format again.
    writeLog("KRInterface", "%s", "100% sure, %d stays");
    writeLog("Config", "%s", std::string(600, 'y').c_str());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i) writeLog("IPComm", "thread %d line %d", t, i);
        });
    for (auto& th : threads) th.join();
    // Flushed per line: complete before the log is closed.
    std::string text = folder.read("logs/" + names[0]);
    EXPECT_NE(text.find(" - KRInterface - 100% sure, %d stays \r\n"), std::string::npos);
    closeLog();
    writeLog("KRInterface", "after close");

    text = folder.read("logs/" + names[0]);
    std::istringstream in(text);
    std::string line;
    int count = 0, cut = 0;
    const std::regex shape(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d \( *\d{1,8}\) - [A-Za-z_]+ - .* \r)");
    std::string last;
    while (std::getline(in, line)) {
        ++count;
        if (line.size() == 510 && line.find("yyyy") != std::string::npos) {
            ++cut;  // the cut line lost its " \r\n" and runs into the next one
            continue;
        }
        EXPECT_TRUE(std::regex_match(line, shape)) << line;
        last = line;
    }
    // The cut line has no line end, so getline returns it joined to the line written next. That is
    // longer than 510 and still fits the shape, hence zero.
    EXPECT_EQ(cut, 0);
    // With the tag Config the prefix is 40 characters, so 471 of the 600 y fit into 511 and a run
    // of 466 is found.
    EXPECT_NE(text.find(std::string(511 - 45, 'y')), std::string::npos);
    EXPECT_EQ(text.find("after close"), std::string::npos);
    // closeLog adds this line itself, after the lines of the threads.
    EXPECT_NE(last.find(" - KRInterface - Closing \r"), std::string::npos);
}

TEST_F(LogFile, LoggingOffWritesNothing) {
    // The default settings have logging off, so this creates no file.
    openLog();
    EXPECT_FALSE(logIsOpen());
    writeLog("KRInterface", "nothing");
    EXPECT_TRUE(files().empty());
}

TEST_F(LogFile, MissingFolderStillOpensTheLog) {
    std::filesystem::remove("logs");
    settings().loggingSwitch = 1;
    openLog();
    // Open means that lines are accepted, not that a file exists; the missing folder is not
    // created for it.
    EXPECT_TRUE(logIsOpen());
    writeLog("KRInterface", "to the debugger only");
    EXPECT_FALSE(std::filesystem::exists("logs"));
}

TEST_F(LogFile, LogsThatCannotBeWrittenLeaveTheProgramRunningAndSaySo) {
    // A file where the folder should be: no log file can be created, not even by root.
    std::filesystem::remove("logs");
    folder.write("logs", "not a folder");
    settings().loggingSwitch = 1;
    openLog();
    EXPECT_TRUE(logIsOpen());
    EXPECT_NE(logFileTrouble().find("Cannot create the log file ./logs/kr-"), std::string::npos) << logFileTrouble();
    writeLog("KRInterface", "still running");
    closeLog();

    // A log that can be written has nothing to report.
    std::filesystem::remove("logs");
    std::filesystem::create_directory("logs");
    openLog();
    // Opening again clears the trouble reported by the attempt before.
    EXPECT_EQ(logFileTrouble(), "");
    closeLog();

    // A full disk while writing: the program runs on without its file. The file
    // is named by the second of the start, so the link made for it may miss the
    // clock's next tick: then again.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "this machine has no /dev/full";
    bool linked = false;
    for (int attempt = 0; attempt < 3 && !linked; ++attempt) {
        closeLog();
        std::filesystem::remove_all("logs");
        std::filesystem::create_directory("logs");
        std::filesystem::create_symlink("/dev/full", logformat::fileName(platform::utcNow()));
        openLog();
        // One entry means openLog went through the link. Two mean the second had changed and it
        // made a file of its own.
        linked = files().size() == 1;
    }
    ASSERT_TRUE(linked);
    // The failure need not show on the first line, so up to 20 are tried, ending at the first
    // report.
    for (int i = 0; i < 20 && logFileTrouble().empty(); ++i) writeLog("KRInterface", "line %d", i);
    EXPECT_NE(logFileTrouble().find("Cannot write the log file: No space left on device"), std::string::npos)
        << logFileTrouble();
    writeLog("KRInterface", "still running");
    EXPECT_TRUE(logIsOpen());
}

TEST(TraceMarks, RingWrapsAfterSixteenAndIsOffWithoutLogging) {
    settings() = Settings{};
    resetTraceRing();
    traceMark(5);
    EXPECT_EQ(traceRing().position, 0);
    EXPECT_EQ(traceRing().marks[0], 0);

    settings().loggingSwitch = 1;
    // 17 marks for 16 slots: the 17th replaces the 1 in slot 0, slots 1 to 15 keep 2 to 16, and
    // position ends at 1.
    for (int n = 1; n <= 17; ++n) traceMark(static_cast<std::uint8_t>(n));
    EXPECT_EQ(traceRing().marks[0], 17);
    for (int i = 1; i < 16; ++i) EXPECT_EQ(traceRing().marks[i], i + 1);
    EXPECT_EQ(traceRing().position, 1);
    settings() = Settings{};
}

}  // namespace
