// Crash guards: a handled processor exception abandons only the guarded step.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "TestFolder.h"
#include "UnderEmulator.h"
#include "interface/base/CrashDump.h"
#include "interface/base/Log.h"
#include "interface/base/Settings.h"
#include "interface/base/TraceMarks.h"
#include "platform/CrashGuard.h"

namespace {

// Runs steps that fault on purpose under a guard and checks what is left afterwards. The first
// test passes its own handler to runGuarded and reads back through globals what that handler saw.
// The other two go through runCoreGuarded, whose outcome depends on settings().loggingSwitch: with
// 0 the fault ends the process, with 1 it leaves a dump and log lines. Settings, trace marks and
// TMPDIR are process-wide, so the tests set them before the fault.
volatile int* g_nowhere = nullptr;
// The fault on purpose: the sanitizer build must let it happen.
#if defined(__GNUC__)
__attribute__((no_sanitize("undefined")))
#endif
void crash() { *g_nowhere = 1; }

platform::CrashInfo g_seen;
int g_calls = 0;
// Returning 1 reports the fault as handled, so runGuarded returns false to its caller instead of
// the process dying.
int handleIt(const platform::CrashInfo& info) {
    g_seen = info;
    ++g_calls;
    return 1;
}

TEST(CrashGuard, HandledFaultAbandonsTheStepAndTheProgramGoesOn) {
    g_calls = 0;
    int after = 0;
    // The assignment stands after the fault in the same step, so `after` staying 0 shows that the
    // rest of the step was skipped.
    EXPECT_FALSE(platform::runGuarded([&] { crash(); after = 1; }, handleIt));
    EXPECT_EQ(after, 0);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_seen.code, static_cast<std::uint32_t>(SIGSEGV));
    // The guard is reusable and a quiet step reports success.
    EXPECT_FALSE(platform::runGuarded(crash, handleIt));
    EXPECT_TRUE(platform::runGuarded([&] { after = 2; }, handleIt));
    EXPECT_EQ(after, 2);
    // Two faults, two calls: the quiet step never reached the handler.
    EXPECT_EQ(g_calls, 2);
}

TEST(CrashGuardDeathTest, FaultIsNotCaughtWhileLoggingIsOff) {
    // Under an emulator the child cannot start the program again: it forks alone.
    GTEST_FLAG_SET(death_test_style, underEmulator() ? "fast" : "threadsafe");
    settings() = Settings{};
    settings().loggingSwitch = 0;
    // The guarded call runs in a child process, so the signal kills the child and the test program
    // lives on to check it.
    EXPECT_EXIT(runCoreGuarded(crash), ::testing::KilledBySignal(SIGSEGV), "");
}

TEST(CrashGuard, CoreDumpListsTraceMarksAndTellsWhere) {
    TestFolder folder;
    std::filesystem::create_directory("logs");
    setenv("TMPDIR", folder.path().c_str(), 1);
    settings() = Settings{};
    settings().loggingSwitch = 1;
    // Starting from an empty ring puts 10 at index 0 and 13 at index 1, and leaves the pointer at
    // 2, which the texts below rely on.
    resetTraceRing();
    traceMark(10);
    traceMark(13);
    openLog();
    EXPECT_FALSE(runCoreGuarded(crash));
    closeLog();
    unsetenv("TMPDIR");

    std::filesystem::path dumps = folder.path() + "/KRInterface";
    ASSERT_TRUE(std::filesystem::is_directory(dumps));
    std::string dumpName;
    for (auto& e : std::filesystem::directory_iterator(dumps)) dumpName = e.path().filename().string();
    // yyyymmdd-hhmmss-pid-tid.dmp
    EXPECT_TRUE(std::regex_match(dumpName, std::regex(R"(\d{8}-\d{6}-\d+-\d+\.dmp)"))) << dumpName;
    std::ifstream dump(dumps / dumpName);
    std::stringstream dumpText;
    dumpText << dump.rdbuf();
    EXPECT_NE(dumpText.str().find("Trace mark 1 = 13"), std::string::npos);
    EXPECT_NE(dumpText.str().find("Backtrace:"), std::string::npos);

    std::string log;
    for (auto& e : std::filesystem::directory_iterator("logs")) log = folder.read("logs/" + e.path().filename().string());
    EXPECT_NE(log.find(" - KRInterface - Trace mark 0 = 10 \r\n"), std::string::npos);
    EXPECT_NE(log.find(" - KRInterface - Trace mark 2 = 0 \r\n"), std::string::npos);
    EXPECT_NE(log.find(" - KRInterface - Trace mark ptr = 2 \r\n"), std::string::npos);
    EXPECT_NE(log.find("Ooops, core process crashed, dump file created at " + (dumps / dumpName).string()),
              std::string::npos);
    settings() = Settings{};
}

}  // namespace
