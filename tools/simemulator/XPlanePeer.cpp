/*
 * Answers X-Plane's UDP messages out of a map of dataref values and a list of subscriptions. After
 * start has bound the socket, each poll first takes in waiting datagrams, which change the map or
 * the list, then sends the values now due and, once a second, the beacon. Console lines come in
 * through run and work on the same map and list, so a value set by hand reaches clients with their
 * next answer. Nothing here locks that state: run and poll must be called from one thread, as the
 * main loop does.
 */
#include "tools/simemulator/XPlanePeer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/Clock.h"
#include "tools/simemulator/EmulatedSimulator.h"

namespace {

using platform::endpointText;

// The port counts too, so two programs on one computer are separate clients and may use the same
// index.
bool sameEndpoint(const platform::Ipv4Endpoint& a, const platform::Ipv4Endpoint& b) {
    return platform::sameAddress(a, b) && a.port == b.port;
}

// Strips spaces only, not tabs; a string of nothing but spaces comes back empty.
std::string trim(const std::string& s) {
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// What a stock 737-style cockpit shows when X-Plane starts.
const std::map<std::string, float> kStartValues = {
    {"sim/cockpit/electrical/avionics_on", 1},
    {"sim/cockpit2/autopilot/heading_dial_deg_mag_pilot", 100},
    {"sim/cockpit2/autopilot/altitude_dial_ft", 10000},
    {"sim/cockpit2/autopilot/vvi_dial_fpm", 0},
    {"sim/cockpit2/autopilot/airspeed_dial_kts_mach", 250},
    {"sim/cockpit2/radios/actuators/nav1_frequency_hz", 11050},
    {"sim/cockpit2/radios/actuators/nav1_standby_frequency_hz", 11390},
    {"sim/cockpit2/radios/actuators/nav1_obs_deg_mag_pilot", 90},
};

// A command's effect: `delta` added to `dataref` (kept within `low`..`high`),
// or the dataref toggled between 0 and `high` when `toggle`.
struct CommandEffect {
    const char* command;
    const char* dataref;
    float delta;
    float low;
    float high;
    bool toggle;
};
// The limits here bind commands only: a DREF write or a "set" line stores its value as given. A
// command without an entry, apart from the radio flip in runCommand, is printed and changes
// nothing.
constexpr CommandEffect kEffects[] = {
    {"sim/autopilot/heading_up", "sim/cockpit2/autopilot/heading_dial_deg_mag_pilot", 1, 0, 360, false},
    {"sim/autopilot/heading_down", "sim/cockpit2/autopilot/heading_dial_deg_mag_pilot", -1, 0, 360, false},
    {"sim/autopilot/altitude_up", "sim/cockpit2/autopilot/altitude_dial_ft", 100, 0, 50000, false},
    {"sim/autopilot/altitude_down", "sim/cockpit2/autopilot/altitude_dial_ft", -100, 0, 50000, false},
    {"sim/autopilot/vertical_speed_up", "sim/cockpit2/autopilot/vvi_dial_fpm", 100, -9900, 9900, false},
    {"sim/autopilot/vertical_speed_down", "sim/cockpit2/autopilot/vvi_dial_fpm", -100, -9900, 9900, false},
    {"sim/autopilot/airspeed_up", "sim/cockpit2/autopilot/airspeed_dial_kts_mach", 1, 100, 400, false},
    {"sim/autopilot/airspeed_down", "sim/cockpit2/autopilot/airspeed_dial_kts_mach", -1, 100, 400, false},
    {"sim/radios/stby_nav1_coarse_up", "sim/cockpit2/radios/actuators/nav1_standby_frequency_hz", 100, 10800, 11795, false},
    {"sim/radios/stby_nav1_coarse_down", "sim/cockpit2/radios/actuators/nav1_standby_frequency_hz", -100, 10800, 11795, false},
    {"sim/radios/stby_nav1_fine_up", "sim/cockpit2/radios/actuators/nav1_standby_frequency_hz", 5, 10800, 11795, false},
    {"sim/radios/stby_nav1_fine_down", "sim/cockpit2/radios/actuators/nav1_standby_frequency_hz", -5, 10800, 11795, false},
    {"sim/autopilot/servos_toggle", "sim/cockpit/autopilot/autopilot_mode", 0, 0, 2, true},
    {"sim/autopilot/fdir_toggle", "sim/cockpit2/autopilot/flight_director_mode", 0, 0, 1, true},
    {"sim/autopilot/vertical_speed", "sim/cockpit2/autopilot/vvi_status", 0, 0, 2, true},
    {"sim/autopilot/approach", "sim/cockpit2/autopilot/approach_status", 0, 0, 1, true},
    {"sim/autopilot/NAV", "sim/cockpit2/autopilot/hnav_armed", 0, 0, 1, true},
};

}  // namespace

XPlanePeer::XPlanePeer(const Options& options) : options_(options), datarefs_(kStartValues) {
    datarefs_["sim/version/xplane_internal_version"] = static_cast<float>(options.version);
}

// Only a failure of the main socket makes this false. Without a beacon the peer still runs, since
// a client can be given the address directly.
bool XPlanePeer::start() {
    socket_ = platform::Socket(platform::openUdpSocket());
    if (!socket_.valid() || platform::bindSocket(socket_.get(), options_.address) != 0) {
        EmulatedSimulator::say("error: cannot listen on %s (error %d)", endpointText(options_.address).c_str(),
                               platform::lastSocketError());
        return false;
    }
    if (options_.beacon) {
        beaconSocket_ = platform::Socket(platform::openUdpSocket());
        platform::Ipv4Endpoint from = options_.address;
        // Port 0 lets the system pick a free one; the main socket already holds the configured
        // port.
        from.port = 0;
        // Sent from X-Plane's own address; out on loopback only, never past this computer.
        if (!beaconSocket_.valid() || platform::bindSocket(beaconSocket_.get(), from) != 0 ||
            platform::setMulticastSending(beaconSocket_.get(), platform::loopbackAddress(0), 0) != 0) {
            EmulatedSimulator::say("error: no beacon (error %d)", platform::lastSocketError());
            // Closed so that sendBeacon finds no valid socket and returns at once.
            beaconSocket_.close();
        }
    }
    return true;
}

// A dataref never set reads as 0 and is not added to the map.
float XPlanePeer::value(const std::string& dataref) const {
    auto it = datarefs_.find(dataref);
    return it == datarefs_.end() ? 0.0f : it->second;
}

void XPlanePeer::setValue(const std::string& dataref, float value) { datarefs_[dataref] = value; }

void XPlanePeer::sendBeacon() {
    if (!beaconSocket_.valid()) return;
    xplane::Beacon b;
    b.major = 1;
    b.minor = 2;
    b.hostId = 1;
    b.version = options_.version;
    b.role = 1;
    // The port of the main socket, not the one the beacon is sent from: this is where
    // subscriptions must go.
    b.port = options_.address.port;
    b.computer = options_.computer;
    b.raknetPort = 49010;
    const std::vector<std::uint8_t> m = xplane::beaconMessage(b);
    platform::Ipv4Endpoint group;
    std::memcpy(group.address, xplane::kBeaconGroup, 4);
    group.port = options_.beaconPort;
    platform::sendDatagram(beaconSocket_.get(), m.data(), static_cast<int>(m.size()), group);
}

void XPlanePeer::runCommand(const std::string& path) {
    EmulatedSimulator::say("command %s", path.c_str());
    if (path == "sim/radios/nav1_standy_flip") {
        // Kept before the next call overwrites it, or both frequencies would end up the same.
        const float active = value("sim/cockpit2/radios/actuators/nav1_frequency_hz");
        setValue("sim/cockpit2/radios/actuators/nav1_frequency_hz",
                 value("sim/cockpit2/radios/actuators/nav1_standby_frequency_hz"));
        setValue("sim/cockpit2/radios/actuators/nav1_standby_frequency_hz", active);
        return;
    }
    for (const CommandEffect& e : kEffects) {
        if (path != e.command) continue;
        const float now = value(e.dataref);
        // A toggle ignores delta: any value other than 0 goes to 0, and 0 goes to the high value,
        // so autopilot_mode switches between 0 and 2.
        float next = e.toggle ? (now == 0 ? e.high : 0) : now + e.delta;
        // The heading wraps where other dials stop at their limits: 359 + 1 gives 0 and 0 - 1
        // gives 359, while an altitude of 49950 + 100 stays at 50000. The std::string makes this
        // compare text; two char pointers would compare addresses.
        if (!e.toggle && e.dataref == std::string("sim/cockpit2/autopilot/heading_dial_deg_mag_pilot"))
            next = std::fmod(next + 360.0f, 360.0f);
        else if (next < e.low || next > e.high)
            next = next < e.low ? e.low : e.high;
        setValue(e.dataref, next);
    }
}

// A message carried out returns from its case; one that fails to parse, or is of another kind,
// breaks out and reaches the "ignored" line at the end.
void XPlanePeer::take(const std::uint8_t* data, std::size_t size, const platform::Ipv4Endpoint& from,
                      std::uint32_t now) {
    const std::span<const std::uint8_t> d(data, size);
    switch (xplane::kindOf(d)) {
    case xplane::Kind::Rref: {
        xplane::RrefRequest r;
        if (xplane::parseRrefRequest(d, r) != xplane::Refusal::Ok) break;
        // A client's index names its subscription, so a repeated request replaces the old one
        // instead of adding a second. With frequency 0 the entry is only removed, which is how a
        // client unsubscribes.
        std::erase_if(subscribers_, [&](const Subscriber& s) { return sameEndpoint(s.to, from) && s.index == r.index; });
        // Due at once: poll calls answer after taking the datagrams, so the first value goes out
        // in the same round. Only positive frequencies are stored, and answer divides by them.
        if (r.frequency > 0) subscribers_.push_back({from, r.index, r.frequency, r.path, now});
        EmulatedSimulator::say("subscribe %s at %d/s as %d from %s", r.path.c_str(), r.frequency, r.index,
                               endpointText(from).c_str());
        return;
    }
    case xplane::Kind::Dref: {
        xplane::DrefRequest r;
        if (xplane::parseDrefRequest(d, r) != xplane::Refusal::Ok) break;
        setValue(r.path, r.value);
        EmulatedSimulator::say("dataref %s = %g", r.path.c_str(), r.value);
        return;
    }
    case xplane::Kind::Cmnd: {
        std::string path;
        if (xplane::parseCmndRequest(d, path) != xplane::Refusal::Ok) break;
        runCommand(path);
        return;
    }
    default:
        break;
    }
    EmulatedSimulator::say("ignored a datagram of %u bytes from %s", static_cast<unsigned>(size),
                           endpointText(from).c_str());
}

void XPlanePeer::answer(std::uint32_t now) {
    // The pairs due for each client go out together, as X-Plane bundles them.
    std::map<std::string, std::pair<platform::Ipv4Endpoint, std::vector<xplane::RrefPair>>> due;
    for (Subscriber& s : subscribers_) {
        // The signed difference keeps working when the tick counter wraps: with next at 0xFFFFFFF0
        // and now at 5 it is 21, so the value is due.
        if (static_cast<std::int32_t>(now - s.next) < 0) continue;
        // Whole milliseconds, so 3 a second means every 333 ms; the cap at 1000 keeps the interval
        // from becoming 0. Counting from now means a late poll delays later answers rather than
        // sending a burst to catch up.
        s.next = now + 1000u / static_cast<std::uint32_t>(s.frequency > 1000 ? 1000 : s.frequency);
        auto& entry = due[endpointText(s.to)];
        entry.first = s.to;
        entry.second.push_back({s.index, value(s.dataref)});
    }
    for (auto& [name, entry] : due) {
        const std::vector<xplane::RrefPair>& pairs = entry.second;
        // Splits a client's pairs over as many datagrams as needed, the last one holding the
        // remainder.
        for (std::size_t at = 0; at < pairs.size(); at += xplane::kMaxPairsPerAnswer) {
            const std::size_t n = std::min(xplane::kMaxPairsPerAnswer, pairs.size() - at);
            const std::vector<std::uint8_t> m = xplane::rrefAnswer(std::span(pairs).subspan(at, n));
            platform::sendDatagram(socket_.get(), m.data(), static_cast<int>(m.size()), entry.first);
        }
    }
}

void XPlanePeer::poll(std::uint32_t now) {
    if (!socket_.valid()) return;
    std::uint8_t buffer[2048];
    // At most 256 datagrams a round, so that a busy sender cannot hold up the answers and the
    // beacon.
    for (int n = 0; n < 256 && platform::waitReadable(socket_.get(), 0) == 1; ++n) {
        platform::Ipv4Endpoint from;
        const int size = platform::receiveDatagram(socket_.get(), buffer, sizeof buffer, from);
        // While stopped, datagrams are still read but dropped; otherwise they would wait in the
        // socket and be acted on after "start".
        if (size < 0 || !running_) continue;
        take(buffer, static_cast<std::size_t>(size), from, now);
    }
    if (!running_) return;
    answer(now);
    if (static_cast<std::int32_t>(now - nextBeacon_) >= 0) {
        sendBeacon();
        nextBeacon_ = now + 1000;
    }
}

// Needs a subscription, as the first one supplies the address to send to; without one, even an
// unknown kind gets the "no subscriber" message.
void XPlanePeer::junk(const std::string& kind) {
    for (const Subscriber& s : subscribers_) {
        std::vector<std::uint8_t> m;
        // The header alone, with no pair behind it.
        if (kind == "short") m = {'R', 'R', 'E', 'F', ','};
        else if (kind == "long") m.assign(xplane::kMaxDatagram + 8, 0), std::memcpy(m.data(), "RREF,", 5);
        else if (kind == "unknown") m = {'D', 'A', 'T', 'A', 0, 1, 2, 3, 4, 5, 6, 7, 8};
        else if (kind == "index") m = xplane::rrefAnswer(std::vector<xplane::RrefPair>{{9999, 1.0f}});
        else if (kind == "flood" || kind == "foreign") m = xplane::rrefAnswer(std::vector<xplane::RrefPair>{{s.index, 1.0f}});
        else return EmulatedSimulator::say("error: junk short|long|unknown|index|flood|foreign");
        if (kind == "foreign") {
            platform::Socket other(platform::openUdpSocket());
            // Another loopback address and a port chosen by the system, so the client sees a
            // sender it never subscribed to.
            platform::bindSocket(other.get(), platform::Ipv4Endpoint{{127, 0, 0, 3}, 0});
            platform::sendDatagram(other.get(), m.data(), static_cast<int>(m.size()), s.to);
        } else {
            // A flood in bursts, so that the receiver's buffer does not simply drop it.
            const int bursts = kind == "flood" ? 40 : 1, perBurst = kind == "flood" ? 50 : 1;
            // A flood is 40 bursts of 50, 2000 datagrams in all. The pauses alone take about 200
            // ms, during which poll does not run and no regular answers go out.
            for (int b = 0; b < bursts; ++b) {
                for (int i = 0; i < perBurst; ++i)
                    platform::sendDatagram(socket_.get(), m.data(), static_cast<int>(m.size()), s.to);
                if (bursts > 1) platform::sleepMs(5);
            }
        }
        EmulatedSimulator::say("junk %s sent to %s", kind.c_str(), endpointText(s.to).c_str());
        // One client is enough; every subscription of it has the same address.
        return;
    }
    EmulatedSimulator::say("error: no subscriber for junk");
}

// Command names are case-sensitive. A known command with bad arguments prints its own error and
// still returns true, because the caller reports false as an unknown command.
bool XPlanePeer::run(const std::string& line) {
    const std::string command = line.substr(0, line.find(' '));
    const std::string rest = line.size() > command.size() ? trim(line.substr(command.size() + 1)) : std::string();
    if (command == "set") {
        const std::size_t eq = rest.find('=');
        if (eq == std::string::npos) {
            EmulatedSimulator::say("error: set PATH = VALUE");
            return true;
        }
        const std::string path = trim(rest.substr(0, eq));
        // Reads from just behind the first '=', skipping spaces: "set a = 5" stores 5 under "a".
        // Text that is not a number stores 0.
        setValue(path, std::strtof(rest.c_str() + eq + 1, nullptr));
        EmulatedSimulator::say("dataref %s = %g", path.c_str(), value(path));
    } else if (command == "get") {
        EmulatedSimulator::say("dataref %s = %g", rest.c_str(), value(rest));
    } else if (command == "stop") {
        running_ = false;
        // Clients must subscribe again after "start". The datarefs keep their values and the
        // socket stays bound, so the port is not given up.
        subscribers_.clear();
        EmulatedSimulator::say("X-Plane stopped");
    } else if (command == "start") {
        running_ = true;
        nextBeacon_ = 0;
        EmulatedSimulator::say("X-Plane started");
    } else if (command == "junk") {
        junk(rest);
    } else {
        return false;
    }
    return true;
}
