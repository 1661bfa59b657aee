// krabuse: a hostile network around a flying cockpit. It starts the cockpit the
// benchmark uses (the simulator emulator as fsx.exe, a real KRInterface, one real
// virtual APL737 panel; natively or the win64 build under wine64) and then, on
// loopback only and bounded in count and time:
//   - random bytes on new connections to the device port;
//   - a valid descriptor followed by garbage; a line with no end; lines far
//     longer than any buffer;
//   - connections that connect and send nothing, held until they are refused;
//   - connect/disconnect cycles;
//   - garbage and oversized datagrams to the discovery port;
//   - a device that drops in the middle of a message;
//   - 16 devices held and the 17th refused with its text.
// Throughout, the real panel's CMD A switch keeps going to the simulator; the run
// prints that input's latency during the abuse (switch message leaving the panel
// -> the event leaving KRInterface), and KRInterface's open descriptors, threads
// and resident memory before, after the connect/disconnect cycles and at the end.
//
// It fails (exit 2) when KRInterface ends, a press is not served within 2 s, a
// check of the abuse does not hold, or the descriptors and threads do not come
// back to their counts, or the resident memory grows by more than the limit over
// the cycles.
//
// Usage: krabuse [--quick] [--memory-limit KB] [cockpit options: --bin --interface
//                --limit --keep --wine --win-bin --wine-loader]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/Process.h"
#include "platform/Sockets.h"
#include "tools/bench/Cockpit.h"
#include "tools/bench/LatencyFigures.h"
#include "tools/bench/ProcFigures.h"
#include "tools/virtualdevice/VirtualDevice.h"

namespace {

using bench::Clock;

constexpr std::uint16_t kDiscoveryPort = 12080;
constexpr std::uint32_t kServedWithinMs = 2000;
constexpr const char* kNoRoom = "ERROR: MAX CONNECTIONS REACHED";

struct Settings {
    int randomConnections = 300;
    int garbageDescriptors = 60;
    int silentConnections = 200;
    int cycles = 2000;
    int datagrams = 2000;
    long long memoryLimitKb = 256;
    bench::Cockpit::Options cockpit;
};

bool parseArgs(int argc, char** argv, Settings& s) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        bool ok = true;
        if (const int taken = bench::Cockpit::parseOption(argc, argv, i, s.cockpit); taken != 0) {
            ok = taken > 0;
        } else if (a == "--quick") {
            s.randomConnections = 40;
            s.garbageDescriptors = 10;
            s.silentConnections = 30;
            s.cycles = 300;
            s.datagrams = 300;
        } else if (a == "--memory-limit" && i + 1 < argc) {
            char* end = nullptr;
            s.memoryLimitKb = std::strtoll(argv[++i], &end, 10);
            ok = end && !*end && s.memoryLimitKb >= 0;
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr,
                         "usage: krabuse [--quick] [--memory-limit KB] [--bin FOLDER] [--interface PROGRAM]\n"
                         "               [--limit SECONDS] [--keep] [--wine] [--win-bin FOLDER] [--wine-loader "
                         "PROGRAM]\n"
                         "  --quick         fewer connections, cycles and datagrams (the test suite's form)\n"
                         "  --memory-limit  how much KRInterface's resident memory may grow over the cycles (256 kB)\n%s",
                         bench::Cockpit::optionsHelp("krabuse"));
            return false;
        }
    }
    s.cockpit.panels = 1;  // the real panel; the abuse brings the others
    s.cockpit.log = true;  // the log is abused too (and tells what happened)
    return true;
}

// KRInterface's open descriptors, threads and resident memory.
struct Footprint {
    long long descriptors = -1, threads = -1, residentKb = -1;
};

Footprint footprintOf(int pid) {
    return {bench::openDescriptors(pid), bench::threadCount(pid), bench::residentKb(pid)};
}

std::string describe(const Footprint& f) {
    char text[128];
    std::snprintf(text, sizeof text, "descriptors %lld, threads %lld, resident %lld kB", f.descriptors, f.threads,
                  f.residentKb);
    return text;
}

// A connection to the device port; kInvalidSocket when it was not taken.
platform::SocketHandle connectTo(std::uint16_t port) {
    platform::SocketHandle s = platform::openTcpSocket();
    if (s == platform::kInvalidSocket) return s;
    platform::setSendTimeout(s, 3000);
    if (platform::connectSocket(s, platform::loopbackAddress(port)) != 0) {
        platform::closeSocket(s);
        return platform::kInvalidSocket;
    }
    return s;
}

void sendAll(platform::SocketHandle s, const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const int n = platform::sendBytes(s, bytes.data() + at, static_cast<int>(bytes.size() - at));
        if (n <= 0) return;  // the system ended it: that is its right
        at += static_cast<std::size_t>(n);
    }
}

// Whether the system ends the connection within `ms` (end of stream or reset).
bool endedWithin(platform::SocketHandle s, std::uint32_t ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    char buffer[512];
    while (Clock::now() < until) {
        if (platform::waitReadable(s, 50) != 1) continue;
        if (platform::receiveBytes(s, buffer, sizeof buffer) <= 0) return true;
    }
    return false;
}

class Abuse {
public:
    explicit Abuse(Settings s) : s_(std::move(s)), cockpit_(s_.cockpit), random_(20261216) {}

    int run() {
        std::printf("krabuse: %s; load average at start %s\n",
                    s_.cockpit.wine ? "the Windows build under wine64" : "the native build",
                    bench::loadAverage().c_str());
        std::fflush(stdout);
        if (!cockpit_.start("krabuse")) return 1;
        bool pressFires = false, releaseFires = false;
        if (!cockpit_.findFiringStates(pressFires, releaseFires)) {
            cockpit_.fail("CMD A switch messages do not reach the emulator as AP_MASTER");
            return 2;
        }
        pid_ = cockpit_.interface().id();
        // One discovery question first, as a cockpit in use has had: Wine keeps a
        // socket's descriptor once it has first received on it, and that one is no
        // leak of the abuse's.
        if (const platform::SocketHandle s = platform::openUdpSocket(); s != platform::kInvalidSocket) {
            platform::sendDatagram(s, "?", 1, platform::loopbackAddress(kDiscoveryPort));
            platform::closeSocket(s);
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const Footprint before = start_ = footprintOf(pid_);
        const std::vector<std::string> openBefore = bench::descriptorTargets(pid_);
        std::printf("KRInterface before the abuse: %s\n", describe(before).c_str());

        std::atomic<bool> abusing{true};
        std::thread abuser([&] {
            phases();
            abusing.store(false);
        });
        // The real panel's CMD A, turn by turn, while the abuse goes on.
        std::vector<double> leaving;
        int lost = 0, state = 0;
        while (abusing.load()) {
            state = state ? 0 : 1;
            if (!(state ? pressFires : releaseFires)) {
                cockpit_.panels()[0]->device().setSwitch(PanelProbe::kCmdASwitch, state);
            } else {
                bench::Cockpit::Input input;
                const int result = cockpit_.timedInput(0, state, kServedWithinMs, input);
                if (result > 0) leaving.push_back(input.leavingMs);
                if (result == 0) {
                    ++lost;
                    std::printf("a CMD A press was not served within %u ms\n", kServedWithinMs);
                }
                if (result < 0) check(false, "the emulator's stamps are wrong");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        abuser.join();
        std::printf("input during the abuse, panel CMD A switch message -> AP_MASTER leaving KRInterface: %s (%zu "
                    "presses, %d lost)\n",
                    bench::describe(bench::figures(leaving)).c_str(), leaving.size(), lost);
        check(lost == 0 && !leaving.empty(), "every press of the real panel was served");

        // Everything the abuse opened is gone again.
        const Footprint end = settle(before);
        std::printf("KRInterface at the end: %s\n", describe(end).c_str());
        if (end.descriptors != before.descriptors) {
            // What is open now that was not before, and what went.
            const std::vector<std::string> openAfter = bench::descriptorTargets(pid_);
            std::vector<std::string> more, fewer;
            std::set_difference(openAfter.begin(), openAfter.end(), openBefore.begin(), openBefore.end(),
                                std::back_inserter(more));
            std::set_difference(openBefore.begin(), openBefore.end(), openAfter.begin(), openAfter.end(),
                                std::back_inserter(fewer));
            for (const std::string& t : more) std::printf("  open now, not before: %s\n", t.c_str());
            for (const std::string& t : fewer) std::printf("  open before, not now: %s\n", t.c_str());
        }
        check(end.descriptors == before.descriptors && end.threads == before.threads,
              "descriptors and threads back to their counts at the end");
        check(cockpit_.interface().running(), "KRInterface still runs");
        check(cockpit_.panels()[0]->connected(), "the real panel is still connected");
        std::printf("load average at the end %s\n", bench::loadAverage().c_str());
        std::fflush(stdout);
        if (failed_) {
            // The emulator's last lines (and what the programs it shares its output with said).
            std::printf("last emulator lines:\n%s", cockpit_.output().recent().c_str());
            cockpit_.markFailed();
        }
        return failed_ ? 2 : 0;
    }

private:
    void check(bool holds, const char* what) {
        std::printf("%s %s\n", holds ? "ok  " : "FAIL", what);
        std::fflush(stdout);
        if (!holds) failed_ = true;
    }

    std::string randomBytes(std::size_t n) {
        std::uniform_int_distribution<int> byte(0, 255);
        std::string bytes(n, '\0');
        for (char& c : bytes) c = static_cast<char>(byte(random_));
        return bytes;
    }
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    // Waits until KRInterface's descriptors and threads are back to `to` (the
    // silent connections' 10 s included), at most 30 s.
    Footprint settle(const Footprint& to) {
        Footprint now = footprintOf(pid_);
        const auto until = Clock::now() + std::chrono::seconds(30);
        while ((now.descriptors != to.descriptors || now.threads != to.threads) && Clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            now = footprintOf(pid_);
        }
        return now;
    }

    void phases() {
        const std::uint16_t port = cockpit_.port();
        const std::vector<std::pair<const char*, std::function<void()>>> all = {
            {"random bytes on new connections", [&] { randomConnections(port); }},
            {"a valid descriptor followed by garbage", [&] { garbageAfterDescriptors(port); }},
            {"a line with no end, lines far longer than any buffer", [&] { endlessLines(port); }},
            {"connections that send nothing", [&] { silentConnections(port); }},
            {"connect/disconnect cycles", [&] { cycles(port); }},
            {"garbage and oversized datagrams to the discovery port", [&] { datagrams(); }},
            {"a device that drops in the middle of a message", [&] { dropMidMessage(port); }},
            {"16 devices held and the 17th refused", [&] { fullHouse(port); }},
        };
        for (const auto& [name, phase] : all) {
            if (!cockpit_.timeLeft() || !cockpit_.interface().running()) break;
            const Clock::time_point start = Clock::now();
            phase();
            const Footprint now = footprintOf(pid_);
            std::printf("abuse, %s: done in %.1f s (KRInterface now: descriptors %lld, threads %lld)\n", name,
                        bench::ms(Clock::now() - start) / 1000, now.descriptors, now.threads);
            std::fflush(stdout);
        }
    }

    void randomConnections(std::uint16_t port) {
        int taken = 0;
        for (int i = 0; i < s_.randomConnections; ++i) {
            const platform::SocketHandle s = connectTo(port);
            if (s == platform::kInvalidSocket) continue;
            ++taken;
            sendAll(s, randomBytes(static_cast<std::size_t>(between(1, 2048))));
            platform::closeSocket(s);
        }
        check(taken == s_.randomConnections, "every connection with random bytes was taken");
    }

    void garbageAfterDescriptors(std::uint16_t port) {
        const char* descriptors[] = {"Kestrova IOC alias=IOC serial=0000001 hwver=1.0.0 swver=1.00 type=0",
                                     "Kestrova NRD737", "Kestrova FMT alias=FMT serial=0000001 hwver=1.0.0 swver=1.00 "
                                                        "type=0"};
        int ended = 0;
        for (int i = 0; i < s_.garbageDescriptors; ++i) {
            const platform::SocketHandle s = connectTo(port);
            if (s == platform::kInvalidSocket) continue;
            sendAll(s, descriptors[i % 3]);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            sendAll(s, randomBytes(static_cast<std::size_t>(between(16, 4096))));
            platform::shutdownSocket(s, platform::ShutdownHow::Send);
            ended += endedWithin(s, 5000) ? 1 : 0;
            platform::closeSocket(s);
        }
        check(ended == s_.garbageDescriptors, "every connection that sent garbage after its descriptor was ended");
    }

    void endlessLines(std::uint16_t port) {
        const std::string descriptor = "Kestrova IOC alias=IOC serial=0000002 hwver=1.0.0 swver=1.00 type=0";
        // 256 kB without a line feed, then one line.
        platform::SocketHandle s = connectTo(port);
        if (s != platform::kInvalidSocket) {
            sendAll(s, descriptor);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            for (int i = 0; i < 64; ++i) sendAll(s, std::string(4096, 'A'));
            sendAll(s, "\nK1=1\n");
            platform::closeSocket(s);
        }
        // 200 lines of 10,000 characters.
        s = connectTo(port);
        if (s != platform::kInvalidSocket) {
            sendAll(s, descriptor);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            for (int i = 0; i < 200; ++i) sendAll(s, std::string(10000, static_cast<char>('a' + i % 26)) + "\n");
            platform::closeSocket(s);
        }
    }

    void silentConnections(std::uint16_t port) {
        std::vector<platform::SocketHandle> held;
        for (int i = 0; i < s_.silentConnections; ++i) {
            const platform::SocketHandle s = connectTo(port);
            if (s != platform::kInvalidSocket) held.push_back(s);
        }
        check(static_cast<int>(held.size()) == s_.silentConnections, "every silent connection was taken");
        // Each is refused when its 10 s for a descriptor are up.
        int ended = 0;
        for (platform::SocketHandle s : held) {
            ended += endedWithin(s, 20000) ? 1 : 0;
            platform::closeSocket(s);
        }
        check(ended == static_cast<int>(held.size()), "every silent connection was ended by KRInterface");
    }

    void cycles(std::uint16_t port) {
        // Counted once what the earlier phases opened has gone again.
        const Footprint before = settle(start_);
        for (int i = 0; i < s_.cycles; ++i) {
            const platform::SocketHandle s = connectTo(port);
            if (s != platform::kInvalidSocket) platform::closeSocket(s);
        }
        // Connections are taken in order: once a last one has been refused, every
        // cycle's connection has been taken; then their readers end.
        check(refusedInTurn(port), "a connection after the cycles was refused in its turn");
        const Footprint after = settle(before);
        std::printf("KRInterface before the %d connect/disconnect cycles: %s\n", s_.cycles, describe(before).c_str());
        std::printf("KRInterface after them: %s (resident %+lld kB)\n", describe(after).c_str(),
                    after.residentKb - before.residentKb);
        check(after.descriptors == before.descriptors && after.threads == before.threads,
              "descriptors and threads back to their counts after the cycles");
        check(after.residentKb - before.residentKb <= s_.memoryLimitKb,
              "resident memory grew by no more than the limit over the cycles");
    }

    bool refusedInTurn(std::uint16_t port) {
        const platform::SocketHandle s = connectTo(port);
        if (s == platform::kInvalidSocket) return false;
        sendAll(s, "Kestrova NOTHING");
        const bool ended = endedWithin(s, 30000);
        platform::closeSocket(s);
        return ended;
    }

    void datagrams() {
        const platform::SocketHandle s = platform::openUdpSocket();
        if (s == platform::kInvalidSocket) return check(false, "a datagram socket");
        int sent = 0;
        for (int i = 0; i < s_.datagrams; ++i) {
            const std::size_t n = i % 10 == 0 ? 60000 : static_cast<std::size_t>(between(0, 1500));
            const std::string bytes = randomBytes(n);
            if (platform::sendDatagram(s, bytes.data(), static_cast<int>(n), platform::loopbackAddress(kDiscoveryPort)) ==
                static_cast<int>(n))
                ++sent;
        }
        platform::closeSocket(s);
        check(sent == s_.datagrams, "every datagram was sent");
    }

    void dropMidMessage(std::uint16_t port) {
        vdev::Options options;
        options.model = "APL737";
        options.port = port;
        vdev::VirtualDevice device(options);
        if (!device.connect()) return check(false, "the dropping device connected");
        // Identified and started: it has been sent its start messages.
        const bool started = device.waitForCount(3, 10000);
        const std::uint8_t half[7] = {12, 0, 0, 0, 0xFF, 0xFF, 0xFF};
        device.sendRaw(half, sizeof half);
        device.disconnect();
        check(started, "the device that drops mid-message had been started");
    }

    void fullHouse(std::uint16_t port) {
        // The devices of the earlier phases are gone first.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        std::vector<std::unique_ptr<vdev::VirtualDevice>> held;
        int started = 0;
        for (int i = 0; i < 15; ++i) {
            vdev::Options options;
            options.model = "APL737";
            options.port = port;
            options.serial = "00000" + std::to_string(10 + i);
            held.push_back(std::make_unique<vdev::VirtualDevice>(options));
            if (held.back()->connect() && held.back()->waitForCount(3, 10000) && !held.back()->peerClosed()) ++started;
        }
        check(started == 15, "15 more devices were taken (16 with the real panel)");
        vdev::Options options;
        options.model = "APL737";
        options.port = port;
        vdev::VirtualDevice seventeenth(options);
        const bool connected = seventeenth.connect();
        const bool closed = connected && seventeenth.waitForClose(10000);
        const std::vector<std::uint8_t> bytes = seventeenth.receivedBytes();
        const bool told = std::string(bytes.begin(), bytes.end()).find(kNoRoom) != std::string::npos;
        check(closed && told, "the 17th device was told there is no room and closed");
        seventeenth.disconnect();
        held.clear();
    }

    Settings s_;
    bench::Cockpit cockpit_;
    std::mt19937 random_;
    int pid_ = -1;
    Footprint start_;  // KRInterface with only the real panel, before the abuse
    bool failed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    if (!parseArgs(argc, argv, settings)) return 1;
    platform::installStopRequestHandler();
    platform::startSockets();
    int result = 0;
    {
        Abuse abuse(settings);
        result = abuse.run();
    }
    platform::stopSockets();
    return result;
}
