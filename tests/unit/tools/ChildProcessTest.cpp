// Programs started by the tools: pipes both ways, folder and environment,
// output into a file, usage figures, and stopping one that will not stop.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "TestFolder.h"
#include "tools/bench/ChildProcess.h"

namespace {

// Runs short shell scripts as real child processes and checks what the parent sees of them. Each
// test fills an Options, starts a child, then exchanges lines with it or polls it, and finishes
// with stop. The value stop returns is the script's own exit code, or 128 plus the signal number
// when a signal ended it. Polling loops give up after 500 rounds of 10 ms, so a child that hangs
// fails a check instead of blocking the run.
bench::ChildProcess::Options shell(const std::string& script) {
    bench::ChildProcess::Options o;
    o.path = "/bin/sh";
    o.args = {"-c", script};
    return o;
}

TEST(ChildProcess, LinesGoBothWaysInItsFolderAndEnvironment) {
    TestFolder folder;
    // Set in the parent first, so the child would inherit "here" unless the empty value in
    // o.environment takes effect. The script's :- prints none for an unset and for an empty
    // variable alike.
    setenv("KRB_GONE", "here", 1);
    auto o = shell("echo \"$PWD $KRB_SET ${KRB_GONE:-none}\"; read x; echo \"got $x\"; printf tail; exit 3");
    o.folder = folder.path();
    o.environment = {{"KRB_SET", "yes"}, {"KRB_GONE", ""}};
    bench::ChildProcess child;
    ASSERT_TRUE(child.start(o));
    // The child already has its environment by now; clearing the variable keeps it from later
    // tests.
    unsetenv("KRB_GONE");
    std::string line;
    ASSERT_TRUE(child.readLine(line, 5000));
    EXPECT_EQ(line, std::filesystem::canonical(folder.path()).string() + " yes none");
    EXPECT_FALSE(child.readLine(line, 50)) << "it waits for its input";
    ASSERT_TRUE(child.writeLine("ping"));
    ASSERT_TRUE(child.readLine(line, 5000));
    EXPECT_EQ(line, "got ping");
    ASSERT_TRUE(child.readLine(line, 5000));
    EXPECT_EQ(line, "tail");  // the last line had no line end
    // A time-out and the end of output both make readLine return false; outputEnded tells them
    // apart.
    EXPECT_FALSE(child.readLine(line, 5000));
    EXPECT_TRUE(child.outputEnded());
    EXPECT_EQ(child.stop(5000), 3);
    EXPECT_FALSE(child.running());
    EXPECT_FALSE(child.writeLine("late")) << "its input is closed";
}

TEST(ChildProcess, OutputCanGoToAFile) {
    TestFolder folder;
    auto o = shell("echo one; echo two >&2");
    o.pipeInput = false;
    o.outputFile = folder.path() + "/out.txt";
    bench::ChildProcess child;
    ASSERT_TRUE(child.start(o));
    std::string line;
    EXPECT_FALSE(child.readLine(line, 10));
    // The script has to end by itself before stop is called, or the code could be that of a signal
    // instead of 0.
    for (int i = 0; i < 500 && child.running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(child.stop(1000), 0);
    std::ifstream in(o.outputFile);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "one\ntwo\n");
}

TEST(ChildProcess, UsageIsReadAndStopEndsEvenAProgramThatIgnoresTheRequest) {
    struct Case {
        const char* script;
        int code;
    };
    // A program ended by SIGTERM (15) gives 143, one ended by SIGKILL (9) gives 137.
    const Case cases[] = {
        {"while :; do :; done", 128 + 15},              // ends on the request
        {"trap '' TERM; while :; do :; done", 128 + 9},  // killed after the wait
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        bench::ChildProcess child;
        ASSERT_TRUE(child.start(shell(c.script)));
        bench::ChildProcess::Usage u;
        bool busy = false;
        for (int i = 0; i < 500 && !busy; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // 50 ms of processor time also shows that the shell has reached its loop, so the trap
            // is in place before stop sends its request.
            busy = child.usage(u) && u.userMs + u.systemMs >= 50;
        }
        EXPECT_TRUE(busy) << u.userMs << " + " << u.systemMs;
        EXPECT_GT(u.residentKb, 0u);
        EXPECT_GE(u.peakResidentKb, u.residentKb);
        EXPECT_EQ(child.stop(300), c.code);
        EXPECT_FALSE(child.usage(u));
    }
}

TEST(ChildProcess, AProgramThatCannotRunEndsWith127) {
    bench::ChildProcess::Options o;
    o.path = "/nonexistent/program";
    bench::ChildProcess child;
    // The start itself succeeds; that the program could not be run shows only in the exit code.
    ASSERT_TRUE(child.start(o));
    for (int i = 0; i < 500 && child.running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(child.stop(1000), 127);
}

}  // namespace
