/*
 * Looks for X-Plane in small steps that do not wait for the network: each call of find reads the
 * beacons that have arrived, then moves one candidate link forward from attaching through its
 * first answer to handover. target picks the address, and the candidate stays in candidate_
 * between calls, so find must be called repeatedly until it returns a link. configure and
 * setBeaconPort belong before the first find, because the beacon socket is opened once and a
 * candidate already made keeps its address.
 */
#include "interface/simlink/XPlaneFinder.h"

#include <cstdlib>
#include <cstring>

#include "interface/base/Log.h"
#include "interface/simlink/XPlaneMessages.h"
#include "platform/Clock.h"

namespace {

constexpr const char* kTag = "XPlaneFinder";
using platform::endpointText;
using platform::sameAddress;

// "a.b.c.d" into `out`; false for anything else.
bool dottedAddress(const std::string& text, platform::Ipv4Endpoint& out) {
    int parts[4] = {};
    char rest = 0;
    if (std::sscanf(text.c_str(), "%d.%d.%d.%d%c", &parts[0], &parts[1], &parts[2], &parts[3], &rest) != 4) return false;
    for (int i = 0; i < 4; ++i) {
        if (parts[i] < 0 || parts[i] > 255) return false;
        out.address[i] = static_cast<std::uint8_t>(parts[i]);
    }
    return true;
}

}  // namespace

XPlaneFinder::XPlaneFinder(Clock clock)
    : clock_(clock ? std::move(clock) : Clock(platform::tickCount)),
      beaconPort_(xplane::kBeaconPort),
      logLimit_([](const std::string& sender, int count) {
          writeLog(kTag, "%d more beacon datagrams from %s left out", count,
                   sender.empty() ? "other senders" : sender.c_str());
      }) {}

bool XPlaneFinder::configure(const std::string& setting) {
    // Cleared first, so that an empty or refused setting leaves the finder on the beacon.
    configured_.reset();
    if (setting.empty()) return true;
    std::string host = setting;
    int port = xplane::kDefaultPort;
    // For "simpc:49001" the host becomes "simpc" and the port 49001. Without a colon the default
    // port stays.
    if (const std::size_t colon = setting.rfind(':'); colon != std::string::npos) {
        host = setting.substr(0, colon);
        const std::string digits = setting.substr(colon + 1);
        char* end = nullptr;
        const long p = std::strtol(digits.c_str(), &end, 10);
        // *end catches text after the number, as in "49001x"; the range test keeps the later cast
        // to 16 bits from changing the value.
        if (digits.empty() || *end != '\0' || p < 1 || p > 65535) {
            writeLog(kTag, "XPLANE %s: the port is no number from 1 to 65535; X-Plane is looked for by its beacon",
                     setting.c_str());
            return false;
        }
        port = static_cast<int>(p);
    }
    platform::Ipv4Endpoint where;
    // A host that is no dotted address is looked up by name, and only the first address found is
    // tried.
    if (!dottedAddress(host, where)) {
        std::vector<std::string> addresses;
        if (!platform::hostAddresses(host.c_str(), addresses) || addresses.empty() ||
            !dottedAddress(addresses.front(), where)) {
            writeLog(kTag, "XPLANE %s: no such computer; X-Plane is looked for by its beacon", setting.c_str());
            return false;
        }
    }
    where.port = static_cast<std::uint16_t>(port);
    configured_ = where;
    writeLog(kTag, "X-Plane is looked for at %s", endpointText(where).c_str());
    return true;
}

void XPlaneFinder::openBeaconSocket() {
    if (beaconTried_ || beaconPort_ == 0) return;
    // Set before anything can fail, so a failed attempt is not repeated on each find. With port 0
    // the flag stays clear and a port given later can still be opened.
    beaconTried_ = true;
    platform::Socket s(platform::openUdpSocket());
    if (!s.valid()) return;
    // X-Plane's other listeners on this computer share the port.
    platform::setSocketOption(s.get(), platform::SocketOption::ReuseAddress, 1);
    if (platform::bindSocket(s.get(), platform::anyAddress(beaconPort_)) != 0) {
        writeLog(kTag, "cannot listen for the X-Plane beacon on port %u (error %d)", beaconPort_,
                 platform::lastSocketError());
        return;
    }
    platform::Ipv4Endpoint group;
    std::memcpy(group.address, xplane::kBeaconGroup, 4);
    // The system's own interface for a beacon from another computer, loopback for
    // one from this computer; either may be missing.
    const bool anyJoined = platform::joinMulticastGroup(s.get(), group, platform::anyAddress(0)) == 0;
    const bool loopJoined = platform::joinMulticastGroup(s.get(), group, platform::loopbackAddress(0)) == 0;
    // One joined group is enough to go on; only when both joins fail is the socket given up.
    if (!anyJoined && !loopJoined) {
        writeLog(kTag, "cannot join the X-Plane beacon's group 239.255.1.1 (error %d)", platform::lastSocketError());
        return;
    }
    // Stored only after bind and join, so a valid beaconSocket_ means that beacons can arrive.
    beaconSocket_ = std::move(s);
}

void XPlaneFinder::readBeacons() {
    if (!beaconSocket_.valid()) return;
    std::uint8_t buffer[xplane::kMaxDatagram + 1];
    // The bound keeps a steady stream of datagrams from holding the caller in this loop.
    for (int n = 0; n < XPlaneComm::kMaxDatagramsPerPass; ++n) {
        if (platform::waitReadable(beaconSocket_.get(), 0) != 1) break;
        platform::Ipv4Endpoint from;
        const int size = platform::receiveDatagram(beaconSocket_.get(), buffer, sizeof buffer, from);
        if (size < 0) continue;
        const std::string sender = endpointText(from);
        xplane::Beacon beacon;
        const xplane::Refusal r = xplane::parseBeacon({buffer, static_cast<std::size_t>(size)}, beacon);
        if (r != xplane::Refusal::Ok || beacon.hostId != 1) {
            if (logLimit_.allow(sender, clock_()))
                writeLog(kTag, "beacon datagram from %s left out: %s", sender.c_str(),
                         r != xplane::Refusal::Ok ? xplane::refusalText(r) : "not X-Plane");
            continue;
        }
        BeaconSeen seen{from, xplane::majorVersion(beacon.version), beacon.computer};
        // The datagram's source port is replaced by the port named in the beacon, which is where
        // requests must go.
        seen.from.port = beacon.port;
        bool known = false;
        // Address and port together identify an X-Plane, so two on one computer are two entries. A
        // known one is updated in place, which keeps the order and with it the first beacon's
        // claim to be chosen.
        for (BeaconSeen& b : beacons_)
            if (sameAddress(b.from, seen.from) && b.from.port == seen.from.port) {
                b = seen;
                known = true;
            }
        if (known) continue;
        beacons_.push_back(seen);
        writeLog(kTag, "X-Plane %d beacon from %s (%s)", seen.major, endpointText(seen.from).c_str(),
                 seen.computer.c_str());
        const std::optional<BeaconSeen> chosen = target();
        if (beacons_.size() < 2 || !chosen) continue;
        for (BeaconSeen& other : beacons_) {
            // Entries at the chosen address are passed over whatever their port, since only the
            // address is compared.
            if (other.named || sameAddress(other.from, chosen->from)) continue;
            other.named = true;
            writeLog(kTag, "two X-Plane beacons: %s is linked (%s), %s is not", endpointText(chosen->from).c_str(),
                     configured_ ? "configured" : "the first", endpointText(other.from).c_str());
        }
    }
    logLimit_.tick(clock_());
}

// A configured address wins even when no beacon has been heard. Beacons from that address only add
// the major version; the port stays the configured one.
std::optional<XPlaneFinder::BeaconSeen> XPlaneFinder::target() const {
    if (configured_) {
        BeaconSeen seen{*configured_, 0, {}};
        for (const BeaconSeen& b : beacons_)
            if (sameAddress(b.from, *configured_)) seen.major = b.major;
        return seen;
    }
    if (beacons_.empty()) return std::nullopt;
    return beacons_.front();
}

std::unique_ptr<XPlaneComm> XPlaneFinder::find() {
    openBeaconSocket();
    readBeacons();
    const std::uint32_t now = clock_();
    if (!candidate_) {
        // The signed difference survives a wrap of the tick count: with now 0xFFFFFFF0 and
        // nextTry_ 0x64 it is -116, so the wait goes on.
        if (waiting_ && static_cast<std::int32_t>(now - nextTry_) < 0) return nullptr;
        const std::optional<BeaconSeen> to = target();
        if (!to) return nullptr;
        // The link gets the finder's clock, so both measure time alike.
        candidate_ = std::make_unique<XPlaneComm>(to->from, to->major, clock_);
        if (!candidate_->Attach()) {
            candidate_.reset();
            waiting_ = true;
            nextTry_ = now + kRetryMs;
            return nullptr;
        }
        candidateSince_ = now;
    }
    // Nobody else reads the candidate's socket before handover, so its answers are collected here.
    candidate_->receive();
    if (!candidate_->answered()) {
        if (now - candidateSince_ > XPlaneComm::kSilenceMs) {
            // waiting_ stays set from the first failed try until a link is handed over, so a run
            // of unanswered tries is logged once.
            if (!waiting_) writeLog(kTag, "no answer from X-Plane at %s", candidate_->endpointText().c_str());
            candidate_.reset();
            waiting_ = true;
            nextTry_ = now + kRetryMs;
            // A beacon heard long ago may be gone: the next try listens afresh.
            if (!configured_) beacons_.clear();
        }
        return nullptr;
    }
    // Only the first answer sets the time; later calls must not push the version wait forward.
    if (!answeredAt_) answeredAt_ = now;
    // A beacon heard after the link was made still names the version.
    if (const std::optional<BeaconSeen> to = target();
        to && to->major > 0 && sameAddress(to->from, candidate_->endpoint()))
        candidate_->setBeaconMajor(to->major);
    // With a first answer at 5000 and no version, calls up to 5999 return null. From 6000 on the
    // link is handed over with major 0, so a missing version delays it but does not block it.
    if (candidate_->versionMajor() == 0 && now - *answeredAt_ < kVersionWaitMs) return nullptr;
    waiting_ = false;
    // Reset for the next candidate, which needs a version wait of its own.
    answeredAt_.reset();
    // The move leaves candidate_ null, so the caller owns the link and the next find starts a new
    // search.
    std::unique_ptr<XPlaneComm> link = std::move(candidate_);
    const int major = link->versionMajor();
    if (major == 0)
        writeLog(kTag, "X-Plane's version is not known: no beacon from %s and %s gave none",
                 link->endpointText().c_str(), XPlaneComm::kVersionDataref);
    link->simulatorMajor = major;
    const std::string name = simulatorDisplayName(Simulator::XPlane, major);
    // A name longer than the title field is cut to fit and still ends in a null character.
    std::snprintf(link->title, sizeof link->title, "%s", name.c_str());
    link->titleChanged = 1;
    writeLog("FSCommMgr", "FS name = %s at %s", name.c_str(), link->endpointText().c_str());
    return link;
}
