// KRInterface as a process: first start, log, single instance, clean exits.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PeImage.h"
#include "platform/SystemInfo.h"

namespace fs = std::filesystem;

namespace {

// Starts the built programs as child processes and judges them from outside, by exit codes and by
// the files they leave behind. The fixture gives a test its own folder, runtime directory,
// registry file, home and shared memory prefix, passed through the environment of the children. A
// test writes its input files first, starts KRInterface, waits until krmsg gets an answer from its
// window, then stops it by a command or a signal and reads the logs. Pids not yet reaped stay in a
// shared list, which TearDown uses to kill what a failed test left running.
const std::string kBin = KR_BIN_DIR;

// A scratch installation folder and a private runtime folder for the endpoints.
class Program : public ::testing::Test {
protected:
    // mkdtemp replaces the X's in place, so the folder name is unique and the shared memory prefix
    // derives from it: /tmp/kr-prog-Ab12Cd gives "krprog-kr-prog-Ab12Cd-". Two test processes
    // running at once therefore don't meet in the same folder or segment.
    void SetUp() override {
        char tmpl[] = "/tmp/kr-prog-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        root = tmpl;
        work = root + "/work";
        fs::create_directories(work);
        fs::create_directories(root + "/run");
        fs::permissions(root + "/run", fs::perms::owner_all);
        shmPrefix = "krprog-" + fs::path(root).filename().string() + "-";
    }
    void TearDown() override {
        // A pid is still listed here when its test did not see it end. The blocking waitpid after
        // SIGKILL makes sure the process is gone before its folder is removed.
        for (pid_t p : started) {
            kill(p, SIGKILL);
            waitpid(p, nullptr, 0);
        }
        fs::remove_all(root);
        // The segment lies outside root, so remove_all does not reach it. fs::remove just returns
        // false when there is no such file.
        fs::remove("/dev/shm/" + shmPrefix + "KRCPFILEMAP");
    }

    // The child sets its folder and environment after the fork, so the test process keeps its own.
    // A failed chdir or execv shows up as exit code 127 in waitExit, not as an error here.
    pid_t start(const std::string& program, const std::vector<std::string>& args = {}) {
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(work.c_str()) != 0) _exit(127);
            setenv("KR_RUNTIME_DIR", (root + "/run").c_str(), 1);
            setenv("KR_HKLM_FILE", (root + "/hklm.ini").c_str(), 1);
            setenv("KR_SHM_PREFIX", shmPrefix.c_str(), 1);
            // The user's profile is a scratch one: the module installation writes there.
            setenv("HOME", (root + "/profile").c_str(), 1);
            std::vector<char*> argv;
            std::string path = kBin + "/" + program;
            argv.push_back(path.data());
            // execv takes writable char pointers. The copy is complete before the first pointer is
            // taken and is not changed afterwards, so the pointers stay valid up to the call.
            std::vector<std::string> copy = args;
            for (auto& a : copy) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(path.c_str(), argv.data());
            // Reached when execv failed. _exit skips the exit handlers and the stdio buffers
            // inherited from the test process, which would otherwise run or be written twice.
            _exit(127);
        }
        started.push_back(pid);
        return pid;
    }

    // Exit code, or -1 when the process did not end within `seconds`.
    int waitExit(pid_t pid, int seconds = 10) {
        // Polls every 10 ms: the default of 10 seconds makes 1000 tries.
        for (int i = 0; i < seconds * 100; ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                // A reaped pid can be reused by the system, so it must leave the list before
                // TearDown kills what remains there. After a timeout it stays listed.
                std::erase(started, pid);
                // Death by a signal is kept apart from a normal end: SIGTERM, number 15, gives
                // 143, so a test that expects 0 fails if the program did not handle the signal
                // itself.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    int run(const std::string& program, const std::vector<std::string>& args) { return waitExit(start(program, args)); }

    // The name is relative to the work folder. Binary mode keeps the \r\n line ends that the tests
    // compare, and a missing file reads as an empty string.
    std::string read(const std::string& name) {
        std::ifstream in(work + "/" + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Waits until the main window answers (the start-up is done).
    bool waitForWindow() {
        // Up to 500 tries with a pause of 10 ms after a failed one. Every try is a krmsg process
        // of its own, so the real limit is longer than the five seconds of pauses.
        for (int i = 0; i < 500; ++i) {
            if (run("krmsg", {"KRINTERFACE", "KRInterface", "0"}) == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Names come back relative to the work folder, ready for read(). Directory order is
    // unspecified, so they are sorted; the start second in the name then puts the older log first.
    // Without a logs folder the list is empty.
    std::vector<std::string> logFiles() {
        std::vector<std::string> names;
        if (fs::exists(work + "/logs"))
            for (auto& e : fs::directory_iterator(work + "/logs")) names.push_back("logs/" + e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string root, work, shmPrefix;
    std::vector<pid_t> started;
};

TEST_F(Program, FirstStartCreatesSettingsAndExitsOnTheExitCommand) {
    pid_t pid = start("KRInterface");
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(read("KRInterface.ini"), "\r\n[SETUP]\r\nPORT=9000\r\n");
    EXPECT_TRUE(logFiles().empty());  // logging is off by default
    EXPECT_EQ(run("krmsg", {"KRINTERFACE", "-", "0x111", "105"}), 0);
    EXPECT_EQ(waitExit(pid), 0);
    EXPECT_NE(run("krmsg", {"KRINTERFACE", "-", "0"}), 0);  // the window is gone
}

TEST_F(Program, LogMatchesTheFormatAndASecondCopyIsRefused) {
    {
        std::ofstream(work + "/KRInterface.ini", std::ios::binary) << "[SETUP]\r\nLOG=YES\r\nPORT=9000\r\n";
    }
    fs::create_directories(work + "/logs");
    pid_t first = start("KRInterface");
    ASSERT_TRUE(waitForWindow());
    // Log names carry the start second: let the second copy start in another one.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(run("KRInterface", {}), 0);  // refused, ends by itself
    EXPECT_EQ(run("krmsg", {"KRINTERFACE", "-", "0"}), 0) << "the first copy must keep running";

    EXPECT_EQ(run("krmsg", {"KRINTERFACE", "-", "0x111", "32778"}), 0);
    EXPECT_EQ(waitExit(first), 0);

    auto logs = logFiles();
    // The refused copy writes a log too, hence two files, and the sort puts the first copy's log
    // at index 0.
    ASSERT_EQ(logs.size(), 2u);
    const std::string firstLog = read(logs[0]), secondLog = read(logs[1]);
    EXPECT_NE(secondLog.find(" - krinterface - Process already running. \r\n"), std::string::npos);
    EXPECT_EQ(firstLog.find("Process already running."), std::string::npos);

    // getline removes the \n but leaves the \r, which the pattern expects at the end after a
    // space. A dot does not match \r, so a stray one inside a line fails. "01/02/03 04:05:06 (
    // 1234) - Config - text \r" would match.
    const std::regex shape(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d \( *\d{1,8}\) - [A-Za-z_]+ - .* \r)");
    std::istringstream in(firstLog);
    std::string line, last;
    while (std::getline(in, line)) {
        EXPECT_TRUE(std::regex_match(line, shape)) << ::testing::PrintToString(line);
        last = line;
    }
    // Checks the last line and not the whole text: nothing may be logged after the closing entry.
    EXPECT_NE(last.find(" - KRInterface - Closing \r"), std::string::npos);
    for (const char* expected : {" - Config - Processor architecture = ", " - KRInterface -  Version 1.0.0.0 \r\n",
                                 " - krinterface_core - Initializing objects ... \r\n",
                                 " - krinterface_core - Updating devices ... \r\n",
                                 " - krinterface - getIPAdress => WSACleanup \r\n"})
        EXPECT_NE(firstLog.find(expected), std::string::npos) << expected;
}

TEST_F(Program, StopsCleanlyOnSignals) {
    {
        std::ofstream(work + "/KRInterface.ini", std::ios::binary) << "[SETUP]\r\nLOG=YES\r\n";
    }
    fs::create_directories(work + "/logs");
    // Both rounds share one work folder, so the logs pile up and the newest is the last of the
    // sorted names.
    for (int sig : {SIGTERM, SIGINT}) {
        pid_t pid = start("KRInterface");
        ASSERT_TRUE(waitForWindow());
        kill(pid, sig);
        EXPECT_EQ(waitExit(pid), 0) << sig;
        auto logs = logFiles();
        // back() on an empty vector is undefined, so the test has to stop here when there is no
        // log.
        ASSERT_FALSE(logs.empty());
        std::string log = read(logs.back());
        EXPECT_NE(log.rfind(" - KRInterface - Closing \r\n"), std::string::npos) << sig;
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // next log in its own second
    }
}

TEST_F(Program, DriverInstallArgumentsDecideTheStart) {
    // "/dpinst" with a file: install (it fails here), say so and end without a window.
    EXPECT_EQ(run("KRInterface", {"/dpinst", "driver.inf"}), 0);
    // "/dpinst" alone: an ordinary start.
    pid_t pid = start("KRInterface", {"/dpinst"});
    // An answering window is the proof of an ordinary start, as the install case above ends
    // without one.
    ASSERT_TRUE(waitForWindow());
    kill(pid, SIGTERM);
    EXPECT_EQ(waitExit(pid), 0);
}

// "/writeprofiles FOLDER" writes the built-in data profiles as files and ends
// at once, before the settings, the log or a window exist; a folder that cannot
// be made ends it with 1.
TEST_F(Program, WriteProfilesWritesTheDataProfilesAndNothingElse) {
    EXPECT_EQ(run("KRInterface", {"/writeprofiles", "Profiles"}), 0);
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(work + "/Profiles")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // Comparing the complete sorted list also catches a surplus file, not just a missing one.
    EXPECT_EQ(names, (std::vector<std::string>{"AS737.toml", "Default.toml", "PIC737.toml", "PIC737X.toml",
                                               "PICEJET.toml", "PM737.toml", "PMDG737.toml"}));
    EXPECT_NE(read("Profiles/Default.toml").find("\nname = \"Default\"\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(work + "/KRInterface.ini"));
    EXPECT_FALSE(fs::exists(work + "/logs"));

    // A regular file in the place of the parent folder makes creating plain/Profiles fail whatever
    // rights the test runs with.
    std::ofstream(work + "/plain") << "a file, not a folder";
    EXPECT_EQ(run("KRInterface", {"/writeprofiles", "plain/Profiles"}), 1);
}

// A first start with FSX registered installs the module and its add-on list
// entry, says "Hi Captain" and ends by itself; the second start changes nothing
// and keeps running.
TEST_F(Program, FirstStartPreparesTheSimulatorAndEndsTheSecondLeavesItAlone) {
    fs::create_directories(work + "/Modules");
    fs::create_directories(work + "/logs");
    fs::create_directories(root + "/fsx");
    // The add-on list template the build placed beside the programs, and a module.
    fs::copy_file(kBin + "/Modules/dll.xml", work + "/Modules/dll.xml");
    ASSERT_TRUE(writeBytes(work + "/Modules/KRInterface.dll", makePeImage(1, 3, 0, 0)));
    // Both registry paths, with and without Wow6432Node, point to the same scratch simulator
    // folder, so the result does not depend on which one the program reads.
    std::string hklm;
    for (const char* base : {"SOFTWARE\\Wow6432Node", "SOFTWARE"})
        hklm += std::string("[") + base + "\\Microsoft\\microsoft games\\flight simulator\\10.0]\nSetupPath=" + root +
                "/fsx\n";
    ASSERT_TRUE(writeBytes(root + "/hklm.ini", hklm));
    ASSERT_TRUE(writeBytes(work + "/KRInterface.ini", "[SETUP]\r\nLOG=YES\r\nPORT=9000\r\n"));
    // The profile folder's layout depends on the system version, so the test asks the same
    // platform function: from major version 6 on it is AppData/Roaming.
    const std::string list = root + "/profile" +
                             (platform::osVersion().major >= 6 ? "/AppData/Roaming" : "/Application Data") +
                             "/Microsoft/FSX/dll.xml";
    fs::create_directories(fs::path(list).parent_path());
    const std::string userList = "<SimBase.Document Type=\"Launch\">\n\t<Descr>Launch</Descr>\n</SimBase.Document>\n";
    ASSERT_TRUE(writeBytes(list, userList));

    EXPECT_EQ(run("KRInterface", {}), 0) << "the first start must end by itself";
    const std::string entry =
        "\t<Launch.Addon>\n\t\t<Name>KRInterface</Name>\n\t\t<Disabled>False</Disabled>\n"
        "\t\t<Path>Modules\\KRInterface.dll</Path>\n\t\t<DllStartName>module_init</DllStartName>\n"
        "\t\t<DllStopName>module_deinit</DllStopName>\n\t</Launch.Addon>\n";
    std::string expected = userList;
    // The entry goes directly before the closing tag, and the rest of the user's list must stay
    // byte for byte as it was.
    expected.insert(expected.find("</SimBase.Document>"), entry);
    // read() puts the work folder in front of a name; these files lie elsewhere, so this takes a
    // full path.
    auto fileText = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    EXPECT_EQ(fileText(list), expected);
    // The backup must hold the list as it was before the entry went in.
    EXPECT_EQ(fileText(list + ".krinterface.bak"), userList);
    EXPECT_EQ(fileText(root + "/fsx/Modules/KRInterface.dll"), makePeImage(1, 3, 0, 0));
    EXPECT_NE(read("KRInterface.ini").find("[FSX]\r\nDLLXML=YES\r\n"), std::string::npos);
    auto logs = logFiles();
    ASSERT_EQ(logs.size(), 1u);
    const std::string firstLog = read(logs[0]);
    for (const char* line : {" - Config - KRInterface.dll update from:0.0.0.0 to 1.3.0.0 \r\n",
                             " - Config - KRInterface.dll updated \r\n",
                             " - MessageBox - [KRInterface] Hi Captain, we finished to setup KRInterface at your "
                             "system. You need to re-start your Flight Simulator and KRInterface in order to take "
                             "effect \r\n",
                             " - WinFW - No Windows Firewall on this system. \r\n",
                             " - KRInterface - Closing \r\n"})
        EXPECT_NE(firstLog.find(line), std::string::npos) << line;

    // The second start: nothing changes, the program runs until it is stopped.
    const auto listTime = fs::last_write_time(list);
    // The write times are taken as well as the contents, so that rewriting a file with the same
    // bytes is noticed too.
    const auto moduleTime = fs::last_write_time(root + "/fsx/Modules/KRInterface.dll");
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // a log of its own second
    pid_t pid = start("KRInterface");
    ASSERT_TRUE(waitForWindow());
    kill(pid, SIGTERM);
    EXPECT_EQ(waitExit(pid), 0);
    EXPECT_EQ(fileText(list), expected);
    EXPECT_EQ(fs::last_write_time(list), listTime);
    EXPECT_EQ(fs::last_write_time(root + "/fsx/Modules/KRInterface.dll"), moduleTime);
    logs = logFiles();
    ASSERT_EQ(logs.size(), 2u);
    const std::string secondLog = read(logs[1]);
    // This shorter text covers both "update from" and "updated" of the first log.
    EXPECT_EQ(secondLog.find("KRInterface.dll update"), std::string::npos);
    EXPECT_EQ(secondLog.find("Hi Captain"), std::string::npos);
}

}  // namespace
