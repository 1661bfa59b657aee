/*
 * Links to X-Plane over one UDP socket: requests go out through send, while receive drains the
 * answers and take checks them and stores their values in the output rows. Nothing here waits for
 * an answer, so ReadOutputs and CheckConnection have to be called again and again, and either one
 * keeps the time of the last answer up to date. A subscription's place in subscriptions_ sets the
 * index it is asked under, and take turns an answer's index back into that place.
 * SetDataDefinition belongs after Attach, which itself asks only for the heartbeat and the
 * version.
 */
#include "interface/simlink/XPlaneComm.h"

#include <cmath>
#include <cstring>

#include "interface/base/Log.h"
#include "interface/simlink/XPlaneMessages.h"
#include "platform/Clock.h"

namespace {

constexpr const char* kTag = "XPlaneComm";

}  // namespace

// An empty clock falls back to the system's tick count.
XPlaneComm::XPlaneComm(const platform::Ipv4Endpoint& where, int versionMajor, Clock clock)
    : FSComm(Simulator::XPlane),
      where_(where),
      beaconMajor_(versionMajor),
      clock_(clock ? std::move(clock) : Clock(platform::tickCount)),
      logLimit_([](const std::string& sender, int count) {
          writeLog(kTag, "%d more datagrams from %s left out", count, sender.empty() ? "other senders" : sender.c_str());
      }) {
    simulatorMajor = versionMajor;
}

XPlaneComm::~XPlaneComm() { Detach(); }

std::string XPlaneComm::endpointText() const { return platform::endpointText(where_); }

std::uint16_t XPlaneComm::localPort() const {
    platform::Ipv4Endpoint local;
    return socket_.valid() && platform::localEndpoint(socket_.get(), local) == 0 ? local.port : 0;
}

// Until a version answer arrives version_ is 0, which fails the range test and gives 0. The test
// also keeps NaN and values too large for an int32 away from the cast; 120100.0 passes and reaches
// majorVersion as 120100.
int XPlaneComm::versionMajor() const {
    if (beaconMajor_ > 0) return beaconMajor_;
    // The internal version reads like the beacon's: 120000 and up for X-Plane 12.
    return version_ >= 10000.0f && version_ < 1.0e7f ? xplane::majorVersion(static_cast<std::int32_t>(version_)) : 0;
}

// Returns 1 when the socket took the whole datagram. UDP confirms nothing, so this does not tell
// that X-Plane received it.
int XPlaneComm::send(const std::vector<std::uint8_t>& datagram) {
    if (!socket_.valid()) return 0;
    return platform::sendDatagram(socket_.get(), datagram.data(), static_cast<int>(datagram.size()), where_) ==
                   static_cast<int>(datagram.size())
               ? 1
               : 0;
}

int XPlaneComm::Attach() {
    if (attached) return 0;
    socket_ = platform::Socket(platform::openUdpSocket());
    // Port 0 lets the system pick a free port; X-Plane sends its answers back to it.
    if (!socket_.valid() || platform::bindSocket(socket_.get(), platform::anyAddress(0)) != 0) {
        writeLog(kTag, "no UDP socket for X-Plane at %s (error %d)", endpointText().c_str(), platform::lastSocketError());
        socket_.close();
        return 0;
    }
    // The results are not checked: a request that gets lost shows up as silence.
    send(xplane::rrefRequest(kHeartbeatRate, kHeartbeatIndex, kHeartbeatDataref));
    send(xplane::rrefRequest(kHeartbeatRate, kVersionIndex, kVersionDataref));
    attached = 1;
    running = 1;
    answered_ = false;
    // Starting the silence clock here gives X-Plane the full kSilenceMs for its first answer.
    lastAnswer_ = clock_();
    lostLogged_ = false;
    return 1;
}

int XPlaneComm::Detach() {
    // The test is on the socket and not on attached, because CheckConnection clears attached while
    // the socket is still open. A lost link thus still ends its subscriptions here.
    if (!socket_.valid()) return -1;
    unsubscribeRows();
    send(xplane::rrefRequest(0, kHeartbeatIndex, kHeartbeatDataref));
    send(xplane::rrefRequest(0, kVersionIndex, kVersionDataref));
    socket_.close();
    attached = 0;
    running = 0;
    return 0;
}

// Rate 0 ends a subscription. The index must be the one it was asked under, so the list is cleared
// only after the loop; three entries end as indices 2, 3 and 4.
void XPlaneComm::unsubscribeRows() {
    for (std::size_t i = 0; i < subscriptions_.size(); ++i)
        send(xplane::rrefRequest(0, kFirstRowIndex + static_cast<std::int32_t>(i), subscriptions_[i].dataref));
    subscriptions_.clear();
}

void XPlaneComm::subscribeRows() {
    for (int i = 0; i < outputCount && outputTable; ++i) {
        const OutputRow& row = outputTable[i];
        if (row.sourceKind != kSourceDataref || !row.dataref.path || !row.dataref.path[0]) continue;
        const std::string dataref = xplane::datarefText(row.dataref.path, row.dataref.index);
        const int rate = row.dataref.rate > 0 ? row.dataref.rate : kDefaultRate;
        // Looked up anew for each row, since push_back below may move the elements and leave an
        // older pointer dangling.
        Subscription* same = nullptr;
        for (Subscription& s : subscriptions_)
            if (s.dataref == dataref) same = &s;
        if (!same) {
            subscriptions_.push_back({dataref, rate, {}});
            same = &subscriptions_.back();
        }
        same->rows.push_back(i);
        if (rate > same->rate) same->rate = rate;
    }
    // Requests go out only after all rows are merged, because a later row can still raise a rate:
    // rows asking 5 and 30 for one dataref make a single request at 30.
    for (std::size_t i = 0; i < subscriptions_.size(); ++i)
        send(xplane::rrefRequest(subscriptions_[i].rate, kFirstRowIndex + static_cast<std::int32_t>(i),
                                 subscriptions_[i].dataref));
    writeLog(kTag, "%d datarefs subscribed at %s", static_cast<int>(subscriptions_.size()), endpointText().c_str());
}

void XPlaneComm::SetDataDefinition(const OutputRow* table, int count) {
    // The old list must be ended before it is replaced. subscribeRows takes the table from
    // outputTable and outputCount, so it runs after AllocateValues.
    unsubscribeRows();
    AllocateValues(table, count);
    subscribeRows();
}

void XPlaneComm::refuse(const std::string& sender, const char* why, const std::string& detail) {
    // Counted by sender and reason: one flood of a kind hides no other kind.
    if (logLimit_.allow(sender + " (" + why + ")", clock_()))
        writeLog(kTag, "datagram from %s left out: %s", sender.c_str(), detail.empty() ? why : detail.c_str());
}

bool XPlaneComm::take(const std::uint8_t* data, std::size_t size, const platform::Ipv4Endpoint& from) {
    const std::string sender = platform::endpointText(from);
    // The source port of answers is not X-Plane's receiving port: only the address counts.
    if (!platform::sameAddress(from, where_)) {
        refuse(sender, "foreign address", {});
        return false;
    }
    std::vector<xplane::RrefPair> pairs;
    const xplane::Refusal r = xplane::parseRrefAnswer({data, size}, pairs);
    if (r != xplane::Refusal::Ok) {
        refuse(sender, xplane::refusalText(r), {});
        return false;
    }
    // Pairs are judged one by one: an unknown index is refused, but the datagram still counts as
    // an answer if another pair was asked for.
    bool any = false;
    for (const xplane::RrefPair& pair : pairs) {
        const std::int32_t index = pair.index;
        if (index == kHeartbeatIndex) {
            any = true;
        } else if (index == kVersionIndex) {
            version_ = pair.value;
            // The bound is checked before the list is read. With three subscriptions, index 4
            // gives place 2 and is taken, while index 7 gives place 5 and is refused.
            any = true;
        } else if (index >= kFirstRowIndex && static_cast<std::size_t>(index - kFirstRowIndex) < subscriptions_.size()) {
            // One answer feeds all rows that share the dataref; infinities and NaN are stored as
            // 0.
            for (int row : subscriptions_[static_cast<std::size_t>(index - kFirstRowIndex)].rows)
                SetCurrent(row, std::isfinite(pair.value) ? static_cast<double>(pair.value) : 0.0);
            any = true;
        } else {
            refuse(sender, "index not asked for", "index " + std::to_string(index) + " not asked for");
        }
    }
    return any;
}

int XPlaneComm::receive() {
    if (!socket_.valid()) return 0;
    int taken = 0;
    // One byte more than the longest answer, so that a longer datagram shows as such.
    std::uint8_t buffer[xplane::kMaxDatagram + 1];
    for (int n = 0; n < kMaxDatagramsPerPass; ++n) {
        // A timeout of 0 only polls, so a pass ends as soon as the queue is empty.
        if (platform::waitReadable(socket_.get(), 0) != 1) break;
        platform::Ipv4Endpoint from;
        const int size = platform::receiveDatagram(socket_.get(), buffer, sizeof buffer, from);
        // A refused earlier send can surface as a receive error: nothing to take.
        if (size < 0) continue;
        const std::uint32_t now = clock_();
        // The second starts with the first datagram after the previous one has run out. Unsigned
        // subtraction stays right when the tick count wraps.
        if (now - secondStart_ >= 1000) {
            secondStart_ = now;
            inThisSecond_ = 0;
        }
        // Datagrams 1 to 500 go on to take; the 501st is logged, and it and the later ones are
        // dropped without touching lastAnswer_.
        if (++inThisSecond_ > kFloodPerSecond) {
            if (inThisSecond_ == kFloodPerSecond + 1)
                refuse(platform::endpointText(from), "flood", "flood, more than 500 datagrams in a second");
            continue;
        }
        if (take(buffer, static_cast<std::size_t>(size), from)) {
            ++taken;
            answered_ = true;
            lastAnswer_ = now;
        }
    }
    // Runs even when nothing arrived, so the limit's time moves on after the traffic stops.
    logLimit_.tick(clock_());
    return taken;
}

// Returns 1 even when no answer came; a lost link is reported by CheckConnection alone.
int XPlaneComm::ReadOutputs() {
    receive();
    DecodeOutputs(true);
    return 1;
}

int XPlaneComm::CheckConnection() {
    if (!attached) return 0;
    // Queued answers are taken before the silence is measured. After a 4000 ms stall of the
    // caller, a waiting answer sets lastAnswer_ to now and the link is kept.
    receive();
    if (clock_() - lastAnswer_ > kSilenceMs) {
        if (!lostLogged_)
            writeLog(kTag, "X-Plane at %s: no answer for %u ms, link lost", endpointText().c_str(),
                     static_cast<unsigned>(kSilenceMs));
        lostLogged_ = true;
        running = 0;
        attached = 0;
        return 0;
    }
    return 1;
}

// Like WriteDataref, returns 1 once the request is sent; whether X-Plane acted on it is not known.
int XPlaneComm::RunCommand(const char* path) {
    if (!path || !path[0]) return 0;
    return send(xplane::cmndRequest(path));
}

int XPlaneComm::WriteDataref(const DatarefName& name, float value) {
    if (!name.path || !name.path[0]) return 0;
    return send(xplane::drefRequest(value, xplane::datarefText(name.path, name.index)));
}
