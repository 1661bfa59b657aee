#pragma once
// KRInterface and the simulator emulator as processes in a scratch installation
// folder, with their own runtime folder, shared-memory prefix and registry file.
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
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/virtualdevice/VirtualDevice.h"

namespace krtest {

namespace fs = std::filesystem;

inline const std::string kBin = KR_BIN_DIR;

class SimulatorProcesses : public ::testing::Test {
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
        const char* winBin = std::getenv("KR_WIN_BIN");
        const char* wine = std::getenv("KR_WINE");
        if (winBin && *winBin) {
            windowsBin = winBin;
            wineLoader = wine && *wine ? wine : "wine64";
        }
    }
    void TearDown() override {
        for (pid_t p : started) {
            kill(p, SIGKILL);
            waitpid(p, nullptr, 0);
        }
        for (int fd : pipes) close(fd);
        if (HasFailure()) showWhatHappened();
        fs::remove_all(root);
        for (auto& e : fs::directory_iterator("/dev/shm"))
            if (e.path().filename().string().rfind(shmPrefix, 0) == 0) fs::remove(e.path());
    }

    // A failed test leaves its evidence in the test's output before the folder goes:
    // the end of KRInterface's log and of every process's output.
    void showWhatHappened() {
        auto tail = [](const std::string& text, std::size_t lines) {
            std::size_t at = text.size(), n = 0;
            for (; at > 0; --at)
                if (text[at - 1] == '\n' && ++n > lines) break;
            return text.substr(at);
        };
        if (root.empty()) return;
        // KR_KEEP_FAILED names a folder that keeps the whole scratch folder.
        if (const char* keep = std::getenv("KR_KEEP_FAILED"); keep && *keep) {
            const fs::path to = fs::path(keep) / fs::path(root).filename();
            std::error_code ignored;
            fs::copy(root, to, fs::copy_options::recursive, ignored);
            std::fprintf(stderr, "---- kept in %s ----\n", to.c_str());
        }
        std::fprintf(stderr, "---- end of the KRInterface log ----\n%s\n", tail(log(), 120).c_str());
        for (auto& e : fs::directory_iterator(root))
            if (e.path().extension() == ".out")
                std::fprintf(stderr, "---- end of %s ----\n%s\n", e.path().filename().c_str(),
                             tail(read(e.path().string()), 40).c_str());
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

    // With KR_WIN_BIN (the win64 bin folder) and KR_WINE (the wine64 loader) set,
    // the emulator and KRInterface are the Windows programs under Wine; the test
    // and its devices stay native (tests/wine/*.sh run them so).
    bool underWine() const { return !windowsBin.empty(); }

    // The emulator under `name`, a copy of it in the work folder; under Wine a
    // copy of `windowsProgram` (below the win64 bin folder).
    pid_t startSimulator(const std::string& name, int& commands, const std::vector<std::string>& args = {},
                         const std::string& windowsProgram = "simemulator.exe") {
        const std::string copy = root + "/" + name;
        if (!fs::exists(copy)) fs::copy_file(underWine() ? windowsBin + "/" + windowsProgram : kBin + "/simemulator", copy);
        emulatorOutput = root + "/" + name + ".out";
        std::vector<std::string> all = args;
        if (underWine()) all.insert(all.begin(), copy);
        pid_t pid = start(underWine() ? wineLoader : copy, all, emulatorOutput, &commands);
        EXPECT_TRUE(waitFor([&] { return read(emulatorOutput).find(" ready: ") != std::string::npos; },
                            underWine() ? 120 : 10))
            << read(emulatorOutput);
        return pid;
    }
    // KRInterface in the work folder, its output in kri.out.
    pid_t startInterface() {
        if (underWine()) return start(wineLoader, {windowsBin + "/KRInterface.exe"}, root + "/kri.out");
        return start(kBin + "/KRInterface", {}, root + "/kri.out");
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

    // The port KRInterface's listener bound (its settings ask for any free one).
    int listenerPort() {
        int port = 0;
        waitFor([&] {
            const std::string all = log();
            const std::size_t at = all.find("Listenning on port ");
            if (at == std::string::npos) return false;
            port = std::atoi(all.c_str() + at + 19);
            return port > 0;
        }, 15);
        return port;
    }
    // A virtual device of `model` (on `side` for a terminal) connected to the listener on `port`.
    std::unique_ptr<vdev::VirtualDevice> connectDevice(const std::string& model, int port, int side = 0) {
        vdev::Options options;
        options.model = model;
        options.port = static_cast<std::uint16_t>(port);
        options.type = side;
        auto device = std::make_unique<vdev::VirtualDevice>(options);
        EXPECT_TRUE(device->connect()) << model;
        return device;
    }
    // How often the emulator printed `text`.
    int emulatorCount(const std::string& text) {
        const std::string all = read(emulatorOutput);
        int n = 0;
        for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
        return n;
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
    std::string windowsBin, wineLoader;
    std::vector<pid_t> started;
    std::vector<int> pipes;
};

}  // namespace krtest
