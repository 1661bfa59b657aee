/*
 * Runs an emulator and KRInterface in a scratch folder of their own, connects panel probes to a
 * TCP port chosen for the run, and times how switch inputs and variable changes pass through.
 * start goes step by step, each resting on the ones before: folder, settings file with the port,
 * emulator, clock check, KRInterface, panels. The measuring methods compare stamped emulator lines
 * with this program's clock and use output_ and panels_ unchecked, so start must have succeeded
 * first. cleanUp, which the destructor calls, also copes with a start that broke off halfway.
 */
#include "tools/bench/Cockpit.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Sockets.h"
#include "platform/Threading.h"

namespace fs = std::filesystem;

namespace bench {

namespace {

// A TCP port that nothing listens on now (the system's choice for port 0).
std::uint16_t freePort() {
    platform::SocketHandle s = platform::openTcpSocket();
    // 0 is the failure value; start tests for it.
    if (s == platform::kInvalidSocket) return 0;
    platform::Ipv4Endpoint local{};
    std::uint16_t port = 0;
    // Binding to port 0 lets the system choose, and localEndpoint reads the choice back.
    if (platform::bindSocket(s, platform::loopbackAddress(0)) == 0 && platform::localEndpoint(s, local) == 0)
        port = local.port;
    // Closed before the number is handed on, so that KRInterface can bind the port itself.
    platform::closeSocket(s);
    return port;
}

std::string makeScratch(const std::string& tool) {
    const fs::path base = fs::temp_directory_path();
    // The stamp together with the process id keeps the folders of different runs apart. The number
    // wraps at a million: a stamp of 5999999 tries 999999 first, then 0.
    const auto stamp = static_cast<unsigned long long>(Clock::now().time_since_epoch().count());
    for (int i = 0; i < 100; ++i) {
        const fs::path p = base / (tool + "-" + std::to_string(platform::currentProcessId()) + "-" +
                                   std::to_string((stamp + static_cast<unsigned long long>(i)) % 1000000));
        std::error_code e;
        // True only when this call made the folder; one that exists already, or an error, leads to
        // the next number, and after 100 tries the result is empty.
        if (fs::create_directory(p, e)) return p.string();
    }
    return {};
}

}  // namespace

// Gives 1 when the argument was taken, 0 when it is not one of these options, and -1 when its
// value is missing or out of range. For an option with a value, i is moved onto that value, so a
// loop that then adds one lands on the next argument.
int Cockpit::parseOption(int argc, char** argv, int& i, Options& options) {
    const std::string a = argv[i];
    auto text = [&](std::string& out) {
        if (i + 1 >= argc) return -1;
        out = argv[++i];
        return 1;
    };
    if (a == "--bin") return text(options.bin);
    if (a == "--interface") return text(options.interface);
    if (a == "--win-bin") return text(options.winBin);
    if (a == "--wine-loader") return text(options.wineLoader);
    if (a == "--keep") return options.keep = true, 1;
    if (a == "--wine") return options.wine = true, 1;
    if (a == "--limit") {
        if (i + 1 >= argc) return -1;
        char* end = nullptr;
        const long v = std::strtol(argv[++i], &end, 10);
        // "60s" is refused because end stops at the s, and an empty text because its 0 lies below
        // 10. A number too large for long comes back as the largest long and fails the upper
        // bound.
        if (!end || *end || v < 10 || v > 86400) return -1;
        options.limitSeconds = static_cast<int>(v);
        return 1;
    }
    return 0;
}

const char* Cockpit::optionsHelp(const char* tool) {
    // Static, so that the returned pointer outlives the call; the next call rebuilds the text and
    // makes earlier pointers stale.
    static std::string help;
    help = std::string("  --bin        where KRInterface, fsx.exe and simconnect.so are (this program's folder)\n"
                       "  --interface  another KRInterface program to run (with the emulator of --bin)\n"
                       "  --limit      the whole run's bound in seconds\n"
                       "  --keep       keep the scratch folder\n"
                       "  --wine       the Windows build under wine64 (needs an X display: xvfb-run -a ") +
           tool + " --wine)\n"
                  "  --win-bin    its folder (build/win64/bin beside this program's build)\n";
    return help.c_str();
}

Cockpit::Cockpit(Options options)
    : options_(std::move(options)), deadline_(Clock::now() + std::chrono::seconds(options_.limitSeconds)) {}

Cockpit::~Cockpit() { cleanUp(); }

// The bound counts from the constructor, not from start, so the time spent on setting up is part
// of it.
bool Cockpit::timeLeft() const { return Clock::now() < deadline_ && !platform::stopRequested(); }

std::vector<std::pair<std::string, std::string>> Cockpit::environment(const std::string& run) const {
    // The empty KR_WINDOWS_DIR is not passed as an empty string: ChildProcess takes an empty value
    // as a request to remove the variable, so one set in the caller's environment does not reach
    // the programs.
    std::vector<std::pair<std::string, std::string>> env = {
        {"KR_RUNTIME_DIR", run},
        {"KR_HKLM_FILE", scratch_ + "/hklm.ini"},
        {"KR_SHM_PREFIX", shmPrefix_},
        {"KR_WINDOWS_DIR", ""},
    };
    if (options_.wine) {
        env.emplace_back("WINEPREFIX", winePrefix_);
        env.emplace_back("WINEDEBUG", "-all");
        env.emplace_back("WINEDLLOVERRIDES", "mscoree,mshtml=");
    }
    return env;
}

// The Wine prefix to use: $WINEPREFIX, else a scratch one made now.
bool Cockpit::prepareWine(const char* tool) {
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "%s: --wine needs an X display (run it as: xvfb-run -a %s --wine)\n", tool, tool);
        return false;
    }
    if (options_.wineLoader.empty()) {
        const char* wine = std::getenv("WINE");
        options_.wineLoader = wine && *wine ? wine : "/usr/lib/wine/wine64";
    }
    // From a bin_ of /b/build/native/bin this gives /b/build/win64/bin; lexically_normal resolves
    // the dots in the text alone, without looking at the disk.
    if (options_.winBin.empty()) options_.winBin = (fs::path(bin_) / "../../win64/bin").lexically_normal().string();
    for (const char* program : {"KRInterface.exe", "simemulator.exe", "SimConnect.dll"})
        if (!fs::exists(fs::path(options_.winBin) / program)) {
            std::fprintf(stderr, "%s: %s not found in %s (build the win64 preset, or give --win-bin)\n", tool, program,
                         options_.winBin.c_str());
            return false;
        }
    // A prefix given from outside is used as it is: no wineboot runs on it, and ownPrefix_ is not
    // set, so cleanUp leaves its wineserver alone.
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix) {
        winePrefix_ = prefix;
        return true;
    }
    winePrefix_ = scratch_ + "/prefix";
    // Set before wineboot runs, so that cleanUp also deals with the prefix's wineserver when one
    // of the next steps fails.
    ownPrefix_ = true;
    if (!runWineStep(options_.wineLoader, {"wineboot", "-i"}, "wineboot.out")) return false;
    // wineboot returns before the wineserver has written the prefix's registry
    // files; they are complete once it has ended, a few seconds after its last client.
    if (!runWineStep(wineserverPath(), {"-w"}, "wineserver-wait.out")) return false;
    if (!fs::exists(winePrefix_ + "/system.reg")) {
        std::fprintf(stderr,
                     "%s: the new Wine prefix %s has no system.reg once wineboot and its wineserver ended (see "
                     "%s/wineboot.out)\n",
                     tool_.c_str(), winePrefix_.c_str(), scratch_.c_str());
        return false;
    }
    return true;
}

// Runs one program to its end and succeeds only on exit code 0. It is bounded by the whole run's
// deadline rather than by a time of its own, and a stop request ends it too.
bool Cockpit::runWineStep(const std::string& program, const std::vector<std::string>& args, const char* outputName) {
    std::string command = program;
    for (const std::string& a : args) command += " " + a;
    ChildProcess step;
    ChildProcess::Options o;
    o.path = program;
    o.args = args;
    o.environment = environment(scratch_ + "/run");
    o.pipeInput = false;
    // Nothing reads while the step runs; a file cannot fill up and block the program as a pipe
    // would, and the error messages can point to it.
    o.outputFile = scratch_ + "/" + outputName;
    if (!step.start(o)) {
        std::fprintf(stderr, "%s: cannot start %s\n", tool_.c_str(), command.c_str());
        return false;
    }
    while (step.running() && timeLeft()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Still running here means that timeLeft() ended the loop, so the step is stopped and counts
    // as failed.
    if (step.running()) {
        step.stop(5000);
        std::fprintf(stderr, "%s: %s had not ended when the run's bound (--limit %d s) came or it was stopped\n",
                     tool_.c_str(), command.c_str(), options_.limitSeconds);
        return false;
    }
    if (step.exitCode() != 0) {
        // 127 is what the forked child returns when execve fails, hence the extra words.
        std::fprintf(stderr, "%s: %s ended with %d%s (see %s/%s)\n", tool_.c_str(), command.c_str(), step.exitCode(),
                     step.exitCode() == 127 ? ", it could not be run" : "", scratch_.c_str(), outputName);
        return false;
    }
    return true;
}

std::string Cockpit::wineserverPath() const {
    // The server next to the chosen loader comes first, so that both are from the same Wine
    // installation; the fixed path is only the fallback.
    const fs::path beside = fs::path(options_.wineLoader).parent_path() / "wineserver";
    std::error_code e;
    return fs::exists(beside, e) ? beside.string() : std::string("/usr/bin/wineserver");
}

bool Cockpit::start(const char* tool) {
    tool_ = tool;
    // Without --bin the programs are looked for beside this executable.
    bin_ = options_.bin.empty() ? fs::path(platform::executablePath()).parent_path().string()
                                : fs::absolute(options_.bin).string();
    // The programs start in the scratch folder: every path is made whole first.
    if (!options_.interface.empty()) options_.interface = fs::absolute(options_.interface).string();
    if (!options_.winBin.empty()) options_.winBin = fs::absolute(options_.winBin).string();
    scratch_ = makeScratch(tool_);
    if (scratch_.empty()) {
        std::fprintf(stderr, "%s: cannot create a scratch folder\n", tool);
        return false;
    }
    const std::string work = scratch_ + "/work", run = scratch_ + "/run";
    fs::create_directories(work + "/logs");  // the log goes there when it is on
    fs::create_directories(run);
    fs::permissions(run, fs::perms::owner_all);
    // Taken from the folder's name, so it is as distinct as the folder; cleanUp finds this run's
    // shared memory by it.
    shmPrefix_ = fs::path(scratch_).filename().string() + "-";
    if (options_.wine) {
        if (!prepareWine(tool)) return false;
    } else {
        const std::string kri =
            options_.interface.empty() ? (fs::path(bin_) / "KRInterface").string() : options_.interface;
        for (const std::string& program : {kri, (fs::path(bin_) / "fsx.exe").string()})
            if (!fs::exists(program)) {
                std::fprintf(stderr, "%s: %s not found (build it, or give --bin)\n", tool, program.c_str());
                return false;
            }
    }
    // Chosen late, just before it is written to the settings file, to keep short the time in which
    // another program could take the port.
    port_ = freePort();
    if (port_ == 0) {
        std::fprintf(stderr, "%s: no free TCP port\n", tool);
        return false;
    }
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before KRInterface starts. Binary mode keeps the written line ends as they are.
    std::ofstream(work + "/KRInterface.ini", std::ios::binary)
        << "[SETUP]\r\nPORT=" << port_ << "\r\nLOG=" << (options_.log ? "YES" : "NO") << "\r\nCHECKFW=NO\r\n";

    ChildProcess::Options emulator;
    emulator.folder = work;
    // Input and output stay pipes for the emulator, as commands are written to it and its lines
    // are read; KRInterface below gets /dev/null and a file.
    emulator.environment = environment(run);
    ChildProcess::Options kri;
    kri.folder = work;
    kri.environment = environment(run);
    kri.pipeInput = false;
    kri.outputFile = scratch_ + "/KRInterface.out";
    if (options_.wine) {
        // The emulator must run under the name fsx.exe to be taken for FSX.
        fs::copy_file(fs::path(options_.winBin) / "simemulator.exe", work + "/fsx.exe");
        emulator.path = options_.wineLoader;
        // Under Wine the loader is the program that is started, and the Windows file becomes its
        // first argument.
        emulator.args = {work + "/fsx.exe", "--stamp"};
        kri.path = options_.wineLoader;
        kri.args = {options_.interface.empty() ? (fs::path(options_.winBin) / "KRInterface.exe").string()
                                               : options_.interface};
    } else {
        emulator.path = (fs::path(bin_) / "fsx.exe").string();
        emulator.args = {"--stamp"};
        kri.path = options_.interface.empty() ? (fs::path(bin_) / "KRInterface").string() : options_.interface;
    }
    if (!emulator_.start(emulator)) return fail("the emulator cannot be started");
    // The stamps must be read on the clock the emulator took them from, and that differs under
    // Wine; clocksAgree checks the choice right after.
    output_ = std::make_unique<EmulatorOutput>(emulator_, options_.wine ? EmulatorOutput::StampClock::MonotonicRaw
                                                                       : EmulatorOutput::StampClock::Steady);
    if (!output_->waitFor(" ready: ", options_.wine ? 120000 : 10000)) return fail("the emulator did not start");
    if (!clocksAgree()) return false;

    // Starts only after the emulator has reported ready and its clock has passed. The link is then
    // confirmed from the emulator's side, by a line in its output.
    if (!interface_.start(kri)) return fail("KRInterface did not start");
    if (!output_->waitFor("simconnect client open", options_.wine ? 120000 : 20000))
        return fail("KRInterface did not link to the emulator");

    for (int i = 0; i < options_.panels; ++i) panels_.push_back(std::make_unique<PanelProbe>(port_, i + 1));
    // One deadline for all panels together, not one for each.
    const auto connectBy = Clock::now() + std::chrono::seconds(options_.wine ? 60 : 10);
    for (auto& p : panels_) {
        while (!p->connect()) {
            p->device().disconnect();  // a half-made connection goes before the next try
            // If KRInterface has ended, no further try can succeed, so the loop gives up at once.
            if (Clock::now() > connectBy || !interface_.running()) return fail("the panels cannot connect");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // The emulator's heading bug on every panel: linked, profile built, maps loaded.
    Clock::time_point since;
    for (auto& p : panels_)
        if (!p->waitHeading(100, 60000, since)) return fail("the panels do not show the heading bug");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Lines from the start-up must not be taken for answers in the first measurement.
    output_->clear();
    return true;
}

// The emulator's stamps and this program's clock are one clock: a stamp lies
// between the moments before asking and after the answer.
bool Cockpit::clocksAgree() {
    // One stamp outside its interval is enough to fail; all five rounds must hold.
    for (int i = 0; i < 5; ++i) {
        output_->clear();
        const Clock::time_point asked = Clock::now();
        EmulatorOutput::Line line;
        if (!emulator_.writeLine("clock") || !output_->waitFor("clock", 5000, &line))
            return fail("the emulator does not answer \"clock\"");
        const Clock::time_point answered = Clock::now();
        // With the question at 100.0 ms and the answer at 100.4 ms, a stamp of 100.2 passes and
        // one of 99.9 or 100.5 fails.
        if (!line.stamped || line.stamp < asked || line.stamp > answered) {
            std::fprintf(stderr,
                         "%s: the emulator's clock is not this program's (stamp %.3f ms after asking, answer %.3f ms "
                         "after asking)\n",
                         tool_.c_str(), ms(line.stamp - asked), ms(answered - asked));
            return false;
        }
    }
    output_->clear();
    return true;
}

// Returns false so that callers can leave with "return fail(...)". failed_ makes cleanUp keep the
// scratch folder with its output files, and output_ is tested because the emulator may have failed
// before it was made.
bool Cockpit::fail(const char* what) {
    std::fprintf(stderr, "%s: %s\n", tool_.c_str(), what);
    if (output_) std::fprintf(stderr, "last emulator lines:\n%s", output_->recent().c_str());
    failed_ = true;
    return false;
}

bool Cockpit::stampsHold(const EmulatorOutput::Line& line, Clock::time_point cause) {
    // A stamp equal to its cause passes; 10 seconds or more after it does not, so a line with an
    // unrelated stamp is not counted as a result.
    if (line.stamped && line.stamp >= cause && line.stamp - cause < std::chrono::seconds(10)) return true;
    std::fprintf(stderr, "%s: the emulator's line \"%s\" is %s (%.3f ms after its cause)\n", tool_.c_str(),
                 line.text.c_str(), line.stamped ? "stamped out of order" : "not stamped (no --stamp?)",
                 ms(line.stamp - cause));
    return false;
}

// Finds out by trial which switch position makes the emulator report AP_MASTER; either or both
// may. It needs at least one panel, and a position that does nothing costs the full 1.5 seconds.
bool Cockpit::findFiringStates(bool& press, bool& release) {
    auto fires = [&](int state) {
        panels_[0]->device().setSwitch(PanelProbe::kCmdASwitch, state);
        return output_->waitFor("event AP_MASTER", 1500);
    };
    // Pressed first, then released, so the switch ends at 0.
    press = fires(1);
    release = fires(0);
    // Gives late lines time to arrive before they are cleared; otherwise they could be matched by
    // the next measurement.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    output_->clear();
    return press || release;
}

// Gives 1 with both times in out, 0 when a line did not come, and -1 when a stamp does not fit;
// out is written only for 1. timeoutMs bounds each of the two waits, so the call can take twice as
// long.
int Cockpit::timedInput(std::size_t panel, int state, std::uint32_t timeoutMs, Input& out) {
    const Clock::time_point sent = Clock::now();
    panels_[panel]->device().setSwitch(PanelProbe::kCmdASwitch, state);
    EmulatorOutput::Line call, event;
    // The call's event name is the one it was mapped under (a second mapping of a
    // control number is "#<number>"); the emulator's line names the event.
    if (!output_->waitFor("simconnect call TransmitClientEvent ", timeoutMs, &call) ||
        !output_->waitFor("event AP_MASTER", timeoutMs, &event))
        return 0;
    // The order is sent, call, event, each checked against the one before. A line stamped before
    // the switch was set thus gives -1 instead of a wrong time.
    if (!stampsHold(call, sent) || !stampsHold(event, call.stamp)) return -1;
    out.leavingMs = ms(call.stamp - sent);
    // Both times count from the switch: a call after 2 ms and an event after 5 ms give 2 and 5,
    // not 2 and 3.
    out.appliedMs = ms(event.stamp - sent);
    return 1;
}

// Follows one change through three emulator lines: the value set, the data sent, the data taken.
// Old lines are cleared first, and times is written only when all three came in time and in order.
bool Cockpit::setVariable(const std::string& name, int value, ValueTimes& times) {
    output_->clear();
    // Name and value are both in the text, so the answer to another setting does not match: X and
    // 5 give "variable X = 5".
    const std::string echo = "variable " + name + " = " + std::to_string(value);
    EmulatorOutput::Line set, sent, taken;
    const Clock::time_point asked = Clock::now();
    if (!emulator_.writeLine("set " + name + " = " + std::to_string(value)) || !output_->waitFor(echo, 2000, &set) ||
        !output_->waitFor("simconnect data sent: request 6", 2000, &sent) ||
        !output_->waitFor("simconnect data taken: request 6", 2000, &taken))
        return false;
    if (!stampsHold(set, asked) || !stampsHold(sent, set.stamp) || !stampsHold(taken, sent.stamp)) return false;
    times.left = sent.stamp;
    times.arrived = taken.stamp;
    return true;
}

void Cockpit::cleanUp() {
    // running() is false for a program that was never started, so this also works after an early
    // failure. KRInterface goes first, while the panels and the emulator are still there.
    if (interface_.running()) {
        const int code = interface_.stop(5000);
        // Under Wine the code is that of the loader process, and it is not reported.
        if (code != 0 && !options_.wine) std::fprintf(stderr, "%s: KRInterface ended with %d\n", tool_.c_str(), code);
    }
    panels_.clear();
    // The emulator is asked to quit by command before stop closes its input and sends SIGTERM.
    if (emulator_.running()) emulator_.writeLine("quit");
    // output_ was built on emulator_, so it is stopped before emulator_.stop closes the pipe it
    // reads from.
    if (output_) output_->stop();
    emulator_.stop(options_.wine ? 10000 : 3000);
    if (ownPrefix_) {
        ChildProcess stopper;
        ChildProcess::Options o;
        o.path = wineserverPath();
        o.args = {"-k"};
        // The prefix tells wineserver which server is meant; this block is for the scratch prefix
        // alone.
        o.environment = {{"WINEPREFIX", winePrefix_}};
        o.pipeInput = false;
        o.outputFile = scratch_ + "/wineserver.out";
        if (stopper.start(o)) stopper.stop(10000);
    }
    // Without a scratch folder start did not get as far as making anything that would have to be
    // removed.
    if (scratch_.empty()) return;
    std::error_code e;
    // Shared memory objects appear as files here and outlive their programs, so those whose names
    // begin with this run's prefix are removed once the programs have been stopped.
    if (fs::exists("/dev/shm"))
        for (auto& entry : fs::directory_iterator("/dev/shm", e))
            if (entry.path().filename().string().rfind(shmPrefix_, 0) == 0) fs::remove(entry.path(), e);
    // After fail() the folder stays even without --keep, so that the output files can be read.
    if (options_.keep || failed_)
        std::fprintf(stderr, "%s: scratch folder kept: %s\n", tool_.c_str(), scratch_.c_str());
    else
        fs::remove_all(scratch_, e);
}

}  // namespace bench
