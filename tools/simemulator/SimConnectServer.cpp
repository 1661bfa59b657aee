/*
 * Plays the simulator's end of SimConnect for the emulator: clients' calls arrive as frames on a
 * channel per connection, and answers go back as messages on the same channel. accept adds a
 * connection; poll then has to be called regularly, as it hands waiting frames to handle and, once
 * per emulated frame, sends out data that is due. Definitions, requests and event ids belong to
 * one connection, while the variables in sim_ and the client-data areas are shared by all. So what
 * one client sets reaches another through serveRequests or serveInputEvents, and a set client-data
 * area is passed on at once by clientDataChanged.
 */
#include "tools/simemulator/SimConnectServer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "interface/simlink/SimConnectApi.h"
#include "interface/simlink/SimEvents.h"
#include "platform/Atoms.h"
#include "platform/ByteOrder.h"

namespace {

// Function numbers: positions in simconnect::kFunctionNames, then the optional
// functions that reach the emulator.
enum Fn : std::uint32_t {
    // The order is part of the protocol: handle switches on the number at the head of a client's
    // frame, so a name inserted in the middle shifts the meaning of those after it.
    FnOpen, FnClose, FnCallDispatch, FnRequestDataOnSimObject, FnSubscribeToSystemEvent,
    FnAddToDataDefinition, FnClearDataDefinition, FnMapClientEventToSimEvent, FnTransmitClientEvent,
    FnMapClientDataNameToID, FnAddToClientDataDefinition, FnRequestClientData, FnSetClientData,
    FnClearClientDataDefinition, FnRequestDataOnSimObjectType, FnSetNotificationGroupPriority,
    FnAddClientEventToNotificationGroup, FnRequestSystemState, FnClearInputGroup,
    FnSetDataOnSimObject, FnTransmitClientEventEx1,
    FnEnumerateInputEvents, FnSubscribeInputEvent, FnUnsubscribeInputEvent, FnGetInputEvent, FnSetInputEvent,
};

constexpr std::uint32_t kMessageVersion = 4;

// Makes system event and state names match in any case. The cast to unsigned char is needed
// because tolower is undefined for negative char values.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// 0 means "not one of these strings"; objectData and setData then go on to the number types.
std::uint32_t stringSize(std::uint32_t type) {
    switch (type) {
    case simconnect::kTypeString8: return 8;
    case simconnect::kTypeString32: return 32;
    case simconnect::kTypeString64: return 64;
    case simconnect::kTypeString128: return 128;
    case simconnect::kTypeString256: return 256;
    case simconnect::kTypeString260: return 260;
    default: return 0;
    }
}

// The sizes of client-data datums given as negative types.
std::uint32_t clientDatumSize(std::uint32_t sizeOrType) {
    // The type arrives unsigned, so -3 comes in as 4294967293 and has to be read as signed to
    // match. Other values are a size in bytes as they stand, up to the limit of an area. 0 marks a
    // datum handle refuses.
    switch (static_cast<std::int32_t>(sizeOrType)) {
    case -1: return 1;
    case -2: return 2;
    case -3: return 4;
    case -4: return 8;
    case -5: return 4;
    case -6: return 8;
    default: return sizeOrType <= simconnect::kClientDataMax ? sizeOrType : 0;
    }
}

// Starts a message with its size still 0; finish must patch it once the body is written.
FrameWriter header(std::uint32_t id) {
    FrameWriter w;
    w.u32(0).u32(kMessageVersion).u32(id);
    return w;
}

// Returns a reference to the writer's own bytes, so w has to live until the message is sent or
// copied.
std::vector<std::uint8_t>& finish(FrameWriter& w) {
    w.patchU32(0, static_cast<std::uint32_t>(w.bytes().size()));
    return w.bytes();
}

// Seven words follow the three of the header, so the values begin at byte 40: two 64-bit floats
// make a message of 56 bytes. The two 1s say entry 1 of 1; count is the number of datums, not of
// bytes.
std::vector<std::uint8_t> dataMessage(std::uint32_t id, std::uint32_t request, std::uint32_t define,
                                      std::uint32_t count, const std::vector<std::uint8_t>& data) {
    FrameWriter w = header(id);
    w.u32(request).u32(simconnect::kUserObject).u32(define).u32(0).u32(1).u32(1).u32(count);
    w.raw(data.data(), static_cast<std::uint32_t>(data.size()));
    return finish(w);
}

// The name after "L:" of a local variable's datum; empty for any other datum.
std::string localName(const std::string& datum) {
    // Works on the key, not on the name as the client wrote it. "L:" with nothing after it counts
    // as no local variable, since the size must exceed 2.
    const std::string k = EmulatedSimulator::key(datum);
    return k.size() > 2 && k[0] == 'L' && k[1] == ':' ? k.substr(2) : std::string();
}

}  // namespace

bool SimConnectServer::hasLocalVariables() const {
    const EmulatedSimulator::Kind k = sim_.kind();
    return k == EmulatedSimulator::Kind::Prepar3d64 || k == EmulatedSimulator::Kind::Msfs2020 ||
           k == EmulatedSimulator::Kind::Msfs2024;
}

bool SimConnectServer::hasInputEvents() const {
    const EmulatedSimulator::Kind k = sim_.kind();
    return k == EmulatedSimulator::Kind::Msfs2020 || k == EmulatedSimulator::Kind::Msfs2024;
}

// A hash can't be turned back into its name, so the events are hashed one by one until one
// matches. Empty means there is no such event.
std::string SimConnectServer::inputEventNamed(std::uint64_t hash) const {
    for (const auto& [name, value] : sim_.inputEvents())
        if (EmulatedSimulator::inputEventHash(name) == hash) return name;
    return {};
}

// Answers with as many messages as the list needs, each telling its page number, from 0, and the
// number of pages. If a page held 10, then 25 events would give (25 + 9) / 10 = 3 pages of 10, 10
// and 5.
void SimConnectServer::listInputEvents(Connection& c, std::uint32_t requestId) {
    const auto& events = sim_.inputEvents();
    const auto total = static_cast<std::uint32_t>(events.size());
    // An empty list still gives one page with a count of 0, so the client gets an answer to its
    // request.
    const std::uint32_t pages = total == 0 ? 1 : (total + kInputEventsPerPage - 1) / kInputEventsPerPage;
    // Runs on across the pages; it is not reset for each one.
    auto it = events.begin();
    for (std::uint32_t page = 0; page < pages; ++page) {
        const std::uint32_t count = std::min(kInputEventsPerPage, total - page * kInputEventsPerPage);
        FrameWriter w = header(simconnect::RecvEnumerateInputEvents);
        w.u32(requestId).u32(count).u32(page).u32(pages);
        for (std::uint32_t k = 0; k < count; ++k, ++it) {
            // Names have a fixed width in the message: the rest is zeros, and a longer name is cut
            // so that its last byte stays 0.
            char name[simconnect::kInputEventNameSize] = {};
            std::snprintf(name, sizeof name, "%s", it->first.c_str());
            w.raw(reinterpret_cast<const std::uint8_t*>(name), sizeof name);
            w.u64(EmulatedSimulator::inputEventHash(it->first)).u32(simconnect::kInputEventTypeDouble);
        }
        send(c, finish(w));
    }
    EmulatedSimulator::say("simconnect input events listed: %u", static_cast<unsigned>(total));
}

// Compares values once per frame, so of several changes between two frames only the last is told,
// and a value that went back to the one last heard isn't told at all.
void SimConnectServer::serveInputEvents(Connection& c) {
    for (auto& [hash, followed] : c.inputSubscriptions) {
        const double now = sim_.inputEvent(followed.name);
        if (now == followed.heard) continue;
        followed.heard = now;
        FrameWriter w = header(simconnect::RecvSubscribeInputEvent);
        w.u64(hash).u32(simconnect::kInputEventTypeDouble).f64(now);
        send(c, finish(w));
    }
}

// Reads the blob as packed values in the order of the definition. It stops at the first value the
// blob is too short for; those before it stay set.
void SimConnectServer::setData(const std::vector<Datum>& definition, const std::vector<std::uint8_t>& blob) {
    FrameReader in(blob.data(), blob.size());
    for (const Datum& d : definition) {
        double v = 0;
        // Texts are stepped over without setting anything, so that the values after them are read
        // from the right place.
        if (std::uint32_t n = stringSize(d.type)) {
            if (!in.skip(n)) return;
            continue;
        }
        if (d.type == simconnect::kTypeInt32) {
            std::uint32_t i = 0;
            if (!in.u32(i)) return;
            // By way of the signed type, so that 0xFFFFFFFF becomes -1 and not 4294967295.
            v = static_cast<std::int32_t>(i);
        } else if (d.type == simconnect::kTypeFloat32) {
            float f = 0;
            if (!in.f32(f)) return;
            v = f;
        } else if (d.type == simconnect::kTypeInt64) {
            std::uint64_t i = 0;
            if (!in.u64(i)) return;
            v = static_cast<double>(static_cast<std::int64_t>(i));
        } else {
            // Every type not named above is read as a 64-bit float, the same fallback objectData
            // writes with.
            if (!in.f64(v)) return;
        }
        if (const std::string local = localName(d.name); !local.empty()) {
            sim_.setLocalVariable(local, v);
            EmulatedSimulator::say("lvar %s = %g", local.c_str(), v);
        } else {
            sim_.setVariable(d.name, v);
            EmulatedSimulator::say("variable %s = %g", EmulatedSimulator::key(d.name).c_str(), v);
        }
    }
}

// The atom's text is the name of the channel the client made. Returns 1 when the connection is
// taken; with 0, for an atom without a name or a channel that doesn't open, nothing is kept.
std::intptr_t SimConnectServer::accept(std::uintptr_t atom) {
    char name[platform::kMaxAtomName + 1] = {};
    if (!platform::globalAtomName(static_cast<platform::Atom>(atom), name, sizeof name)) return 0;
    auto c = std::make_unique<Connection>();
    if (!c->channel.open(name)) return 0;
    // Only a client that gave SimConnect_Open an event made it.
    c->dataEvent.open(SimConnectChannel::dataEventName(name).c_str());
    c->channel.setServerState(SimConnectChannel::ServerAccepted);
    connections_.push_back(std::move(c));
    return 1;
}

void SimConnectServer::send(Connection& c, std::vector<std::uint8_t>& message) {
    // A client that does not dispatch loses what does not fit, as with a full
    // pipe; one that has not read for long (its process died) is let go.
    if (c.channel.sendToClient(message)) {
        // fullSince is 0 as long as messages fit, so one that gets through ends the time counted
        // as full.
        c.fullSince = 0;
        // Raised after the message is in the channel, so that a client woken by it finds something
        // to read.
        c.dataEvent.raise();
    } else if (c.fullSince == 0) {
        c.fullSince = now_ | 1;
    } else if (now_ - c.fullSince >= kLostAfterMs) {
        // Only marked here, because the callers still use c and may be looping over connections_;
        // poll removes it.
        c.lost = true;
    }
}

// Names the failing call by its number on this connection, which handle has already counted up.
// index tells which parameter was at fault, 0 for none in particular.
void SimConnectServer::sendException(Connection& c, std::uint32_t exception, std::uint32_t index) {
    FrameWriter w = header(simconnect::RecvException);
    w.u32(exception).u32(c.calls).u32(index);
    send(c, finish(w));
    EmulatedSimulator::say("simconnect exception %u on call %u", static_cast<unsigned>(exception),
                   static_cast<unsigned>(c.calls));
}

// eventId is the number this client chose when it subscribed, so the same event can have another
// id for each client.
void SimConnectServer::sendEvent(Connection& c, std::uint32_t eventId, std::uint32_t data) {
    FrameWriter w = header(simconnect::RecvEvent);
    w.u32(0).u32(eventId).u32(data);
    send(c, finish(w));
}

void SimConnectServer::systemEvent(const char* name, std::uint32_t data) {
    for (auto& c : connections_) {
        auto it = c->systemEvents.find(lower(name));
        if (it != c->systemEvents.end()) sendEvent(*c, it->second, data);
    }
}

// Tells the change in both forms a client can subscribe to: as SimStart or SimStop, and as Sim
// with 1 or 0. It doesn't set sim_.running, which serveRequests goes by.
void SimConnectServer::flightChanged(bool running) {
    systemEvent(running ? "SimStart" : "SimStop", 0);
    systemEvent("Sim", running ? 1 : 0);
}

// The message goes into the channel before the state changes. The connections stay in the list;
// poll takes them out when the client closes or is lost.
void SimConnectServer::quit() {
    for (auto& c : connections_) {
        FrameWriter w = header(simconnect::RecvQuit);
        send(*c, finish(w));
        c->channel.setServerState(SimConnectChannel::ServerGone);
    }
}

// An area comes into being at full size and filled with zeros when first asked for, so it can be
// read before anyone has set it.
std::vector<std::uint8_t>& SimConnectServer::area(const std::string& name) {
    auto it = areas.find(name);
    if (it == areas.end()) it = areas.emplace(name, std::vector<std::uint8_t>(simconnect::kClientDataMax, 0)).first;
    return it->second;
}

// Packs the values in the order of the definition, with no padding between them. An unknown
// definition gives no bytes.
std::vector<std::uint8_t> SimConnectServer::objectData(const Connection& c, std::uint32_t defineId) const {
    FrameWriter w;
    auto it = c.definitions.find(defineId);
    if (it == c.definitions.end()) return {};
    for (const Datum& d : it->second) {
        const bool isTitle = EmulatedSimulator::key(d.name) == "TITLE";
        const std::string local = localName(d.name);
        // The title is text and has no number, so it must not be looked up as a variable; its 0 is
        // never written.
        const double v = isTitle ? 0.0 : !local.empty() ? sim_.localVariable(local) : sim_.variable(d.name);
        if (std::uint32_t n = stringSize(d.type)) {
            char text[64];
            std::snprintf(text, sizeof text, "%g", v);
            // A variable asked for as a string goes out as its number in text, so 2.5 becomes
            // "2.5".
            w.fixedText(isTitle ? sim_.title.c_str() : text, n);
        } else if (d.type == simconnect::kTypeInt32) {
            // Cuts towards zero, so 2.9 gives 2 and -2.9 gives -2; going through the signed type
            // keeps the sign bits.
            w.u32(static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
        } else if (d.type == simconnect::kTypeInt64) {
            const auto i = static_cast<std::int64_t>(v);
            // Written as two words, low half first: 4294967297 goes out as 1 and 1.
            w.u32(static_cast<std::uint32_t>(i)).u32(static_cast<std::uint32_t>(static_cast<std::uint64_t>(i) >> 32));
        } else if (d.type == simconnect::kTypeFloat32) {
            w.f32(static_cast<float>(v));
        } else {
            w.f64(v);
        }
    }
    return w.bytes();
}

// Empty when the area or the definition is unknown, which serveRequests takes as nothing to send
// yet. A request may therefore come before its definition.
std::vector<std::uint8_t> SimConnectServer::clientData(Connection& c, std::uint32_t areaId, std::uint32_t defineId) {
    auto name = c.areaNames.find(areaId);
    if (name == c.areaNames.end()) return {};
    const std::vector<std::uint8_t>& bytes = area(name->second);
    std::vector<std::uint8_t> out;
    auto def = c.clientDefinitions.find(defineId);
    if (def == c.clientDefinitions.end()) return out;
    for (const ClientDatum& d : def->second) {
        // Compared in two steps because offset + size could overflow. Were the area 100 bytes
        // long, a datum of 4 at offset 98 would be left out, since 4 > 2.
        if (d.offset > bytes.size() || d.size > bytes.size() - d.offset) continue;
        out.insert(out.end(), bytes.begin() + d.offset, bytes.begin() + d.offset + d.size);
    }
    return out;
}

// Sends each request that is due. onSet is true only when a client-data area was just changed,
// which makes the on-set requests due again.
void SimConnectServer::serveRequests(Connection& c, std::uint32_t now, bool onSet) {
    // Period 1 is due until sent, 4 once a second, 0 never, and others on each call. Last sent at
    // 5000, a period 4 request isn't due at 5900 but is at 6000; the unsigned difference stays
    // right when the clock wraps. On-set arrives as a flag because only client-data requests have
    // it.
    auto due = [now](std::uint32_t period, bool sent, std::uint32_t lastTick, bool onSetPeriod, bool set) {
        if (period == 1) return !sent;
        if (onSetPeriod) return !sent || set;
        if (period == 4) return !sent || now - lastTick >= 1000;
        return period != 0;
    };
    // Object data rests while no flight is running; client data further down goes on.
    if (sim_.running) {
        for (Request& r : c.requests) {
            if (!due(r.period, r.sent, r.lastTick, false, false)) continue;
            auto defs = c.definitions.find(r.defineId);
            // Not marked as sent, so even a request for a single answer waits until its definition
            // has datums.
            if (defs == c.definitions.end() || defs->second.empty()) continue;
            std::vector<std::uint8_t> data = objectData(c, r.defineId);
            // The first answer always goes out. lastTick stays as it was when nothing changed, so
            // a once-a-second request whose second is over is looked at on each call until its
            // value changes.
            if ((r.flags & simconnect::kFlagChanged) && r.sent && data == r.last) continue;
            auto message = dataMessage(simconnect::RecvSimObjectData, r.requestId, r.defineId,
                                       static_cast<std::uint32_t>(defs->second.size()), data);
            // Taken before sending, since the client can wake and note the arrival before send
            // returns.
            const std::uint64_t leaving = EmulatedSimulator::clockMicros();
            send(c, message);
            // When the values left the simulator, for timing what the client does with them.
            if (EmulatedSimulator::stamping())
                EmulatedSimulator::sayAt(leaving, "simconnect data sent: request %u", static_cast<unsigned>(r.requestId));
            r.last = std::move(data);
            r.sent = true;
            r.lastTick = now;
        }
    }
    for (ClientRequest& r : c.clientRequests) {
        if (!due(r.period, r.sent, r.lastTick, r.period == simconnect::kClientPeriodOnSet, onSet)) continue;
        std::vector<std::uint8_t> data = clientData(c, r.areaId, r.defineId);
        if (data.empty()) continue;
        if ((r.flags & simconnect::kFlagChanged) && r.sent && data == r.last) continue;
        auto count = c.clientDefinitions.count(r.defineId) ? c.clientDefinitions[r.defineId].size() : 0;
        auto message = dataMessage(simconnect::RecvClientData, r.requestId, r.defineId,
                                   static_cast<std::uint32_t>(count), data);
        send(c, message);
        r.last = std::move(data);
        r.sent = true;
        r.lastTick = now;
    }
}

// Must be called after the bytes of the area are written, as the requests are answered from them
// at once. It passes the time of the last frame, so these answers are timed by the same clock as
// the regular ones.
void SimConnectServer::clientDataChanged(const std::string& name) {
    for (auto& c : connections_) {
        // A client may have mapped the area under several ids; the flag makes sure it is served
        // once.
        bool uses = false;
        for (auto& [id, areaName] : c->areaNames)
            if (areaName == name) uses = true;
        if (uses) serveRequests(*c, lastFrame_, true);
    }
}

void SimConnectServer::poll(std::uint32_t now) {
    // Set before any frame is handled, because send measures with it how long a channel has been
    // full.
    now_ = now;
    for (std::size_t i = 0; i < connections_.size();) {
        Connection& c = *connections_[i];
        if (c.channel.clientState() == SimConnectChannel::ClientClosed || c.lost) {
            EmulatedSimulator::say("simconnect client %s: %s", c.lost ? "lost" : "closed", c.name.c_str());
            c.channel.close();
            // i is not advanced, as the next connection moves into this place. c is gone from here
            // on, which is why its name is printed and its channel closed first.
            connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        c.channel.beat();
        // Empties the channel before the frame below, so that requests and definitions made by now
        // already count in it.
        std::vector<std::uint8_t> frame;
        while (c.channel.takeForServer(frame)) handle(c, frame);
        ++i;
    }
    if (now - lastFrame_ >= kFrameMs) {
        // Set to now rather than moved on by kFrameMs, so a long pause is followed by one frame
        // and not by a burst to catch up.
        lastFrame_ = now;
        for (auto& c : connections_) {
            serveRequests(*c, now, false);
            serveInputEvents(*c);
        }
    }
}

// A frame holds the function number, the time of the call and then the arguments, which must be
// read in the order the client wrote them. One too short for the first two is dropped without an
// answer; missing arguments are mostly answered with an exception.
void SimConnectServer::handle(Connection& c, const std::vector<std::uint8_t>& frame) {
    FrameReader in(frame.data(), frame.size());
    std::uint32_t fn = 0;
    std::uint64_t called = 0;  // when the client made the call
    if (!in.u32(fn) || !in.u64(called)) return;
    if (fn == SimConnectChannel::kDataTaken) {
        // No call: when a data message reached the client, for timing what it does with it.
        std::uint32_t request = 0;
        if (in.u32(request) && EmulatedSimulator::stamping())
            EmulatedSimulator::sayAt(called, "simconnect data taken: request %u", static_cast<unsigned>(request));
        return;
    }
    // Counted only for real calls, after the timing note above has returned, as sendException
    // reports this number to the client.
    ++c.calls;
    std::uint32_t a = 0, b = 0, d = 0, e = 0, f = 0;
    float epsilon = 0;
    std::string s1, s2;
    std::vector<std::uint8_t> blob;
    switch (fn) {
    case FnOpen: {
        in.text(c.name);
        EmulatedSimulator::say("simconnect client open: %s", c.name.c_str());
        FrameWriter w = header(simconnect::RecvOpen);
        w.fixedText(sim_.windowTitle(), simconnect::kOpenNameSize);
        w.u32(sim_.majorVersion()).u32(0).u32(61637).u32(0);  // application version
        w.u32(10).u32(0).u32(61259).u32(0);       // SimConnect version
        w.u32(0).u32(0);
        send(c, finish(w));
        break;
    }
    case FnRequestDataOnSimObject: {
        if (!in.u32(a) || !in.u32(b) || !in.u32(d) || !in.u32(e) || !in.u32(f)) return sendException(c, 2, 0);
        // A request with a known id replaces the old one and starts unsent, so its data goes out
        // again even if unchanged. With the period "never" it is only removed.
        std::erase_if(c.requests, [a](const Request& r) { return r.requestId == a; });
        if (e != simconnect::kPeriodNever) c.requests.push_back({a, b, e, f, {}, false, 0});
        break;
    }
    case FnSubscribeToSystemEvent:
        if (!in.u32(a) || !in.text(s1)) return sendException(c, 2, 0);
        // Stored in lower case because systemEvent looks it up that way. Subscribing again to the
        // same name replaces the id.
        c.systemEvents[lower(s1)] = a;
        // The "Sim" event tells the state at once, and then every change.
        if (lower(s1) == "sim") sendEvent(c, a, sim_.running ? 1 : 0);
        break;
    case FnAddToDataDefinition:
        if (!in.u32(a) || !in.text(s1) || !in.text(s2) || !in.u32(b) || !in.f32(epsilon)) return sendException(c, 2, 0);
        if (const std::string local = localName(s1); !local.empty()) {
            // Only the 64-bit simulators read local variables through SimConnect.
            if (!hasLocalVariables() || !sim_.hasLocalVariable(local))
                return sendException(c, simconnect::kExceptionNameUnrecognized, 2);
        } else if (EmulatedSimulator::key(s1) != "TITLE" && !sim_.hasVariable(s1)) {
            return sendException(c, simconnect::kExceptionNameUnrecognized, 2);
        }
        // The order of these calls is the layout of the data message. A refused datum isn't added,
        // so the ones after it move up.
        c.definitions[a].push_back({s1, b});
        break;
    case FnClearDataDefinition:
        if (in.u32(a)) c.definitions.erase(a);
        break;
    case FnMapClientEventToSimEvent:
        if (!in.u32(a) || !in.text(s1)) return sendException(c, 2, 0);
        // Names that begin with # are taken without a look at the table of known events; any other
        // must be in it.
        if (s1.empty() || (s1[0] != '#' && findSimEventByName(s1.c_str()) < 0))
            return sendException(c, simconnect::kExceptionNameUnrecognized, 2);
        c.events[a] = s1;
        break;
    case FnTransmitClientEvent: {
        if (!in.u32(a) || !in.u32(b) || !in.u32(d)) return sendException(c, 2, 0);
        // b is the client's own id, so the event must have been mapped on this same connection
        // before.
        auto it = c.events.find(b);
        if (it == c.events.end()) return sendException(c, simconnect::kExceptionUnrecognizedId, 2);
        // When the event left the client, for timing what the client does.
        if (EmulatedSimulator::stamping())
            EmulatedSimulator::sayAt(called, "simconnect call TransmitClientEvent %s %u", it->second.c_str(),
                                     static_cast<unsigned>(d));
        sim_.applyEvent(it->second, d);
        break;
    }
    case FnSetDataOnSimObject: {
        if (!in.u32(a) || !in.u32(b) || !in.u32(d) || !in.u32(e) || !in.blob(blob)) return sendException(c, 2, 0);
        auto def = c.definitions.find(a);
        // The blob carries no types or names of its own; without the definition it can't be read.
        if (def == c.definitions.end()) return sendException(c, simconnect::kExceptionUnrecognizedId, 1);
        setData(def->second, blob);
        break;
    }
    case FnTransmitClientEventEx1: {
        // All five parameters must be there before the event is applied, so a short frame has no
        // effect on the simulator.
        std::uint32_t data[5] = {};
        if (!in.u32(a) || !in.u32(b) || !in.u32(d) || !in.u32(e)) return sendException(c, 2, 0);
        for (std::uint32_t& v : data)
            if (!in.u32(v)) return sendException(c, 2, 0);
        auto it = c.events.find(b);
        if (it == c.events.end()) return sendException(c, simconnect::kExceptionUnrecognizedId, 2);
        sim_.applyEventParameters(it->second, data);
        break;
    }
    case FnEnumerateInputEvents:
        if (!in.u32(a)) return sendException(c, 2, 0);
        if (!hasInputEvents()) return sendException(c, simconnect::kExceptionError, 0);
        listInputEvents(c, a);
        break;
    case FnSubscribeInputEvent:
    case FnUnsubscribeInputEvent:
    case FnGetInputEvent:
    case FnSetInputEvent: {
        std::uint64_t hash = 0;
        // Only FnGetInputEvent has a request id ahead of the hash. The test on fn comes first so
        // that the other three don't read part of the hash as one.
        if ((fn == FnGetInputEvent && !in.u32(a)) || !in.u64(hash)) return sendException(c, 2, 0);
        const std::string name = inputEventNamed(hash);
        if (!hasInputEvents() || name.empty()) return sendException(c, simconnect::kExceptionError, 1);
        if (fn == FnSubscribeInputEvent) {
            // Only changes are heard of, as from the simulator.
            c.inputSubscriptions[hash] = {name, sim_.inputEvent(name)};
            EmulatedSimulator::say("simconnect input event followed: %s", name.c_str());
        } else if (fn == FnUnsubscribeInputEvent) {
            c.inputSubscriptions.erase(hash);
        } else if (fn == FnGetInputEvent) {
            FrameWriter w = header(simconnect::RecvGetInputEvent);
            w.u32(a).u32(simconnect::kInputEventTypeDouble).f64(sim_.inputEvent(name));
            send(c, finish(w));
        } else {
            double v = 0;
            // The value must be exactly the 8 bytes of a double. It is copied out, as the bytes in
            // the blob need not be aligned for one.
            if (!in.blob(blob) || blob.size() != sizeof v) return sendException(c, simconnect::kExceptionError, 3);
            std::memcpy(&v, blob.data(), sizeof v);
            sim_.setInputEvent(name, v);
            EmulatedSimulator::say("input event %s = %g", name.c_str(), v);
        }
        break;
    }
    case FnMapClientDataNameToID:
        if (!in.text(s1) || !in.u32(a)) return sendException(c, 2, 0);
        c.areaNames[a] = s1;
        // Called for its effect: the area exists, zeroed, from the first mapping on.
        area(s1);
        break;
    case FnAddToClientDataDefinition:
        if (!in.u32(a) || !in.u32(b) || !in.u32(d)) return sendException(c, 2, 0);
        // Refused here, so that the definitions hold only datums with a real size.
        if (clientDatumSize(d) == 0) return sendException(c, simconnect::kExceptionDataError, 3);
        c.clientDefinitions[a].push_back({b, clientDatumSize(d)});
        break;
    case FnRequestClientData: {
        if (!in.u32(a) || !in.u32(b) || !in.u32(d) || !in.u32(e) || !in.u32(f)) return sendException(c, 2, 0);
        if (!c.areaNames.count(a)) return sendException(c, simconnect::kExceptionUnrecognizedId, 1);
        // As with object data, the same request id replaces the earlier request and starts it
        // afresh.
        std::erase_if(c.clientRequests, [b](const ClientRequest& r) { return r.requestId == b; });
        if (e != simconnect::kClientPeriodNever) c.clientRequests.push_back({a, b, d, e, f, {}, false, 0});
        break;
    }
    case FnSetClientData: {
        if (!in.u32(a) || !in.u32(b) || !in.u32(d) || !in.u32(e) || !in.blob(blob)) return sendException(c, 2, 0);
        auto name = c.areaNames.find(a);
        if (name == c.areaNames.end()) return sendException(c, simconnect::kExceptionUnrecognizedId, 1);
        std::vector<std::uint8_t>& bytes = area(name->second);
        std::size_t from = 0;
        auto def = c.clientDefinitions.find(b);
        if (def == c.clientDefinitions.end()) return sendException(c, simconnect::kExceptionUnrecognizedId, 2);
        // The blob is packed while the datums may lie apart. With datums of 4 bytes at 0 and 2
        // bytes at 100, blob bytes 0 to 3 go to 0 to 3, and 4 and 5 go to 100 and 101. A short
        // blob leaves the rest of the area as it was.
        for (const ClientDatum& datum : def->second) {
            // Bytes that fall past the end of the area are still counted in from, so the next
            // datum starts at its own bytes.
            for (std::uint32_t i = 0; i < datum.size && from < blob.size(); ++i, ++from)
                if (datum.offset + i < bytes.size()) bytes[datum.offset + i] = blob[from];
        }
        EmulatedSimulator::say("clientdata %s set %u bytes", name->second.c_str(), static_cast<unsigned>(blob.size()));
        // Runs before the clients are served: what the callback changes in the area, such as a
        // control it takes and clears, is already in what they receive.
        if (onClientDataSet) onClientDataSet(name->second);
        clientDataChanged(name->second);
        break;
    }
    case FnClearClientDataDefinition:
        if (in.u32(a)) c.clientDefinitions.erase(a);
        break;
    case FnRequestSystemState: {
        if (!in.u32(a) || !in.text(s1)) return sendException(c, 2, 0);
        FrameWriter w = header(simconnect::RecvSystemState);
        const bool sim = lower(s1) == "sim";
        // "Sim" is answered in the number, with an empty text; any other state gets 0 and the
        // title.
        w.u32(a).u32(sim ? (sim_.running ? 1 : 0) : 0).f32(0).fixedText(sim ? "" : sim_.title.c_str(), 260);
        send(c, finish(w));
        break;
    }
    // Accepted with no effect and no answer. They have to be listed, because the default answers
    // with an exception.
    case FnRequestDataOnSimObjectType:
    case FnSetNotificationGroupPriority:
    case FnAddClientEventToNotificationGroup:
    case FnClearInputGroup:
        break;
    default:
        sendException(c, simconnect::kExceptionError, 0);
        break;
    }
}
