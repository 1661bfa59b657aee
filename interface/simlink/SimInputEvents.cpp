/*
 * Turns input event names into the hashes SimConnect works with, then passes values both ways.
 * Names enter through add, poll asks for the aircraft's list, and receive hands each page to
 * takePage, which fills in hash and type and starts following where wanted. An event's index in
 * events_ is its slot: it is what add returns, what value requests are numbered by and what
 * receive reports. Until its name has been found in a list, an event can be neither followed nor
 * set.
 */
#include "interface/simlink/SimInputEvents.h"

#include <cctype>
#include <cstring>

#include "interface/base/Log.h"
#include "interface/simlink/SimConnectLibrary.h"
#include "platform/ByteOrder.h"

namespace {

constexpr const char* kTag = "FSXComm";
// More pages than any aircraft has: a count above it is taken for one page.
constexpr std::uint32_t kMaxPages = 4096;

// The length is passed in because a name inside a list page may fill its field and have no
// terminator.
bool sameName(const std::string& a, const char* b, std::size_t n) {
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

// The library and the handle are kept by reference, so both must outlive this object.
SimInputEvents::SimInputEvents(SimConnectLibrary& library, const simconnect::Handle& handle, bool available)
    : library_(library), handle_(handle), available_(available) {}

SimInputEvents::Event* SimInputEvents::find(const char* name) {
    return name ? find(name, std::strlen(name)) : nullptr;
}

// The pointer points into events_, so it is good only until add appends an event or clear empties
// the list.
SimInputEvents::Event* SimInputEvents::find(const char* name, std::size_t n) {
    for (Event& e : events_)
        if (sameName(e.name, name, n)) return &e;
    return nullptr;
}

// The conditions for unsubscribing mirror those under which follow subscribes. This has to come
// before events_ is emptied, as the hashes are lost with it.
void SimInputEvents::clear() {
    const auto unsubscribe = library_.loaded() ? library_.optionalFunctions().UnsubscribeInputEvent : nullptr;
    for (const Event& e : events_)
        if (unsubscribe && e.found && e.followed && e.type == simconnect::kInputEventTypeDouble)
            unsubscribe(handle_, e.hash);
    events_.clear();
    // generation_ is not reset, so a page still on its way from the old list does not carry the
    // next list's request id.
    restart();
    overdueLogged_ = unusableLogged_ = tooManyLogged_ = layoutLogged_ = false;
}

// A name already present keeps its slot, and its followed mark only goes from false to true: a
// later row that merely sets the event does not end the following.
int SimInputEvents::add(const char* name, bool followed) {
    if (!name || !*name) return -1;
    if (Event* e = find(name)) {
        if (followed && !e->followed) {
            // takePage passes over events already found, so one that gains its first reader after
            // the list came must be followed here.
            e->followed = true;
            if (e->found) follow(static_cast<int>(e - events_.data()));
        }
        return static_cast<int>(e - events_.data());
    }
    if (events_.size() >= static_cast<std::size_t>(kMaxEvents)) {
        if (!tooManyLogged_)
            writeLog(kTag, "More than %d input events: B:%s and later ones left alone", kMaxEvents, name);
        tooManyLogged_ = true;
        return -1;
    }
    Event& e = events_.emplace_back();
    e.name = name;
    e.followed = followed;
    restart();  // the list is asked for again with the new name in it
    return static_cast<int>(events_.size() - 1);
}

// GetInputEvent is not demanded, since only the starting value depends on it. A library not yet
// loaded is no reason to log, as a later poll may find it loaded.
bool SimInputEvents::usable() {
    if (!library_.loaded()) return false;
    const simconnect::OptionalFunctions& f = library_.optionalFunctions();
    if (available_ && f.EnumerateInputEvents && f.SubscribeInputEvent && f.SetInputEvent) return true;
    // Reading events_.front() needs at least one event; poll returns before calling this when
    // there is none.
    if (!unusableLogged_) {
        if (!available_)
            writeLog(kTag, "Input events need Flight Simulator 2020 or 2024: B:%s and any other left alone",
                     events_.front().name.c_str());
        else
            writeLog(kTag,
                     "SimConnect has no input events (EnumerateInputEvents, SubscribeInputEvent, SetInputEvent): "
                     "B:%s and any other left alone",
                     events_.front().name.c_str());
    }
    unusableLogged_ = true;
    return false;
}

// Only the state of the listing is reset. Events already found keep their hash and type and go on
// working while the new list is awaited.
void SimInputEvents::restart() {
    asked_ = false;
    pages_.clear();
    listed_ = false;
    attempts_ = 0;
    missing_ = false;
    relistTimed_ = false;
}

// Each call takes one step: wait to ask again, ask, or check for an overdue list. Times are
// compared by unsigned subtraction, which survives the tick counter's wrap: asked at 4294967000
// and now 704 gives 1000 ms.
void SimInputEvents::poll(std::uint32_t now) {
    if (events_.empty()) return;
    if (listed_) {
        if (!missing_ || attempts_ >= kListAttempts) return;
        // takePage has no clock, so the delay before the second list runs from the first poll
        // after the incomplete one.
        if (!relistTimed_) {
            relistTimed_ = true;
            relistAt_ = now;
        }
        if (now - relistAt_ < kRelistMs) return;
        relistTimed_ = false;
        listed_ = false;
        asked_ = false;
    }
    if (!asked_) {
        // asked_ stays false here, so the next poll tries again and no attempt is used up.
        if (!usable()) return;
        ++attempts_;
        ++generation_;
        asked_ = true;
        askedAt_ = now;
        pages_.clear();
        // The ids run from 184 to 191, just below the value requests: generation 9 gives 184 + 1 =
        // 185.
        library_.optionalFunctions().EnumerateInputEvents(handle_, kRequestListFirst + (generation_ & 7));
        return;
    }
    // The overdue message does not end the waiting: asked_ stays true, and a list that comes later
    // is still taken.
    if (overdueLogged_ || now - askedAt_ < kListWaitMs) return;
    overdueLogged_ = true;
    std::string names;
    for (const Event& e : events_)
        if (!e.found) names += (names.empty() ? "B:" : ", B:") + e.name;  // an earlier list's finds still serve
    writeLog(kTag, "The simulator did not list the aircraft's input events in %u s: %s left alone",
             static_cast<unsigned>(kListWaitMs / 1000), names.c_str());
}

// The event must have been found already, as its type and hash come from the list.
void SimInputEvents::follow(int slot) {
    Event& e = events_[static_cast<std::size_t>(slot)];
    if (e.type != simconnect::kInputEventTypeDouble) {
        if (!e.textLogged)
            writeLog(kTag, "The input event B:%s carries text, not a number: no output row can show it",
                     e.name.c_str());
        e.textLogged = true;
        return;
    }
    // SubscribeInputEvent is called without a null check because usable required it before the
    // list was asked for.
    const simconnect::OptionalFunctions& f = library_.optionalFunctions();
    f.SubscribeInputEvent(handle_, e.hash);
    // A followed event is heard of when it changes: its value now comes first.
    if (f.GetInputEvent) f.GetInputEvent(handle_, kRequestValueFirst + static_cast<std::uint32_t>(slot), e.hash);
}

void SimInputEvents::takePage(const std::uint8_t* m, std::uint32_t size) {
    if (size < simconnect::kListStart || !asked_ || listed_) return;
    if (platform::getU32(m + simconnect::kListRequest) != kRequestListFirst + (generation_ & 7)) return;
    const std::uint32_t count = platform::getU32(m + simconnect::kListArraySize);
    const std::uint32_t bytes = size - simconnect::kListStart;
    if (count > 0) {
        // The hash is 64 bits in the library's declarations, 32 in some of its
        // documents; an entry 4 bytes short of the full one has the short hash.
        const std::uint32_t entry = bytes / count;
        // The division rounds down, so count entries of this size never reach past the page. An
        // entry larger than the known layout is accepted, and the loop steps over its extra bytes.
        const bool wide = entry >= simconnect::kInputEventEntrySize;
        const bool narrow = entry == simconnect::kInputEventEntrySize - 4;
        if (!wide && !narrow) {
            if (!layoutLogged_)
                writeLog(kTag, "The aircraft's input event list has entries of %u bytes, which are not understood: "
                               "input events left alone",
                         static_cast<unsigned>(entry));
            layoutLogged_ = true;
            // The page is not marked as come, so listed_ stays false.
            return;
        }
        for (std::uint32_t k = 0; k < count; ++k) {
            const std::uint8_t* at = m + simconnect::kListStart + static_cast<std::size_t>(k) * entry;
            const char* name = reinterpret_cast<const char*>(at);
            Event* e = find(name, strnlen(name, simconnect::kInputEventNameSize));
            // With a second list, this keeps events found in the first from being subscribed to
            // twice.
            if (!e || e->found) continue;
            e->found = true;
            e->hash = wide ? platform::getU64(at + simconnect::kInputEventHash)
                           : platform::getU32(at + simconnect::kInputEventHash);
            // The type follows the hash, so with a 32-bit hash it lies 4 bytes earlier.
            e->type = platform::getU32(at + (wide ? simconnect::kInputEventType : simconnect::kInputEventType - 4));
            if (e->followed) follow(static_cast<int>(e - events_.data()));
        }
    }
    std::uint32_t pages = platform::getU32(m + simconnect::kListOutOf);
    std::uint32_t page = platform::getU32(m + simconnect::kListEntry);
    // Pages count from 0. Numbers that make no sense, such as page 3 of 3, are read as a single
    // page, which completes the list instead of leaving it waiting.
    if (pages == 0 || pages > kMaxPages || page >= pages) pages = 1, page = 0;
    if (pages_.size() != pages) pages_.assign(pages, false);
    pages_[page] = true;
    // Pages may come in any order: 2, 0, 1 of three completes the list at the third arrival.
    for (bool came : pages_)
        if (!came) return;
    listed_ = true;
    int found = 0;
    for (const Event& e : events_) found += e.found ? 1 : 0;
    missing_ = found < static_cast<int>(events_.size());
    // After the first incomplete list attempts_ is 1 and another follows; after the second it is
    // 2, and the missing names are logged.
    const bool again = missing_ && attempts_ < kListAttempts;
    writeLog(kTag, "The aircraft listed its input events: %d of the profile's %d found%s", found,
             static_cast<int>(events_.size()), again ? "; the list is asked for again soon" : "");
    if (again) return;
    for (const Event& e : events_)
        if (!e.found) writeLog(kTag, "The aircraft has no input event B:%s", e.name.c_str());
}

// True means only that the message was of these kinds, even if it was too short or of no use. The
// value is written only when slot is set to 0 or more.
bool SimInputEvents::receive(const std::uint8_t* m, std::uint32_t size, int& slot, double& value) {
    slot = -1;
    if (size < simconnect::kHeaderSize) return false;
    switch (platform::getU32(m + simconnect::kOffId)) {
    case simconnect::RecvEnumerateInputEvents:
        takePage(m, size);
        return true;
    case simconnect::RecvGetInputEvent: {
        if (size < simconnect::kGetInputValue + 8) return true;
        const std::uint32_t request = platform::getU32(m + simconnect::kGetInputRequest);
        // The lower bound is tested first because the unsigned subtraction would wrap. With five
        // events, request 195 is slot 3 and request 197 is refused.
        if (request < kRequestValueFirst || request - kRequestValueFirst >= events_.size()) return true;
        const Event& e = events_[request - kRequestValueFirst];
        const std::uint32_t type = platform::getU32(m + simconnect::kGetInputType);
        if (!e.found || !e.followed || type != simconnect::kInputEventTypeDouble) return true;
        slot = static_cast<int>(request - kRequestValueFirst);
        value = platform::getF64(m + simconnect::kGetInputValue);
        return true;
    }
    case simconnect::RecvSubscribeInputEvent: {
        if (size < simconnect::kSubscribedValue + 8) return true;
        if (platform::getU32(m + simconnect::kSubscribedType) != simconnect::kInputEventTypeDouble) return true;
        const std::uint64_t hash = platform::getU64(m + simconnect::kSubscribedHash);
        // A change notice carries the hash and no request id, so the slot has to be searched for.
        for (std::size_t k = 0; k < events_.size(); ++k) {
            if (!events_[k].found || !events_[k].followed || events_[k].hash != hash) continue;
            slot = static_cast<int>(k);
            value = platform::getF64(m + simconnect::kSubscribedValue);
            break;
        }
        return true;
    }
    default:
        return false;
    }
}

// Gives 0 for an event not found yet, one carrying text, an unloaded library, a missing function
// or a negative result from SimConnect. The event need not be followed.
int SimInputEvents::set(const char* name, double value) {
    const Event* e = find(name);
    if (!e || !e->found || e->type != simconnect::kInputEventTypeDouble || !library_.loaded()) return 0;
    const auto setEvent = library_.optionalFunctions().SetInputEvent;
    return setEvent && setEvent(handle_, e->hash, sizeof value, &value) >= 0 ? 1 : 0;
}
