#pragma once
// The aircraft's input events ("B:NAME") on Flight Simulator 2020/2024.
// SimConnect knows an input event only by the hash that the aircraft's list
// gives, so the names a profile's rows use wait for that list. Then the events
// output rows read are followed (SubscribeInputEvent, and GetInputEvent for
// the value they start with) and input rows set theirs (SetInputEvent).
// Whatever cannot be done is said once in the log, by name: a library or a
// simulator without input events, a name the aircraft lacks, a list that does
// not come or that is not understood.
#include <cstdint>
#include <string>
#include <vector>

#include "interface/simlink/SimConnectApi.h"

class SimConnectLibrary;

class SimInputEvents {
public:
    static constexpr int kMaxEvents = 64;
    // How long the aircraft's list may take before the names are logged.
    static constexpr std::uint32_t kListWaitMs = 5000;
    // An aircraft still loading may list only part of its events: a list
    // without every name is asked for once more this much later, and the names
    // still missing then are logged.
    static constexpr std::uint32_t kRelistMs = 10000;
    static constexpr int kListAttempts = 2;
    // Request ids: the list (one of eight, so that a late page of an earlier
    // list is told apart), then the starting value of slot n.
    static constexpr std::uint32_t kRequestListFirst = 184;
    static constexpr std::uint32_t kRequestValueFirst = 192;

    // `handle` is the link's, read at each call. `available`: the simulator
    // has input events at all.
    SimInputEvents(SimConnectLibrary& library, const simconnect::Handle& handle, bool available);

    // Forgets the previous rows' events and stops following them.
    void clear();
    // The slot of `name` (after "B:"), added when new; `followed` when an
    // output row reads it. -1 beyond kMaxEvents (logged once).
    int add(const char* name, bool followed);
    // Asks for the aircraft's list when rows named events since the last
    // clear (and once more when names were missing); logs the names once when
    // the list has not come in kListWaitMs.
    void poll(std::uint32_t now);
    // Takes a message of the input-event kinds (true when it is one); a
    // followed event's value gives its `slot` and `value`, else slot is -1.
    bool receive(const std::uint8_t* message, std::uint32_t size, int& slot, double& value);
    // Sets event `name` to `value`: 1 when sent.
    int set(const char* name, double value);

    std::size_t size() const { return events_.size(); }
    bool listed() const { return listed_; }

private:
    struct Event {
        std::string name;
        bool followed = false;
        bool found = false;
        std::uint64_t hash = 0;
        std::uint32_t type = 0;
        bool textLogged = false;
    };
    // Whether the library has what input events need; logs once when not.
    bool usable();
    // The list is asked for anew.
    void restart();
    void takePage(const std::uint8_t* m, std::uint32_t size);
    void follow(int slot);
    Event* find(const char* name);
    Event* find(const char* name, std::size_t length);

    SimConnectLibrary& library_;
    const simconnect::Handle& handle_;
    const bool available_;
    std::vector<Event> events_;
    std::uint32_t generation_ = 0;
    bool asked_ = false;
    std::uint32_t askedAt_ = 0;
    std::vector<bool> pages_;  // of the list asked for, those that came
    bool listed_ = false;      // every page came
    int attempts_ = 0;         // lists asked for these names
    bool missing_ = false;     // the last list lacked a name
    bool relistTimed_ = false;
    std::uint32_t relistAt_ = 0;
    bool overdueLogged_ = false;
    bool unusableLogged_ = false;
    bool tooManyLogged_ = false;
    bool layoutLogged_ = false;
};
