// KRInterface and the virtual device program as two processes: a person's
// session without hardware. The device is identified in KRInterface's log, and
// the program prints what the panel was sent.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kBin = KR_BIN_DIR;

class VirtualDeviceProgram : public ::testing::Test {
protected:
    // Each test runs in a fresh folder under /tmp. The ini file turns the log on and asks for port
    // 0, so the port really taken has to be read from the log before a device can connect.
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char tmpl[] = "/tmp/kr-vdev-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        root = tmpl;
        work = root + "/work";
        fs::create_directories(work + "/logs");
        fs::create_directories(root + "/run");
        fs::permissions(root + "/run", fs::perms::owner_all);
        std::ofstream(work + "/KRInterface.ini", std::ios::binary) << "[SETUP]\r\nLOG=YES\r\nPORT=0\r\n";
    }
    void TearDown() override {
        // The children still listed are those that waitExit has not reaped, for instance after a
        // failed assertion. They are killed and waited for first, so that none is still using the
        // files removed below.
        for (pid_t p : children) {
            kill(p, SIGKILL);
            waitpid(p, nullptr, 0);
        }
        // Shared memory lies outside the test's folder. Its blocks are found by the prefix that
        // spawn gave the children: the folder's name and a dash.
        for (auto& e : fs::directory_iterator("/dev/shm"))
            if (e.path().filename().string().rfind(fs::path(root).filename().string() + "-", 0) == 0)
                fs::remove(e.path());
        fs::remove_all(root);
    }

    // Starts `program` in the work folder; its output goes to `output` when given.
    pid_t spawn(const std::string& program, std::vector<std::string> args, const std::string& output = {}) {
        pid_t child = fork();
        if (child == 0) {
            // The child leaves through _exit, which skips the exit handlers and output buffers it
            // inherited from the test process. Status 127 stands for a program that could not be
            // started.
            if (chdir(work.c_str()) != 0) _exit(127);
            setenv("KR_RUNTIME_DIR", (root + "/run").c_str(), 1);
            setenv("KR_HKLM_FILE", (root + "/hklm.ini").c_str(), 1);
            setenv("KR_SHM_PREFIX", (fs::path(root).filename().string() + "-").c_str(), 1);
            int in = open("/dev/null", O_RDONLY);
            dup2(in, 0);
            // Without an output file the child keeps the test's standard output; standard error is
            // left alone in both cases.
            if (!output.empty()) {
                int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                dup2(out, 1);
            }
            std::string path = kBin + "/" + program;
            // argv points into path and args, so neither may change between here and execv. args
            // is a copy, which gives execv the writable strings its signature wants.
            std::vector<char*> argv{path.data()};
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(path.c_str(), argv.data());
            _exit(127);
        }
        children.push_back(child);
        return child;
    }
    // Polls every 10 ms and gives the exit status, 128 plus the signal number for a killed child
    // (SIGKILL, 9, gives 137), or -1 when the time is up and the child still runs.
    int waitExit(pid_t p, int seconds) {
        for (int i = 0; i < seconds * 100; ++i) {
            int status = 0;
            if (waitpid(p, &status, WNOHANG) == p) {
                // A reaped pid can be given to another process, so it must leave the list before
                // TearDown sends its signals.
                std::erase(children, p);
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Reads the first file the folder yields, afresh on each call, and gives an empty string while
    // there is none. It relies on the program keeping a single log file.
    std::string log() {
        for (const auto& e : fs::directory_iterator(work + "/logs")) return read(e.path().string());
        return {};
    }
    // Searches the whole log each time, not just what is new, so a line written before the call
    // also counts. A text that may appear twice cannot be used to wait for its second appearance.
    bool waitLog(const std::string& text, int seconds = 10) {
        for (int i = 0; i < seconds * 100; ++i) {
            if (log().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::string root, work;
    std::vector<pid_t> children;
};

TEST_F(VirtualDeviceProgram, PanelAndTerminalAreIdentifiedInTheLog) {
    pid_t kr = spawn("KRInterface", {});
    ASSERT_TRUE(waitLog("Listenning on port ")) << log();
    std::smatch m;
    // The match results point into this string, so it has to be a named variable that outlives
    // them.
    const std::string text = log();
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(SocketMgr - id=\w+ Listenning on port (\d+))")));
    const std::string port = m[1];

    const std::string panelOut = root + "/panel.txt";
    pid_t panel = spawn("krvirtualdevice", {"APL737", "--port", port, "--hw", "1.02", "--sw", "1.27", "--exit-after",
                                            "1500"},
                        panelOut);
    EXPECT_TRUE(waitLog(" - krinterface_core - Device APL 737 sw:1.27 hw:1.02 \r\n")) << log();
    // The output file is read after the program has ended, when nothing more can be added to it.
    EXPECT_EQ(waitExit(panel, 20), 0);
    const std::string printed = read(panelOut);
    // Both lines are searched as one string, so they must follow each other directly and in this
    // order.
    EXPECT_NE(printed.find("<- run flag 0\n<- stored data read at 0, 8 bytes\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("<- run flag 1\n<- channel 2 = 0\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("<- keep-alive settings timer=0 retries=0 restart=0\n"), std::string::npos) << printed;
    EXPECT_TRUE(waitLog(" - DeviceMgr - Disconnected APL 737 \r\n")) << log();

    const std::string cduOut = root + "/cdu.txt";
    pid_t cdu = spawn("krvirtualdevice",
                      {"FMT", "--port", port, "--alias", "FO", "--hwver", "1.0.1", "--swver", "1.05", "--side", "1",
                       "--exit-after", "1000"},
                      cduOut);
    EXPECT_TRUE(waitLog(" - krinterface_core - Device Kestrova CDU 737 sw:1.00 hw:1.01 \r\n")) << log();
    EXPECT_EQ(waitExit(cdu, 20), 0);
    EXPECT_NE(read(cduOut).find("<- text \"LINE06:     TO  KRINTERFACE    \"\n"), std::string::npos) << read(cduOut);

    // A status of 0 shows that KRInterface handled the signal and ended by itself; dying from
    // SIGTERM would give 128 + 15 = 143.
    kill(kr, SIGTERM);
    EXPECT_EQ(waitExit(kr, 20), 0);
}

// A CDU terminal draws the lines it receives into its screen, in place, instead
// of printing them (forced here: the output is a file, not a terminal).
TEST_F(VirtualDeviceProgram, TerminalDrawsItsScreen) {
    spawn("KRInterface", {});
    ASSERT_TRUE(waitLog("Listenning on port ")) << log();
    std::smatch m;
    const std::string text = log();
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(SocketMgr - id=\w+ Listenning on port (\d+))")));
    const std::string port = m[1];

    const std::string out = root + "/screen.txt";
    pid_t cdu = spawn("krvirtualdevice", {"FMT", "--port", port, "--screen", "--exit-after", "1000"}, out);
    EXPECT_TRUE(waitLog(" - krinterface_core - Device Kestrova CDU 737 ")) << log();
    EXPECT_EQ(waitExit(cdu, 20), 0);
    // In the strings below, a digit after \x1b starts a new literal, because the compiler would
    // otherwise read it as part of the hexadecimal escape.
    const std::string shown = read(out);
    // rfind with position 0 matches at the very start or not at all, so nothing may be printed
    // before the attribute reset, the scroll region reset and the clearing of the screen.
    EXPECT_EQ(shown.rfind("\x1b[0m\x1b[r\x1b[2J", 0), 0u) << shown;  // the frame first
    // Greeting line 4 in screen row 4 (terminal row 6), right of the frame.
    EXPECT_NE(shown.find("\x1b" "7\x1b[6;5H\x1b[0m        CONNECTED       \x1b[0m\x1b" "8"), std::string::npos) << shown;
    // Terminal row 14 is screen row 12, by the same offset of two rows.
    EXPECT_NE(shown.find("\x1b[14;5H\x1b[0m<DISCONNECT             \x1b[0m"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("<- text \"LINE04"), std::string::npos) << shown;
    EXPECT_NE(shown.find("connected to 127.0.0.1:" + port), std::string::npos) << shown;
}

TEST_F(VirtualDeviceProgram, RefusesWhatItCannotPlay) {
    pid_t unknown = spawn("krvirtualdevice", {"NOSUCH"}, root + "/out.txt");
    // The two refusals have different codes, 2 for an unknown device and 1 for a failed
    // connection, and both differ from the 127 of a program that did not start.
    EXPECT_EQ(waitExit(unknown, 10), 2);
    pid_t nobody = spawn("krvirtualdevice", {"APL737", "--port", "1", "--exit-after", "0"}, root + "/out.txt");
    EXPECT_EQ(waitExit(nobody, 10), 1);  // nothing listens there
}

}  // namespace
