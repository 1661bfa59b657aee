// krbench: what KRInterface's own part costs in time and while idle. It starts the
// simulator emulator (as fsx.exe, with stamped output), a real KRInterface in a
// scratch folder on a free port, and connects 16 virtual APL737 panels over
// loopback; then it measures
//   1. input: a panel's switch message leaving the panel -> the simulator's event
//      leaving KRInterface through SimConnect (CMD A -> AP_MASTER with the Default
//      profile; our SimConnect stamps every call with its moment), and, for
//      comparison, -> the emulator applying it (its loop looks every millisecond);
//   2. output: a value leaving the emulator (it stamps the data message it sends)
//      -> each panel receiving its digit or lamp message (heading bug -> heading
//      window; AUTOPILOT MASTER -> CMD A lamp);
//   3. while nothing changes: KRInterface's processor time, its resident and
//      private memory, and the requests it sends into the simulator's window
//      (FSUIPC, FSConnect, module channel), which the simulator serves on the
//      thread that draws its frames;
// and prints p50, p99 and max for the latencies, one line per figure.
//
// With --wine it runs the Windows build (the win64 bin folder, --win-bin) under
// wine64: KRInterface.exe and the emulator as fsx.exe; the panels stay native.
// Wine's steady clock is CLOCK_MONOTONIC_RAW, which the benchmark then reads for
// the emulator's stamps; a check of both clocks at the start makes sure they agree.
//
// Usage: krbench [--quick] [--inputs N] [--changes N] [--idle SECONDS]
//                [--panels N] [--bin FOLDER] [--interface PROGRAM] [--limit SECONDS]
//                [--wine] [--win-bin FOLDER] [--wine-loader PROGRAM] [--keep]
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Sockets.h"
#include "platform/Threading.h"
#include "tools/bench/ChildProcess.h"
#include "tools/bench/EmulatorOutput.h"
#include "tools/bench/PanelProbe.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
    int inputs = 10000;
    int changes = 500;
    int idleSeconds = 10;
    int panels = 16;
    int limitSeconds = 900;
    bool keep = false;
    bool wine = false;
    std::string bin, interface, winBin, wineLoader;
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
    auto text = [&](int& i, std::string& out) {
        if (i + 1 >= argc) return false;
        out = argv[++i];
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
        } else if (a == "--bin") {
            ok = text(i, s.bin);
        } else if (a == "--interface") {
            ok = text(i, s.interface);
        } else if (a == "--wine") {
            s.wine = true;
        } else if (a == "--win-bin") {
            ok = text(i, s.winBin);
        } else if (a == "--wine-loader") {
            ok = text(i, s.wineLoader);
        } else if (a == "--keep") {
            s.keep = true;
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr,
                         "usage: krbench [--quick] [--inputs N] [--changes N] [--idle SECONDS] [--panels 1..16]\n"
                         "               [--bin FOLDER] [--interface PROGRAM] [--limit SECONDS] [--keep]\n"
                         "               [--wine] [--win-bin FOLDER] [--wine-loader PROGRAM]\n"
                         "  --bin        where KRInterface, fsx.exe and simconnect.so are (this program's folder)\n"
                         "  --interface  another KRInterface program to measure (with the emulator of --bin)\n"
                         "  --wine       the Windows build under wine64 (needs an X display: xvfb-run -a krbench --wine)\n"
                         "  --win-bin    its folder (build/win64/bin beside this program's build)\n");
            return false;
        }
    }
    return true;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Figures {
    double p50 = 0, p99 = 0, worst = 0;
};

// 50th and 99th percentile (nearest rank) and the largest of the samples in ms.
Figures figures(std::vector<double> samples) {
    Figures f;
    if (samples.empty()) return f;
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    auto rank = [&](double q) {
        const auto r = static_cast<std::size_t>(std::ceil(q * static_cast<double>(n)));
        return samples[std::clamp<std::size_t>(r, 1, n) - 1];
    };
    f.p50 = rank(0.50);
    f.p99 = rank(0.99);
    f.worst = samples.back();
    return f;
}

std::string describe(const Figures& f) {
    char text[96];
    std::snprintf(text, sizeof text, "p50 %.3f ms, p99 %.3f ms, max %.3f ms", f.p50, f.p99, f.worst);
    return text;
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

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// Private (unshared) memory of a process in kB, from /proc; -1 when unknown.
long long privateKb(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    long long total = -1;
    while (std::getline(in, line)) {
        long long kb = 0;
        if (std::sscanf(line.c_str(), "Private_Clean: %lld kB", &kb) == 1 ||
            std::sscanf(line.c_str(), "Private_Dirty: %lld kB", &kb) == 1)
            total = (total < 0 ? 0 : total) + kb;
    }
    return total;
}

// Processor time (user + system, ms) of a process from /proc; -1 when unknown.
long long cpuMs(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = all.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(all.substr(close + 2));
    std::string f;
    unsigned long long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14) user = std::stoull(f);
        if (i == 15) system = std::stoull(f);
    }
    const long ticks = sysconf(_SC_CLK_TCK);
    return ticks > 0 ? static_cast<long long>((user + system) * 1000 / static_cast<unsigned long long>(ticks)) : -1;
}

// The wineserver that serves `prefix`, or -1.
int wineserverOf(const std::string& prefix) {
    std::error_code e;
    for (const auto& entry : fs::directory_iterator("/proc", e)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream comm(entry.path() / "comm");
        std::string command;
        std::getline(comm, command);
        if (command.rfind("wineserver", 0) != 0) continue;
        std::ifstream environ(entry.path() / "environ", std::ios::binary);
        std::string env((std::istreambuf_iterator<char>(environ)), std::istreambuf_iterator<char>());
        if (env.find(std::string("WINEPREFIX=") + prefix + '\0') != std::string::npos) return std::stoi(name);
    }
    return -1;
}

class Bench {
public:
    explicit Bench(Settings s) : s_(std::move(s)), deadline_(Clock::now() + std::chrono::seconds(s_.limitSeconds)) {}
    ~Bench() { cleanUp(); }

    int run() {
        std::printf("krbench: %s, %d panels; load average at start %s\n",
                    s_.wine ? "the Windows build under wine64" : "the native build", s_.panels,
                    loadAverage().c_str());
        std::fflush(stdout);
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
        std::printf("panels still connected at the end: %d of %d; load average at the end %s\n", connected, s_.panels,
                    loadAverage().c_str());
        if (connected != s_.panels) ok = false;
        failed_ = !ok;
        return ok ? 0 : 2;
    }

private:
    bool timeLeft() const { return Clock::now() < deadline_ && !platform::stopRequested(); }

    std::vector<std::pair<std::string, std::string>> environment(const std::string& run) const {
        std::vector<std::pair<std::string, std::string>> env = {
            {"KR_RUNTIME_DIR", run},
            {"KR_HKLM_FILE", scratch_ + "/hklm.ini"},
            {"KR_SHM_PREFIX", shmPrefix_},
            {"KR_WINDOWS_DIR", ""},
        };
        if (s_.wine) {
            env.emplace_back("WINEPREFIX", winePrefix_);
            env.emplace_back("WINEDEBUG", "-all");
            env.emplace_back("WINEDLLOVERRIDES", "mscoree,mshtml=");
        }
        return env;
    }

    // The Wine prefix to use: $WINEPREFIX, else a scratch one made now.
    bool prepareWine() {
        if (!std::getenv("DISPLAY")) {
            std::fprintf(stderr, "krbench: --wine needs an X display (run it as: xvfb-run -a krbench --wine)\n");
            return false;
        }
        if (s_.wineLoader.empty()) {
            const char* wine = std::getenv("WINE");
            s_.wineLoader = wine && *wine ? wine : "/usr/lib/wine/wine64";
        }
        if (s_.winBin.empty()) s_.winBin = (fs::path(bin_) / "../../win64/bin").lexically_normal().string();
        for (const char* program : {"KRInterface.exe", "simemulator.exe", "SimConnect.dll"})
            if (!fs::exists(fs::path(s_.winBin) / program)) {
                std::fprintf(stderr, "krbench: %s not found in %s (build the win64 preset, or give --win-bin)\n",
                             program, s_.winBin.c_str());
                return false;
            }
        if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix) {
            winePrefix_ = prefix;
            return true;
        }
        winePrefix_ = scratch_ + "/prefix";
        ownPrefix_ = true;
        bench::ChildProcess boot;
        bench::ChildProcess::Options o;
        o.path = s_.wineLoader;
        o.args = {"wineboot", "-i"};
        o.environment = environment(scratch_ + "/run");
        o.pipeInput = false;
        o.outputFile = scratch_ + "/wineboot.out";
        if (!boot.start(o)) return false;
        while (boot.running() && timeLeft()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return fs::exists(winePrefix_ + "/system.reg");
    }

    bool setUp() {
        bin_ = s_.bin.empty() ? fs::path(platform::executablePath()).parent_path().string()
                              : fs::absolute(s_.bin).string();
        // The programs start in the scratch folder: every path is made whole first.
        if (!s_.interface.empty()) s_.interface = fs::absolute(s_.interface).string();
        if (!s_.winBin.empty()) s_.winBin = fs::absolute(s_.winBin).string();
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
        if (s_.wine) {
            if (!prepareWine()) return false;
        } else {
            const std::string kri = s_.interface.empty() ? (fs::path(bin_) / "KRInterface").string() : s_.interface;
            for (const std::string& program : {kri, (fs::path(bin_) / "fsx.exe").string()})
                if (!fs::exists(program)) {
                    std::fprintf(stderr, "krbench: %s not found (build it, or give --bin)\n", program.c_str());
                    return false;
                }
        }
        port_ = freePort();
        if (port_ == 0) {
            std::fprintf(stderr, "krbench: no free TCP port\n");
            return false;
        }
        std::ofstream(work + "/KRInterface.ini", std::ios::binary)
            << "[SETUP]\r\nPORT=" << port_ << "\r\nLOG=NO\r\nCHECKFW=NO\r\n";

        bench::ChildProcess::Options emulator;
        emulator.folder = work;
        emulator.environment = environment(run);
        bench::ChildProcess::Options kri;
        kri.folder = work;
        kri.environment = environment(run);
        kri.pipeInput = false;
        kri.outputFile = scratch_ + "/KRInterface.out";
        if (s_.wine) {
            // The emulator must run under the name fsx.exe to be taken for FSX.
            fs::copy_file(fs::path(s_.winBin) / "simemulator.exe", work + "/fsx.exe");
            emulator.path = s_.wineLoader;
            emulator.args = {work + "/fsx.exe", "--stamp"};
            kri.path = s_.wineLoader;
            kri.args = {s_.interface.empty() ? (fs::path(s_.winBin) / "KRInterface.exe").string() : s_.interface};
        } else {
            emulator.path = (fs::path(bin_) / "fsx.exe").string();
            emulator.args = {"--stamp"};
            kri.path = s_.interface.empty() ? (fs::path(bin_) / "KRInterface").string() : s_.interface;
        }
        if (!emulator_.start(emulator)) return false;
        output_ = std::make_unique<EmulatorOutput>(emulator_, s_.wine ? EmulatorOutput::StampClock::MonotonicRaw
                                                                      : EmulatorOutput::StampClock::Steady);
        if (!output_->waitFor(" ready: ", s_.wine ? 120000 : 10000)) return fail("the emulator did not start");
        if (!clocksAgree()) return false;

        if (!interface_.start(kri)) return fail("KRInterface did not start");
        if (!output_->waitFor("simconnect client open", s_.wine ? 120000 : 20000))
            return fail("KRInterface did not link to the emulator");

        for (int i = 0; i < s_.panels; ++i) panels_.push_back(std::make_unique<PanelProbe>(port_, i + 1));
        const auto connectBy = Clock::now() + std::chrono::seconds(s_.wine ? 60 : 10);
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
            if (!p->waitHeading(100, 60000, since)) return fail("the panels do not show the heading bug");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        output_->clear();
        return true;
    }

    // The emulator's stamps and this program's clock are one clock: a stamp lies
    // between the moments before asking and after the answer.
    bool clocksAgree() {
        for (int i = 0; i < 5; ++i) {
            output_->clear();
            const Clock::time_point asked = Clock::now();
            EmulatorOutput::Line line;
            if (!emulator_.writeLine("clock") || !output_->waitFor("clock", 5000, &line))
                return fail("the emulator does not answer \"clock\"");
            const Clock::time_point answered = Clock::now();
            if (!line.stamped || line.stamp < asked || line.stamp > answered) {
                std::fprintf(stderr, "krbench: the emulator's clock is not this program's (stamp %.3f ms after asking, "
                                     "answer %.3f ms after asking)\n",
                             ms(line.stamp - asked), ms(answered - asked));
                return false;
            }
        }
        output_->clear();
        return true;
    }

    bool fail(const char* what) {
        std::fprintf(stderr, "krbench: %s\n", what);
        if (output_) std::fprintf(stderr, "last emulator lines:\n%s", output_->recent().c_str());
        return false;
    }

    // The emulator's stamp must exist and follow what caused the line.
    bool stampsHold(const EmulatorOutput::Line& line, Clock::time_point cause) {
        if (line.stamped && line.stamp >= cause && line.stamp - cause < std::chrono::seconds(10)) return true;
        std::fprintf(stderr, "krbench: the emulator's line \"%s\" is %s (%.3f ms after its cause)\n",
                     line.text.c_str(), line.stamped ? "stamped out of order" : "not stamped (no --stamp?)",
                     ms(line.stamp - cause));
        return false;
    }

    // 1. Switch message leaving a panel -> the event leaving KRInterface, and -> the
    // emulator applying it. Inputs go one at a time, turn by turn over the panels,
    // so that each waits in no queue.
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

        std::vector<double> leaving, applied;
        leaving.reserve(static_cast<std::size_t>(s_.inputs));
        applied.reserve(static_cast<std::size_t>(s_.inputs));
        std::vector<int> state(panels_.size(), 0);
        int lost = 0, lostInARow = 0, turn = 0;
        while (static_cast<int>(leaving.size()) < s_.inputs && lostInARow < 20 && timeLeft()) {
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
            EmulatorOutput::Line call, event;
            // The call's event name is the one it was mapped under (a second mapping
            // of a control number is "#<number>"); the emulator's line names the event.
            if (!output_->waitFor("simconnect call TransmitClientEvent ", 1000, &call) ||
                !output_->waitFor("event AP_MASTER", 1000, &event)) {
                ++lost;
                ++lostInARow;
                continue;
            }
            lostInARow = 0;
            if (!stampsHold(call, sent) || !stampsHold(event, call.stamp)) return false;
            leaving.push_back(ms(call.stamp - sent));
            applied.push_back(ms(event.stamp - sent));
        }
        const char* states = pressFires && releaseFires ? "press and release" : pressFires ? "press" : "release";
        std::printf("input, panel CMD A switch message -> AP_MASTER leaving KRInterface (SimConnect call): %s "
                    "(%zu inputs on %s over %zu panels, %d lost)\n",
                    describe(figures(leaving)).c_str(), leaving.size(), states, panels_.size(), lost);
        std::printf("input, panel CMD A switch message -> the emulator applying AP_MASTER: %s "
                    "(includes the emulator's 1 ms loop)\n",
                    describe(figures(applied)).c_str());
        std::fflush(stdout);
        return !leaving.empty() && lost == 0 && static_cast<int>(leaving.size()) == s_.inputs;
    }

    // Sets an emulator variable; `left` is when the emulator sent the value to
    // KRInterface (the data message of its next frame).
    bool setVariable(const std::string& name, int value, Clock::time_point& left) {
        output_->clear();
        const std::string echo = "variable " + name + " = " + std::to_string(value);
        EmulatorOutput::Line set, sent;
        const Clock::time_point asked = Clock::now();
        if (!emulator_.writeLine("set " + name + " = " + std::to_string(value)) ||
            !output_->waitFor(echo, 2000, &set) || !output_->waitFor("simconnect data sent: request 6", 2000, &sent))
            return false;
        if (!stampsHold(set, asked) || !stampsHold(sent, set.stamp)) return false;
        left = sent.stamp;
        return true;
    }

    // 2. A value leaving the emulator -> every panel's message.
    template <class Wait>
    bool measureOutput(const char* what, const std::string& variable, int (*valueOf)(int), Wait wait) {
        std::mt19937 random(12345);
        std::uniform_int_distribution<int> pause(0, 33000 - 1);
        std::vector<double> perPanel, allPanels;
        int lost = 0;
        for (int k = 1; k <= s_.changes && timeLeft() && lost < 10; ++k) {
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
            const int value = valueOf(k);
            Clock::time_point left;
            if (!setVariable(variable, value, left)) {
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
                perPanel.push_back(ms(since - left));
                slowest = std::max(slowest, ms(since - left));
            }
            if (all)
                allPanels.push_back(slowest);
            else
                ++lost;
        }
        std::printf("output, %s, value leaving the emulator -> each panel: %s (%zu messages)\n", what,
                    describe(figures(perPanel)).c_str(), perPanel.size());
        std::printf("output, %s, value leaving the emulator -> the last of %zu panels: %s (%zu changes, %d lost)\n",
                    what, panels_.size(), describe(figures(allPanels)).c_str(), allPanels.size(), lost);
        std::fflush(stdout);
        return lost == 0 && static_cast<int>(allPanels.size()) == s_.changes;
    }

    bool measureHeading() {
        // Steps of 7 degrees: every change shows another number.
        return measureOutput(
            "heading bug -> heading window digits", "AUTOPILOT HEADING LOCK DIR",
            [](int k) { return (100 + 7 * k) % 360; },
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

    // The emulator's counts of the requests it served: FSUIPC, FSConnect, module.
    bool requestCounts(unsigned long long (&counts)[3]) {
        output_->clear();
        EmulatorOutput::Line line;
        if (!emulator_.writeLine("counts") || !output_->waitFor("requests fsuipc ", 5000, &line)) return false;
        return std::sscanf(line.text.c_str(), "requests fsuipc %llu fsconnect %llu module %llu", &counts[0],
                           &counts[1], &counts[2]) == 3;
    }

    // 3. KRInterface while nothing changes, with the panels connected and the simulator linked.
    bool measureIdle() {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        bench::ChildProcess::Usage before, after;
        unsigned long long requestsBefore[3] = {}, requestsAfter[3] = {};
        const int server = s_.wine ? wineserverOf(winePrefix_) : -1;
        if (!requestCounts(requestsBefore)) return fail("the emulator does not tell its request counts");
        const long long serverBefore = server > 0 ? cpuMs(server) : -1;
        const Clock::time_point start = Clock::now();
        if (!interface_.usage(before)) return fail("cannot read KRInterface's usage");
        const auto until = start + std::chrono::seconds(s_.idleSeconds);
        while (Clock::now() < until && !platform::stopRequested())
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!interface_.usage(after)) return fail("cannot read KRInterface's usage");
        const double wall = ms(Clock::now() - start);
        const long long serverAfter = server > 0 ? cpuMs(server) : -1;
        if (!requestCounts(requestsAfter)) return fail("the emulator does not tell its request counts");
        const auto user = after.userMs - before.userMs, system = after.systemMs - before.systemMs;
        std::printf("idle, KRInterface CPU with %zu panels: %.2f%% of one core (user %llu ms + system %llu ms over "
                    "%.1f s)\n",
                    panels_.size(), 100.0 * static_cast<double>(user + system) / wall,
                    static_cast<unsigned long long>(user), static_cast<unsigned long long>(system), wall / 1000);
        if (serverBefore >= 0 && serverAfter >= 0)
            std::printf("idle, wineserver CPU meanwhile (serves KRInterface.exe and the emulator): %.2f%% of one core\n",
                        100.0 * static_cast<double>(serverAfter - serverBefore) / wall);
        std::printf("idle, KRInterface resident memory with %zu panels: %llu kB (peak %llu kB), of it private %lld kB\n",
                    panels_.size(), static_cast<unsigned long long>(after.residentKb),
                    static_cast<unsigned long long>(after.peakResidentKb), privateKb(interface_.id()));
        const double seconds = wall / 1000;
        // The two "counts" requests themselves are the emulator's own; they count nothing.
        std::printf("idle, requests into the simulator's window: FSUIPC %.1f/s, FSConnect %.1f/s, module channel "
                    "%.1f/s\n",
                    static_cast<double>(requestsAfter[0] - requestsBefore[0]) / seconds,
                    static_cast<double>(requestsAfter[1] - requestsBefore[1]) / seconds,
                    static_cast<double>(requestsAfter[2] - requestsBefore[2]) / seconds);
        std::fflush(stdout);
        return true;
    }

    void cleanUp() {
        if (interface_.running()) {
            const int code = interface_.stop(5000);
            if (code != 0 && !s_.wine) std::fprintf(stderr, "krbench: KRInterface ended with %d\n", code);
        }
        panels_.clear();
        if (emulator_.running()) emulator_.writeLine("quit");
        if (output_) output_->stop();
        emulator_.stop(s_.wine ? 10000 : 3000);
        if (ownPrefix_) {
            bench::ChildProcess stopper;
            bench::ChildProcess::Options o;
            o.path = "wineserver";
            o.args = {"-k"};
            o.environment = {{"WINEPREFIX", winePrefix_}};
            o.pipeInput = false;
            o.outputFile = scratch_ + "/wineserver.out";
            if (stopper.start(o)) stopper.stop(10000);
        }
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
    std::string bin_, scratch_, shmPrefix_, winePrefix_;
    bool ownPrefix_ = false;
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
