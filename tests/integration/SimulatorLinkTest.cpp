// KRInterface with the simulator emulator as processes: detection of each
// simulator, SimConnect found by the real loading path (or not at all), the
// title, FSUIPC, the module ping, and the link's end when the simulator quits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kBin = KR_BIN_DIR;
constexpr const char* kFsx61259 =
    "x86_microsoft.flightsimulator.simconnect_67c7c14424d61b5b_10.0.61259.0_none_55f5ecdc14f60568";
constexpr const char* kEsp = "x86_microsoft.esp.simconnect_67c7c14424d61b5b_1.0.20.0_none_27a6545ce93c81e5";

class SimulatorLink : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kr-sim-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        root = tmpl;
        work = root + "/work";
        fs::create_directories(work + "/logs");
        fs::create_directories(root + "/run");
        fs::permissions(root + "/run", fs::perms::owner_all);
        shmPrefix = "krsim-" + fs::path(root).filename().string() + "-";
        std::ofstream(work + "/KRInterface.ini", std::ios::binary) << "[SETUP]\r\nLOG=YES\r\nPORT=0\r\n";
    }
    void TearDown() override {
        for (pid_t p : started) {
            kill(p, SIGKILL);
            waitpid(p, nullptr, 0);
        }
        for (int fd : pipes) close(fd);
        fs::remove_all(root);
        for (auto& e : fs::directory_iterator("/dev/shm"))
            if (e.path().filename().string().rfind(shmPrefix, 0) == 0) fs::remove(e.path());
    }

    // Starts `path` in the work folder; its standard input comes from a pipe
    // whose writing end `commands` receives, its output goes to `output`.
    pid_t start(const std::string& path, const std::vector<std::string>& args, const std::string& output,
                int* commands = nullptr, const std::string& windowsDir = "") {
        int fds[2] = {-1, -1};
        if (commands && pipe(fds) != 0) return -1;
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(work.c_str()) != 0) _exit(127);
            setenv("KR_RUNTIME_DIR", (root + "/run").c_str(), 1);
            setenv("KR_HKLM_FILE", (root + "/hklm.ini").c_str(), 1);
            setenv("KR_SHM_PREFIX", shmPrefix.c_str(), 1);
            if (windowsDir.empty())
                unsetenv("KR_WINDOWS_DIR");
            else
                setenv("KR_WINDOWS_DIR", windowsDir.c_str(), 1);
            int in = commands ? fds[0] : open("/dev/null", O_RDONLY);
            dup2(in, 0);
            int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, 1);
            dup2(out, 2);
            std::vector<std::string> copy = args;
            std::vector<char*> argv{const_cast<char*>(path.c_str())};
            for (auto& a : copy) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(path.c_str(), argv.data());
            _exit(127);
        }
        if (commands) {
            close(fds[0]);
            *commands = fds[1];
            pipes.push_back(fds[1]);
        }
        started.push_back(pid);
        return pid;
    }

    // The emulator under `name`, a copy of it in the work folder.
    pid_t startSimulator(const std::string& name, int& commands, const std::vector<std::string>& args = {}) {
        const std::string copy = root + "/" + name;
        if (!fs::exists(copy)) fs::copy_file(kBin + "/simemulator", copy);
        emulatorOutput = root + "/" + name + ".out";
        pid_t pid = start(copy, args, emulatorOutput, &commands);
        EXPECT_TRUE(waitFor([&] { return read(emulatorOutput).find(" ready: ") != std::string::npos; }, 10))
            << read(emulatorOutput);
        return pid;
    }

    void command(int fd, const std::string& line) {
        std::string text = line + "\n";
        EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    int waitExit(pid_t pid, int seconds = 10) {
        for (int i = 0; i < seconds * 100; ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                std::erase(started, pid);
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    template <class F>
    bool waitFor(F done, int seconds) {
        for (int i = 0; i < seconds * 50; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The newest log of KRInterface.
    std::string log() {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(work + "/logs")) names.push_back(e.path().string());
        std::sort(names.begin(), names.end());
        return names.empty() ? std::string() : read(names.back());
    }
    int logCount(const std::string& text) {
        const std::string all = log();
        int n = 0;
        for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
        return n;
    }
    bool waitLog(const std::string& text, int seconds = 15, int count = 1) {
        return waitFor([&] { return logCount(text) >= count; }, seconds);
    }

    // The control-panel block that KRInterface publishes.
    std::string panel() { return read("/dev/shm/" + shmPrefix + "KRCPFILEMAP"); }
    int panelSimulator() {
        std::string p = panel();
        return p.size() > 1024 ? static_cast<unsigned char>(p[1024]) : -1;
    }
    std::string panelTitle() {
        std::string p = panel();
        return p.size() > 1281 ? std::string(p.c_str() + 1025) : std::string();
    }

    void stopInterface(pid_t pid) {
        kill(pid, SIGTERM);
        EXPECT_EQ(waitExit(pid), 0);
    }

    std::string root, work, shmPrefix, emulatorOutput;
    std::vector<pid_t> started;
    std::vector<int> pipes;
};

TEST_F(SimulatorLink, EachSimulatorIsDetectedFollowedAndLetGo) {
    struct Case {
        const char* executable;
        const char* detected;
        int code;
        bool simconnect;
    };
    const Case cases[] = {
        {"fsx.exe", "Detected Flight Simulator fsx.exe, hproc=", 10, true},
        {"Prepar3D.exe", "Detected Flight Simulator prepar3d.exe, hproc=", 10, true},
        {"fs9.exe", "Detected Flight Simulator fs9.exe, hproc=", 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executable);
        int sim = -1;
        pid_t simulator = startSimulator(c.executable, sim);
        pid_t kri = start(kBin + "/KRInterface", {}, root + "/kri.out");
        ASSERT_TRUE(waitLog(c.detected)) << log();
        if (c.simconnect) {
            EXPECT_TRUE(waitLog(" - SimConnect - Loaded 'simconnect.dll' "));
            EXPECT_TRUE(waitLog(" - FSXComm - Attached to SimConnect "));
            EXPECT_TRUE(waitLog(" - FSComm - KRIPC OK "));
            const std::string all = log();
            int sent = -1, received = -2;
            std::size_t at = all.find("KRIPC ping, sent ");
            ASSERT_NE(at, std::string::npos);
            std::sscanf(all.c_str() + at, "KRIPC ping, sent %d, received %d", &sent, &received);
            EXPECT_EQ(sent, received);
        } else {
            EXPECT_TRUE(waitLog(" - FS9Comm - Attached : FSC version 1.5.0 "));
            EXPECT_EQ(logCount("KRIPC"), 0);
        }
        EXPECT_TRUE(waitLog(" - FSComm - FSUIPC OK "));
        ASSERT_TRUE(waitLog(" - krinterface_core - Aircraft has changed ... "));
        EXPECT_TRUE(waitFor([&] { return panelTitle() == "Kestrova Test Aircraft"; }, 5)) << panelTitle();
        EXPECT_EQ(panelSimulator(), c.code);

        command(sim, "title Airbus A320");
        EXPECT_TRUE(waitLog("Aircraft has changed ...", 10, 2));
        EXPECT_TRUE(waitFor([&] { return panelTitle() == "Airbus A320"; }, 5)) << panelTitle();
        command(sim, "title Airbus A320");  // the same title again: no change
        command(sim, "quit");
        EXPECT_EQ(waitExit(simulator), 0);
        EXPECT_TRUE(waitLog(" - krinterface_core - FS disconnected ... ", 10)) << log();
        EXPECT_EQ(logCount("Aircraft has changed ..."), 2);
        if (c.simconnect) {
            EXPECT_EQ(logCount(" - FSXComm - Detach SimConnect "), 1);
        }
        stopInterface(kri);
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // the next log in its own second
    }
}

TEST_F(SimulatorLink, SimConnectIsFoundByNameOrInTheAssemblyFolders) {
    // KRInterface alone in a folder: no SimConnect beside it, none on the system.
    fs::create_directories(root + "/alone");
    const std::string alone = root + "/alone/KRInterface";
    fs::copy_file(kBin + "/KRInterface", alone);
    int sim = -1;
    pid_t simulator = startSimulator("fsx.exe", sim);
    pid_t kri = start(alone, {}, root + "/kri.out");
    ASSERT_TRUE(waitLog(" - SimConnect - SimConnect.dll NOT FOUND "));
    EXPECT_EQ(logCount("Attached to SimConnect"), 0);
    EXPECT_EQ(logCount("FS disconnected"), 0);
    stopInterface(kri);

    // The FSX assembly folder holds it; the first folder, not FSX's, is skipped.
    const std::string windows = root + "/windows";
    for (const char* folder : {kEsp, kFsx61259}) {
        fs::create_directories(windows + "/winsxs/" + folder);
        fs::copy_file(kBin + "/simconnect.so", windows + "/winsxs/" + folder + "/simconnect.so");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    kri = start(alone, {}, root + "/kri.out", nullptr, windows);
    ASSERT_TRUE(waitLog(" - SimConnect - Loaded '" + windows + "\\winsxs\\" + kFsx61259 + "\\simconnect.dll' ")) << log();
    EXPECT_TRUE(waitLog("Attached to SimConnect"));
    stopInterface(kri);
    command(sim, "quit");
    EXPECT_EQ(waitExit(simulator), 0);

    // Prepar3D takes the first folder.
    simulator = startSimulator("prepar3d.exe", sim);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    kri = start(alone, {}, root + "/kri.out", nullptr, windows);
    ASSERT_TRUE(waitLog(" - SimConnect - Loaded '" + windows + "\\winsxs\\" + kEsp + "\\simconnect.dll' ")) << log();
    stopInterface(kri);
}

TEST_F(SimulatorLink, WithoutFSUIPCTheLinkStaysAttached) {
    int sim = -1;
    startSimulator("fsx.exe", sim, {"--no-fsuipc"});
    pid_t kri = start(kBin + "/KRInterface", {}, root + "/kri.out");
    ASSERT_TRUE(waitLog("Attached to SimConnect"));
    ASSERT_TRUE(waitLog("Aircraft has changed ..."));
    command(sim, "title Airbus A320");
    EXPECT_TRUE(waitLog("Aircraft has changed ...", 10, 2));
    EXPECT_EQ(logCount("FSUIPC OK"), 0);
    EXPECT_EQ(logCount("FS disconnected"), 0);
    stopInterface(kri);
}

}  // namespace
