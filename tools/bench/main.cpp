// krbench: what KRInterface's own part costs in time and while idle. It starts the
// simulator emulator (as fsx.exe, with stamped output), a real KRInterface in a
// scratch folder on a free port, and connects 16 virtual APL737 panels over
// loopback; then it measures
//   1. input: a panel's switch message leaving the panel -> the simulator's event
//      leaving KRInterface through SimConnect (CMD A -> AP_MASTER with the Default
//      profile; our SimConnect stamps every call with its moment), and, for
//      comparison, -> the emulator applying it (its loop looks every millisecond);
//   2. output: a value arriving in KRInterface (our SimConnect stamps when it told
//      KRInterface of the data message) -> each panel receiving its digit or lamp
//      message (heading bug -> heading window; AUTOPILOT MASTER -> CMD A lamp),
//      and, for comparison, from the value leaving the emulator;
//   3. while nothing changes: KRInterface's processor time and wake-ups (its
//      threads' voluntary context switches; under Wine, the wineserver's too),
//      its resident and private memory, and the requests it sends into the simulator's window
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
#include "tools/bench/Cockpit.h"
#include "tools/bench/EmulatorOutput.h"
#include "tools/bench/LatencyFigures.h"
#include "tools/bench/PanelProbe.h"
#include "tools/bench/ProcFigures.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
    int inputs = 10000;
    int changes = 500;
    int idleSeconds = 10;
    bench::Cockpit::Options cockpit;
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
        if (const int taken = bench::Cockpit::parseOption(argc, argv, i, s.cockpit); taken != 0) {
            ok = taken > 0;
        } else if (a == "--quick") {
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
            ok = number(i, s.cockpit.panels, 1, 16);
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr,
                         "usage: krbench [--quick] [--inputs N] [--changes N] [--idle SECONDS] [--panels 1..16]\n"
                         "               [--bin FOLDER] [--interface PROGRAM] [--limit SECONDS] [--keep]\n"
                         "               [--wine] [--win-bin FOLDER] [--wine-loader PROGRAM]\n%s",
                         bench::Cockpit::optionsHelp("krbench"));
            return false;
        }
    }
    return true;
}

using bench::describe;
using bench::figures;

class Bench {
public:
    explicit Bench(Settings s) : s_(std::move(s)), cockpit_(s_.cockpit) {}

    int run() {
        std::printf("krbench: %s, %d panels; load average at start %s\n",
                    s_.cockpit.wine ? "the Windows build under wine64" : "the native build", s_.cockpit.panels,
                    bench::loadAverage().c_str());
        std::fflush(stdout);
        if (!cockpit_.start("krbench")) {
            cockpit_.markFailed();
            return 1;
        }
        bool ok = measureInputs();
        ok = measureHeading() && ok;
        ok = measureLamp() && ok;
        ok = measureIdle() && ok;
        int connected = 0;
        for (auto& p : cockpit_.panels()) connected += p->connected() ? 1 : 0;
        std::printf("panels still connected at the end: %d of %d; load average at the end %s\n", connected,
                    s_.cockpit.panels, bench::loadAverage().c_str());
        if (connected != s_.cockpit.panels) ok = false;
        if (!ok) cockpit_.markFailed();
        return ok ? 0 : 2;
    }

private:
    // 1. Switch message leaving a panel -> the event leaving KRInterface, and -> the
    // emulator applying it. Inputs go one at a time, turn by turn over the panels,
    // so that each waits in no queue.
    bool measureInputs() {
        bool pressFires = false, releaseFires = false;
        if (!cockpit_.findFiringStates(pressFires, releaseFires))
            return cockpit_.fail("CMD A switch messages do not reach the emulator as AP_MASTER");
        auto& panels = cockpit_.panels();
        std::vector<double> leaving, applied;
        leaving.reserve(static_cast<std::size_t>(s_.inputs));
        applied.reserve(static_cast<std::size_t>(s_.inputs));
        std::vector<int> state(panels.size(), 0);
        int lost = 0, lostInARow = 0, turn = 0;
        while (static_cast<int>(leaving.size()) < s_.inputs && lostInARow < 20 && cockpit_.timeLeft()) {
            const std::size_t p = static_cast<std::size_t>(turn++) % panels.size();
            const int next = state[p] ? 0 : 1;
            const bool measured = next ? pressFires : releaseFires;
            state[p] = next;
            if (!measured) {
                // The state that sends nothing; this panel's next turn comes long after.
                panels[p]->device().setSwitch(PanelProbe::kCmdASwitch, next);
                continue;
            }
            bench::Cockpit::Input input;
            const int result = cockpit_.timedInput(p, next, 1000, input);
            if (result < 0) return false;
            if (result == 0) {
                ++lost;
                ++lostInARow;
                continue;
            }
            lostInARow = 0;
            leaving.push_back(input.leavingMs);
            applied.push_back(input.appliedMs);
        }
        const char* states = pressFires && releaseFires ? "press and release" : pressFires ? "press" : "release";
        std::printf("input, panel CMD A switch message -> AP_MASTER leaving KRInterface (SimConnect call): %s "
                    "(%zu inputs on %s over %zu panels, %d lost)\n",
                    describe(figures(leaving)).c_str(), leaving.size(), states, panels.size(), lost);
        std::printf("input, panel CMD A switch message -> the emulator applying AP_MASTER: %s "
                    "(includes the emulator's 1 ms loop)\n",
                    describe(figures(applied)).c_str());
        std::fflush(stdout);
        return !leaving.empty() && lost == 0 && static_cast<int>(leaving.size()) == s_.inputs;
    }

    // 2. A value arriving in KRInterface -> every panel's message; and, beside it,
    // from the value leaving the emulator (adds our SimConnect's hop).
    template <class Wait>
    bool measureOutput(const char* what, const std::string& variable, int (*valueOf)(int), Wait wait) {
        std::mt19937 random(12345);
        std::uniform_int_distribution<int> pause(0, 33000 - 1);
        std::vector<double> perPanel, allPanels, fromLeaving;
        auto& panels = cockpit_.panels();
        int lost = 0;
        for (int k = 1; k <= s_.changes && cockpit_.timeLeft() && lost < 10; ++k) {
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
            const int value = valueOf(k);
            bench::Cockpit::ValueTimes times;
            if (!cockpit_.setVariable(variable, value, times)) {
                ++lost;
                continue;
            }
            double slowest = 0;
            bool all = true;
            for (auto& p : panels) {
                Clock::time_point since;
                if (!wait(*p, value, since)) {
                    all = false;
                    continue;
                }
                perPanel.push_back(bench::ms(since - times.arrived));
                fromLeaving.push_back(bench::ms(since - times.left));
                slowest = std::max(slowest, bench::ms(since - times.arrived));
            }
            if (all)
                allPanels.push_back(slowest);
            else
                ++lost;
        }
        std::printf("output, %s, value arriving in KRInterface -> each panel: %s (%zu messages)\n", what,
                    describe(figures(perPanel)).c_str(), perPanel.size());
        std::printf("output, %s, value arriving in KRInterface -> the last of %zu panels: %s (%zu changes, %d lost)\n",
                    what, panels.size(), describe(figures(allPanels)).c_str(), allPanels.size(), lost);
        std::printf("output, %s, value leaving the emulator -> each panel: %s (adds our SimConnect's hop)\n", what,
                    describe(figures(fromLeaving)).c_str());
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
        bench::Cockpit::ValueTimes set;
        Clock::time_point since;
        cockpit_.setVariable("AUTOPILOT MASTER", 0, set);
        for (auto& p : cockpit_.panels()) p->waitLamp(false, 2000, since);
        return measureOutput(
            "AUTOPILOT MASTER -> CMD A lamp", "AUTOPILOT MASTER", [](int k) { return k % 2; },
            [](PanelProbe& p, int value, Clock::time_point& since) { return p.waitLamp(value != 0, 2000, since); });
    }

    // The emulator's counts of the requests it served: FSUIPC, FSConnect, module.
    bool requestCounts(unsigned long long (&counts)[3]) {
        cockpit_.output().clear();
        EmulatorOutput::Line line;
        if (!cockpit_.emulator().writeLine("counts") || !cockpit_.output().waitFor("requests fsuipc ", 5000, &line))
            return false;
        return std::sscanf(line.text.c_str(), "requests fsuipc %llu fsconnect %llu module %llu", &counts[0],
                           &counts[1], &counts[2]) == 3;
    }

    // 3. KRInterface while nothing changes, with the panels connected and the simulator linked.
    bool measureIdle() {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        bench::ChildProcess& interface = cockpit_.interface();
        bench::ChildProcess::Usage before, after;
        unsigned long long requestsBefore[3] = {}, requestsAfter[3] = {};
        const int server = cockpit_.wine() ? bench::wineserverOf(cockpit_.winePrefix()) : -1;
        if (!requestCounts(requestsBefore)) return cockpit_.fail("the emulator does not tell its request counts");
        const long long serverBefore = server > 0 ? bench::cpuMs(server) : -1;
        const long long serverWakesBefore = server > 0 ? bench::wakeUps(server) : -1;
        const long long wakesBefore = bench::wakeUps(interface.id());
        const Clock::time_point start = Clock::now();
        if (!interface.usage(before)) return cockpit_.fail("cannot read KRInterface's usage");
        const auto until = start + std::chrono::seconds(s_.idleSeconds);
        while (Clock::now() < until && !platform::stopRequested())
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!interface.usage(after)) return cockpit_.fail("cannot read KRInterface's usage");
        const double wall = bench::ms(Clock::now() - start);
        const long long wakesAfter = bench::wakeUps(interface.id());
        const long long serverAfter = server > 0 ? bench::cpuMs(server) : -1;
        const long long serverWakesAfter = server > 0 ? bench::wakeUps(server) : -1;
        if (!requestCounts(requestsAfter)) return cockpit_.fail("the emulator does not tell its request counts");
        const auto user = after.userMs - before.userMs, system = after.systemMs - before.systemMs;
        const std::size_t panels = cockpit_.panels().size();
        std::printf("idle, KRInterface CPU with %zu panels: %.2f%% of one core (user %llu ms + system %llu ms over "
                    "%.1f s)\n",
                    panels, 100.0 * static_cast<double>(user + system) / wall, static_cast<unsigned long long>(user),
                    static_cast<unsigned long long>(system), wall / 1000);
        if (serverBefore >= 0 && serverAfter >= 0)
            std::printf("idle, wineserver CPU meanwhile (serves KRInterface.exe and the emulator): %.2f%% of one core\n",
                        100.0 * static_cast<double>(serverAfter - serverBefore) / wall);
        const double seconds = wall / 1000;
        if (wakesBefore >= 0 && wakesAfter >= 0)
            std::printf("idle, KRInterface wake-ups: %.1f/s (its threads' voluntary context switches, /proc)\n",
                        static_cast<double>(wakesAfter - wakesBefore) / seconds);
        if (serverWakesBefore >= 0 && serverWakesAfter >= 0)
            std::printf("idle, wineserver wake-ups meanwhile: %.1f/s\n",
                        static_cast<double>(serverWakesAfter - serverWakesBefore) / seconds);
        std::printf("idle, KRInterface resident memory with %zu panels: %llu kB (peak %llu kB), of it private %lld kB\n",
                    panels, static_cast<unsigned long long>(after.residentKb),
                    static_cast<unsigned long long>(after.peakResidentKb), bench::privateKb(interface.id()));
        // The two "counts" requests themselves are the emulator's own; they count nothing.
        std::printf("idle, requests into the simulator's window: FSUIPC %.1f/s, FSConnect %.1f/s, module channel "
                    "%.1f/s\n",
                    static_cast<double>(requestsAfter[0] - requestsBefore[0]) / seconds,
                    static_cast<double>(requestsAfter[1] - requestsBefore[1]) / seconds,
                    static_cast<double>(requestsAfter[2] - requestsBefore[2]) / seconds);
        std::fflush(stdout);
        return true;
    }

    Settings s_;
    bench::Cockpit cockpit_;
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
