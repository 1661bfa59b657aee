// KRInterface as a process with its device listener: the port of the system's
// choice in the log, a device connection handed to the main loop, the discovery
// responder on 12080 (the test runs in a network namespace of its own, where the
// port is free), and a clean stop.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "platform/Sockets.h"

namespace fs = std::filesystem;

namespace {

// The build passes in the folder of the built programs; spawn() puts a program's name behind it.
const std::string kBin = KR_BIN_DIR;

// Runs real processes in a temporary folder of the test's own. The folder's unique last name also
// prefixes the shared memory names, so runs side by side keep apart and TearDown can find what was
// left behind.
class DeviceListener : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be a writable array, not a
        // pointer to a literal.
        char tmpl[] = "/tmp/kr-net-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        root = tmpl;
        work = root + "/work";
        fs::create_directories(work + "/logs");
        fs::create_directories(root + "/run");
        fs::permissions(root + "/run", fs::perms::owner_all);
        // Port 0 lets the system choose a free port, which the test then reads from the log that
        // LOG=YES turns on. The temporary stream closes at the end of this statement, so the file
        // is complete before a process starts.
        std::ofstream(work + "/KRInterface.ini", std::ios::binary) << "[SETUP]\r\nLOG=YES\r\nPORT=0\r\n";
    }
    void TearDown() override {
        // Holds only when the test ended early. The check matters: kill with -1 would signal every
        // process the user may signal.
        if (pid > 0) {
            kill(pid, SIGKILL);
            // Waits until the process is really gone, so that it can't create files while they are
            // being removed.
            waitpid(pid, nullptr, 0);
        }
        // For a root of /tmp/kr-net-Ab12Cd this removes the entries that start with
        // "kr-net-Ab12Cd-" and leaves those of other runs.
        for (auto& e : fs::directory_iterator("/dev/shm"))
            if (e.path().filename().string().rfind(fs::path(root).filename().string() + "-", 0) == 0)
                fs::remove(e.path());
        fs::remove_all(root);
    }

    pid_t spawn(const std::string& program, std::vector<std::string> args) {
        pid_t child = fork();
        if (child == 0) {
            // _exit and not exit: the child is a copy of the test process and must not run its
            // exit handlers or flush its buffered output a second time.
            if (chdir(work.c_str()) != 0) _exit(127);
            setenv("KR_RUNTIME_DIR", (root + "/run").c_str(), 1);
            setenv("KR_HKLM_FILE", (root + "/hklm.ini").c_str(), 1);
            setenv("KR_SHM_PREFIX", (fs::path(root).filename().string() + "-").c_str(), 1);
            std::string path = kBin + "/" + program;
            // The pointers refer into `path` and `args`, which stay alive until execv replaces the
            // process; execv needs the null at the end.
            std::vector<char*> argv{path.data()};
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(path.c_str(), argv.data());
            _exit(127);
        }
        return child;
    }
    // Polls every 10 ms so that a process that hangs fails the test instead of blocking it. Gives
    // the exit code, 128 when a signal ended the process, or -1 when it still runs after
    // `seconds`.
    int waitExit(pid_t child, int seconds = 10) {
        for (int i = 0; i < seconds * 100; ++i) {
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    // Reads every log file anew on each call and joins them in directory order, which need not be
    // the order of writing.
    std::string log() {
        std::string text;
        for (auto& e : fs::directory_iterator(work + "/logs")) {
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            text += s.str();
        }
        return text;
    }
    // The first match of `pattern` in the log within 10 s; empty when none.
    std::smatch awaitLog(const std::regex& pattern) {
        // Each call overwrites the text, so an earlier call's match must be used before the next
        // one; the test takes the port out of its match first.
        static std::string text;  // the match refers into it
        for (int i = 0; i < 1000; ++i) {
            text = log();
            std::smatch m;
            if (std::regex_search(text, m, pattern)) return m;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }
    // The search goes on one character after each hit, so overlapping ones count too: "aa" is
    // found twice in "aaa".
    static int count(const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    std::string root, work;
    pid_t pid = -1;
};

TEST_F(DeviceListener, ListensHandsOffAnswersDiscoveryAndStops) {
    pid = spawn("KRInterface", {});
    std::smatch listening = awaitLog(std::regex(R"( - SocketMgr - id=[0-9a-f]+ Listenning on port (\d+) \r\n)"));
    ASSERT_FALSE(listening.empty()) << log();
    const int port = std::stoi(listening[1].str());
    ASSERT_GT(port, 0);
    // The starting count: one device update has run before any device connects, so a second such
    // line below can only follow the connection.
    EXPECT_EQ(count(log(), " - krinterface_core - No Device Found \r\n"), 1);

    // A device connects: the listener hands it over and the main loop runs a device update.
    platform::Socket device(platform::openTcpSocket());
    ASSERT_EQ(platform::connectSocket(device.get(), platform::loopbackAddress(static_cast<std::uint16_t>(port))), 0);
    const char descriptor[] = "Kestrova Nobody";
    // The terminator is not sent, only the text's characters.
    platform::sendBytes(device.get(), descriptor, sizeof descriptor - 1);
    bool updated = false;
    for (int i = 0; i < 1000 && !updated; ++i) {
        updated = count(log(), " - krinterface_core - No Device Found \r\n") >= 2;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(updated) << log();

    // The responder must be listening before the question goes out: a datagram sent to a port
    // nobody has opened is lost, and the test sends it only once.
    ASSERT_FALSE(awaitLog(std::regex(R"( - BroadcastListener - Listenning on port 12080 \r\n)")).empty()) << log();
    platform::Socket asker(platform::openUdpSocket());
    const char request[] = "KR_AUTODISCOVERY_PROTOCOL_V1.0_REQUEST";
    // 38 is the request's length without its terminator.
    platform::sendDatagram(asker.get(), request, 38, platform::loopbackAddress(12080));
    char answer[128] = {};
    platform::Ipv4Endpoint from;
    // Waits at most 5 s for the answer, so that the receive after it can't block for good.
    ASSERT_EQ(platform::waitReadable(asker.get(), 5000), 1);
    int n = platform::receiveDatagram(asker.get(), answer, sizeof answer - 1, from);
    EXPECT_EQ(std::string(answer, n > 0 ? n : 0), "KR_AUTODISCOVERY_PROTOCOL_V1.0_RESPONSE:" + std::to_string(port));

    // spawn() gives this program the same runtime folder and prefix as the running one. Both must
    // exit with 0: the sender once its message is delivered, the interface by its own clean stop.
    pid_t stopper = spawn("krmsg", {"KRINTERFACE", "-", "0x111", "105"});
    EXPECT_EQ(waitExit(stopper), 0);
    EXPECT_EQ(waitExit(pid), 0);
    // The process has been waited for, so its number may be used again by another; -1 keeps
    // TearDown from killing that one.
    pid = -1;
    // Read only after the exit, when the closing lines have been written.
    std::string text = log();
    EXPECT_NE(text.find(" - SocketMgr - Destroyed \r\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" - KRInterface - Closing \r\n"), std::string::npos);
}

}  // namespace
