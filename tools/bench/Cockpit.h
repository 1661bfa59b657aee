#pragma once
// The cockpit the measuring tools drive: the simulator emulator as fsx.exe with
// stamped output, a real KRInterface in a scratch folder on a free port, linked to
// it, and virtual APL737 panels connected over loopback that show the emulator's
// heading bug. Natively, or (wine) the Windows build under wine64 with the panels
// native. Everything it started goes when it goes; the scratch folder stays when
// asked to or when something failed.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/bench/ChildProcess.h"
#include "tools/bench/EmulatorOutput.h"
#include "tools/bench/PanelProbe.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

class Cockpit {
public:
    struct Options {
        int panels = 16;
        int limitSeconds = 900;  // the whole run's bound
        bool keep = false;
        bool wine = false;
        bool log = false;        // KRInterface writes its log (in the scratch folder's work/logs)
        std::string bin;         // KRInterface, fsx.exe and simconnect.so; empty: the tool's folder
        std::string interface;   // another KRInterface program to run
        std::string winBin;      // the win64 bin folder
        std::string wineLoader;
    };

    // What one CMD A switch message cost: from leaving the panel to the event
    // leaving KRInterface (its SimConnect call) and to the emulator applying it.
    struct Input {
        double leavingMs = 0, appliedMs = 0;
    };

    // Takes the option at argv[i] (and its value) when it is one of the cockpit's:
    // --bin, --interface, --limit, --keep, --wine, --win-bin, --wine-loader. 1 taken,
    // 0 not a cockpit option, -1 its value is missing or wrong.
    static int parseOption(int argc, char** argv, int& i, Options& options);
    // What those options mean, for a tool's usage text.
    static const char* optionsHelp(const char* tool);

    explicit Cockpit(Options options);
    ~Cockpit();
    Cockpit(const Cockpit&) = delete;
    Cockpit& operator=(const Cockpit&) = delete;

    // Starts it all; false with the reason on standard error.
    bool start(const char* tool);
    bool timeLeft() const;
    // Says what went wrong with the emulator's last lines; false.
    bool fail(const char* what);
    // The scratch folder is kept and the tool reports a failure.
    void markFailed() { failed_ = true; }

    // Which CMD A switch states send AP_MASTER with the loaded profile (found on
    // the first panel); false when neither does.
    bool findFiringStates(bool& press, bool& release);
    // Sets panel `panel`'s CMD A switch to `state` and times the event it sends.
    // 1 measured, 0 lost (nothing within `timeoutMs`), -1 the stamps are wrong.
    int timedInput(std::size_t panel, int state, std::uint32_t timeoutMs, Input& out);
    // When a value set in the emulator left it (the data message of its next
    // frame) and when it arrived in KRInterface (our SimConnect raised
    // KRInterface's event for it, or KRInterface took it, whichever came first).
    struct ValueTimes {
        Clock::time_point left, arrived;
    };
    // Sets an emulator variable and tells when its value left and arrived.
    bool setVariable(const std::string& name, int value, ValueTimes& times);
    // The emulator's stamp must exist and follow what caused the line.
    bool stampsHold(const EmulatorOutput::Line& line, Clock::time_point cause);

    bool wine() const { return options_.wine; }
    std::uint16_t port() const { return port_; }
    const std::string& winePrefix() const { return winePrefix_; }
    ChildProcess& emulator() { return emulator_; }
    ChildProcess& interface() { return interface_; }
    EmulatorOutput& output() { return *output_; }
    std::vector<std::unique_ptr<PanelProbe>>& panels() { return panels_; }

private:
    std::vector<std::pair<std::string, std::string>> environment(const std::string& run) const;
    bool prepareWine(const char* tool);
    // Runs a Wine program in the prefix until it ends, its output in the scratch
    // folder's `outputName`; false, saying why, when it cannot start, outlasts the
    // run's bound or fails.
    bool runWineStep(const std::string& program, const std::vector<std::string>& args, const char* outputName);
    // The wineserver that goes with the loader.
    std::string wineserverPath() const;
    bool clocksAgree();
    void cleanUp();

    Options options_;
    std::string tool_ = "cockpit";  // names the tool in its messages
    Clock::time_point deadline_;
    std::string bin_, scratch_, shmPrefix_, winePrefix_;
    bool ownPrefix_ = false;
    std::uint16_t port_ = 0;
    ChildProcess emulator_, interface_;
    std::unique_ptr<EmulatorOutput> output_;
    std::vector<std::unique_ptr<PanelProbe>> panels_;
    bool failed_ = false;
};

}  // namespace bench
