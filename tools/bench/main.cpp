// krbench: how fast KRInterface carries inputs and outputs, and what it costs
// while idle. It starts the simulator emulator (as fsx.exe, with stamped
// output), a real KRInterface in a scratch folder on a free port, and connects
// 16 virtual APL737 panels over loopback; then it measures
//   1. panel switch message -> the emulator receiving the client event
//      (CMD A -> AP_MASTER with the Default profile),
//   2. emulator variable change -> the panels receiving their digit or lamp
//      message (heading bug -> heading window; AUTOPILOT MASTER -> CMD A lamp),
//   3. KRInterface's processor time and resident memory while idle,
// and prints one line per figure. Both clocks are the machine's steady clock
// (CLOCK_MONOTONIC). Native Linux only: it starts programs and reads /proc.
//
// Usage: krbench [--quick] [--inputs N] [--changes N] [--idle SECONDS]
//                [--panels N] [--bin FOLDER] [--limit SECONDS] [--keep]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tools/bench/ChildProcess.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Sockets.h"
#include "platform/Threading.h"
#include "tools/bench/EmulatorOutput.h"
#include "tools/bench/PanelProbe.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The emulator's "visual frame", at which it sends the variables a client asked for.
constexpr int kEmulatorFrameUs = 33000;

struct Settings {
    int inputs = 10000;
    int changes = 500;
    int idleSeconds = 10;
    int panels = 16;
    int limitSeconds = 900;
    bool keep = false;
    std::string bin;
};

bool parseArgs(int argc, char** argv, Settings& s) {
    auto number = [&](int& i, int& out, int low, int high) {
        if (i + 1 >= argc) return false;
        char* end = nullptr;
        const long v = std::strtol(argv[++i], &end, 10);
        if (!end || *end || v < low || v > high) return false;
        out = static_cast<int>(v);
        return true;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        bool ok = true;
        if (a == "--quick") {
            s.inputs = 300;
            s.changes = 20;
            s.idleSeconds = 2;
        } else if (a == "--inputs") {
            ok = number(i, s.inputs, 1, 10000000);
        } else if (a == "--changes") {
            ok = number(i, s.changes, 1, 1000000);
        } else if (a == "--idle") {
            ok = number(i, s.idleSeconds, 1, 3600);
        } else if (a == "--panels") {
            ok = number(i, s.panels, 1, 16);
        } else if (a == "--limit") {
            ok = number(i, s.limitSeconds, 10, 86400);
        } else if (a == "--bin" && i + 1 < argc) {
            s.bin = argv[++i];
        } else if (a == "--keep") {
            s.keep = true;
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr,
                         "usage: krbench [--quick] [--inputs N] [--changes N] [--idle SECONDS] [--panels 1..16]\n"
                         "               [--bin FOLDER] [--limit SECONDS] [--keep]\n");
            return false;
        }
    }
    return true;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Figures {
    double median = 0, p99 = 0, worst = 0;
};

// Median and 99th percentile (nearest rank) of the samples in milliseconds.
Figures figures(std::vector<double> samples) {
    Figures f;
    if (samples.empty()) return f;
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    f.median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    const auto rank = static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(n)));
    f.p99 = samples[std::clamp<std::size_t>(rank, 1, n) - 1];
    f.worst = samples.back();
    return f;
}

// A TCP port that nothing listens on now (the system's choice for port 0).
std::uint16_t freePort() {
    platform::SocketHandle s = platform::openTcpSocket();
    if (s == platform::kInvalidSocket) return 0;
    platform::Ipv4Endpoint local{};
    std::uint16_t port = 0;
    if (platform::bindSocket(s, platform::loopbackAddress(0)) == 0 && platform::localEndpoint(s, local) == 0)
        port = local.port;
    platform::closeSocket(s);
    return port;
}

std::string makeScratch() {
    const fs::path base = fs::temp_directory_path();
    const auto stamp = static_cast<unsigned long long>(Clock::now().time_since_epoch().count());
    for (int i = 0; i < 100; ++i) {
        const fs::path p = base / ("krbench-" + std::to_string(platform::currentProcessId()) + "-" +
                                   std::to_string((stamp + static_cast<unsigned long long>(i)) % 1000000));
        std::error_code e;
        if (fs::create_directory(p, e)) return p.string();
    }
    return {};
}

class Bench {
public:
    explicit Bench(Settings s) : s_(std::move(s)), deadline_(Clock::now() + std::chrono::seconds(s_.limitSeconds)) {}
    ~Bench() { cleanUp(); }

    int run() {
        if (!setUp()) {
            failed_ = true;
            return 1;
        }
        bool ok = measureInputs();
        ok = measureHeading() && ok;
        ok = measureLamp() && ok;
        ok = measureIdle() && ok;
        int connected = 0;
        for (auto& p : panels_) connected += p->connected() ? 1 : 0;
        std::printf("panels still connected at the end: %d of %d\n", connected, s_.panels);
        if (connected != s_.panels) ok = false;
        failed_ = !ok;
        return ok ? 0 : 2;
    }

private:
    bool timeLeft() const { return Clock::now() < deadline_ && !platform::stopRequested(); }

    bool setUp() {
        bin_ = s_.bin.empty() ? fs::path(platform::executablePath()).parent_path().string() : s_.bin;
        for (const char* program : {"KRInterface", "fsx.exe"})
            if (!fs::exists(fs::path(bin_) / program)) {
                std::fprintf(stderr, "krbench: %s not found in %s (build it, or give --bin)\n", program,
                             bin_.c_str());
                return false;
            }
        scratch_ = makeScratch();
        if (scratch_.empty()) {
            std::fprintf(stderr, "krbench: cannot create a scratch folder\n");
            return false;
        }
        const std::string work = scratch_ + "/work", run = scratch_ + "/run";
        fs::create_directories(work);
        fs::create_directories(run);
        fs::permissions(run, fs::perms::owner_all);
        shmPrefix_ = fs::path(scratch_).filename().string() + "-";
        port_ = freePort();
        if (port_ == 0) {
            std::fprintf(stderr, "krbench: no free TCP port\n");
            return false;
        }
        std::ofstream(work + "/KRInterface.ini", std::ios::binary)
            << "[SETUP]\r\nPORT=" << port_ << "\r\nLOG=NO\r\n";

        const std::vector<std::pair<std::string, std::string>> env = {
            {"KR_RUNTIME_DIR", run},
            {"KR_HKLM_FILE", scratch_ + "/hklm.ini"},
            {"KR_SHM_PREFIX", shmPrefix_},
            {"KR_WINDOWS_DIR", ""},
        };
        bench::ChildProcess::Options emulator;
        emulator.path = (fs::path(bin_) / "fsx.exe").string();
        emulator.args = {"--stamp"};
        emulator.folder = work;
        emulator.environment = env;
        if (!emulator_.start(emulator)) return false;
        output_ = std::make_unique<EmulatorOutput>(emulator_);
        if (!output_->waitFor(" ready: ", 10000)) return fail("the emulator did not start");

        bench::ChildProcess::Options kri;
        kri.path = (fs::path(bin_) / "KRInterface").string();
        kri.folder = work;
        kri.environment = env;
        kri.pipeInput = false;
        kri.outputFile = scratch_ + "/KRInterface.out";
        if (!interface_.start(kri)) return fail("KRInterface did not start");
        if (!output_->waitFor("simconnect client open", 20000)) return fail("KRInterface did not link to the emulator");

        for (int i = 0; i < s_.panels; ++i) panels_.push_back(std::make_unique<PanelProbe>(port_, i + 1));
        const auto connectBy = Clock::now() + std::chrono::seconds(10);
        for (auto& p : panels_) {
            while (!p->connect()) {
                p->device().disconnect();  // a half-made connection goes before the next try
                if (Clock::now() > connectBy || !interface_.running()) return fail("the panels cannot connect");
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        // The emulator's heading bug on every panel: linked, profile built, maps loaded.
        Clock::time_point since;
        for (auto& p : panels_)
            if (!p->waitHeading(100, 20000, since)) return fail("the panels do not show the heading bug");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        output_->clear();
        return true;
    }

    bool fail(const char* what) {
        std::fprintf(stderr, "krbench: %s\n", what);
        if (output_) std::fprintf(stderr, "last emulator lines:\n%s", output_->recent().c_str());
        return false;
    }

    // 1. Switch message leaving a panel -> the emulator receiving AP_MASTER. Inputs
    // go one at a time, turn by turn over the panels, so that each waits in no queue.
    bool measureInputs() {
        // Which switch states send AP_MASTER: found out once on the first panel.
        auto fires = [&](int state) {
            panels_[0]->device().setSwitch(PanelProbe::kCmdASwitch, state);
            return output_->waitFor("event AP_MASTER", 1500);
        };
        const bool pressFires = fires(1), releaseFires = fires(0);
        if (!pressFires && !releaseFires) {
            fail("CMD A switch messages do not reach the emulator as AP_MASTER");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        output_->clear();

        std::vector<double> samples;
        samples.reserve(static_cast<std::size_t>(s_.inputs));
        std::vector<int> state(panels_.size(), 0);
        int lost = 0, lostInARow = 0, turn = 0;
        while (static_cast<int>(samples.size()) < s_.inputs && lostInARow < 20 && timeLeft()) {
            const std::size_t p = static_cast<std::size_t>(turn++) % panels_.size();
            vdev::VirtualDevice& panel = panels_[p]->device();
            const int next = state[p] ? 0 : 1;
            const bool measured = next ? pressFires : releaseFires;
            state[p] = next;
            if (!measured) {
                // The state that sends nothing; this panel's next turn comes long after.
                panel.setSwitch(PanelProbe::kCmdASwitch, next);
                continue;
            }
            const Clock::time_point sent = Clock::now();
            panel.setSwitch(PanelProbe::kCmdASwitch, next);
            EmulatorOutput::Line line;
            if (!output_->waitFor("event AP_MASTER", 1000, &line)) {
                ++lost;
                ++lostInARow;
                continue;
            }
            lostInARow = 0;
            if (!stampsHold(line, sent)) return false;
            samples.push_back(ms(line.stamp - sent));
        }
        const Figures f = figures(samples);
        std::printf("input latency, panel CMD A switch -> emulator AP_MASTER: median %.3f ms, p99 %.3f ms, "
                    "max %.3f ms (%zu inputs on %s over %zu panels, %d lost)\n",
                    f.median, f.p99, f.worst, samples.size(),
                    pressFires && releaseFires ? "press and release" : pressFires ? "press" : "release",
                    panels_.size(), lost);
        std::fflush(stdout);
        return !samples.empty() && lost == 0 && static_cast<int>(samples.size()) == s_.inputs;
    }

    // The emulator's stamp must exist and follow what caused the line: else the two
    // programs do not read the same clock and no figure would mean anything.
    bool stampsHold(const EmulatorOutput::Line& line, Clock::time_point cause) {
        if (line.stamped && line.stamp >= cause && line.stamp - cause < std::chrono::seconds(10)) return true;
        std::fprintf(stderr, "krbench: the emulator's line \"%s\" is %s\n", line.text.c_str(),
                     line.stamped ? "stamped with another clock than ours" : "not stamped (no --stamp?)");
        return false;
    }

    // Sets an emulator variable and returns when it was set by the emulator's clock.
    bool setVariable(const std::string& name, int value, Clock::time_point& at) {
        output_->clear();
        const std::string echo = "variable " + name + " = " + std::to_string(value);
        EmulatorOutput::Line line;
        const Clock::time_point asked = Clock::now();
        if (!emulator_.writeLine("set " + name + " = " + std::to_string(value)) ||
            !output_->waitFor(echo, 2000, &line))
            return false;
        if (!stampsHold(line, asked)) return false;
        at = line.stamp;
        return true;
    }

    // 2. Emulator variable change -> every panel's message. The emulator sends
    // variables once per frame (33 ms), and a change is made just after the last
    // one arrived, that is at the same point of a frame each time: waiting a random
    // part of a frame first spreads the changes evenly over it.
    template <class Wait>
    bool measureOutput(const char* what, const std::string& variable, int (*valueOf)(int), Wait wait) {
        std::mt19937 random(12345);
        std::uniform_int_distribution<int> pause(0, kEmulatorFrameUs - 1);
        std::vector<double> perPanel, allPanels;
        int lost = 0;
        for (int k = 1; k <= s_.changes && timeLeft() && lost < 10; ++k) {
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
            const int value = valueOf(k);
            Clock::time_point set;
            if (!setVariable(variable, value, set)) {
                ++lost;
                continue;
            }
            double slowest = 0;
            bool all = true;
            for (auto& p : panels_) {
                Clock::time_point since;
                if (!wait(*p, value, since)) {
                    all = false;
                    continue;
                }
                perPanel.push_back(ms(since - set));
                slowest = std::max(slowest, ms(since - set));
            }
            if (all)
                allPanels.push_back(slowest);
            else
                ++lost;
        }
        const Figures one = figures(perPanel), every = figures(allPanels);
        std::printf("output latency, %s, each panel: median %.3f ms, p99 %.3f ms, max %.3f ms (%zu messages; "
                    "includes the wait for the emulator's %d ms frame)\n",
                    what, one.median, one.p99, one.worst, perPanel.size(), kEmulatorFrameUs / 1000);
        std::printf("output latency, %s, last of %zu panels: median %.3f ms, p99 %.3f ms, max %.3f ms "
                    "(%zu changes, %d lost)\n",
                    what, panels_.size(), every.median, every.p99, every.worst, allPanels.size(), lost);
        std::fflush(stdout);
        return lost == 0 && static_cast<int>(allPanels.size()) == s_.changes;
    }

    bool measureHeading() {
        // Steps of 7 degrees: every change shows another number.
        return measureOutput(
            "heading bug -> heading window digits", "AUTOPILOT HEADING LOCK DIR", [](int k) { return (100 + 7 * k) % 360; },
            [](PanelProbe& p, int value, Clock::time_point& since) { return p.waitHeading(value, 2000, since); });
    }

    bool measureLamp() {
        // Off first: the input phase may have left it either way.
        Clock::time_point set, since;
        setVariable("AUTOPILOT MASTER", 0, set);
        for (auto& p : panels_) p->waitLamp(false, 2000, since);
        return measureOutput(
            "AUTOPILOT MASTER -> CMD A lamp", "AUTOPILOT MASTER", [](int k) { return k % 2; },
            [](PanelProbe& p, int value, Clock::time_point& since) { return p.waitLamp(value != 0, 2000, since); });
    }

    // 3. KRInterface idle with the panels connected and the simulator linked.
    bool measureIdle() {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        bench::ChildProcess::Usage before, after;
        const Clock::time_point start = Clock::now();
        if (!interface_.usage(before)) return fail("cannot read KRInterface's usage");
        const auto until = start + std::chrono::seconds(s_.idleSeconds);
        while (Clock::now() < until && !platform::stopRequested())
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const double wall = ms(Clock::now() - start);
        if (!interface_.usage(after)) return fail("cannot read KRInterface's usage");
        const auto user = after.userMs - before.userMs, system = after.systemMs - before.systemMs;
        std::printf("KRInterface idle CPU with %zu panels: %.1f%% of one core (user %llu ms + system %llu ms "
                    "over %.1f s)\n",
                    panels_.size(), 100.0 * static_cast<double>(user + system) / wall,
                    static_cast<unsigned long long>(user), static_cast<unsigned long long>(system), wall / 1000);
        std::printf("KRInterface resident memory with %zu panels: %llu kB (peak %llu kB)\n", panels_.size(),
                    static_cast<unsigned long long>(after.residentKb),
                    static_cast<unsigned long long>(after.peakResidentKb));
        std::fflush(stdout);
        return true;
    }

    void cleanUp() {
        if (interface_.running()) {
            const int code = interface_.stop(5000);
            if (code != 0) std::fprintf(stderr, "krbench: KRInterface ended with %d\n", code);
        }
        panels_.clear();
        if (emulator_.running()) emulator_.writeLine("quit");
        if (output_) output_->stop();
        emulator_.stop(3000);
        if (scratch_.empty()) return;
        std::error_code e;
        if (fs::exists("/dev/shm"))
            for (auto& entry : fs::directory_iterator("/dev/shm", e))
                if (entry.path().filename().string().rfind(shmPrefix_, 0) == 0) fs::remove(entry.path(), e);
        if (s_.keep || failed_)
            std::fprintf(stderr, "krbench: scratch folder kept: %s\n", scratch_.c_str());
        else
            fs::remove_all(scratch_, e);
    }

    Settings s_;
    Clock::time_point deadline_;
    std::string bin_, scratch_, shmPrefix_;
    std::uint16_t port_ = 0;
    bench::ChildProcess emulator_, interface_;
    std::unique_ptr<EmulatorOutput> output_;
    std::vector<std::unique_ptr<PanelProbe>> panels_;
    bool failed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    if (!parseArgs(argc, argv, settings)) return 1;
    // Ctrl-C ends the measuring early and still cleans up; a program that has gone
    // must not end this one through a write on its pipe.
    platform::installStopRequestHandler();
    platform::startSockets();
    int result = 0;
    {
        Bench bench(settings);
        result = bench.run();
    }
    platform::stopSockets();
    return result;
}
