#pragma once
// The emulator's SimConnect side: accepts the connections of our SimConnect
// library (tools/simconnect), carries out their calls against the emulated simulator,
// and sends them the messages SimConnect would: open, system events, object
// data of their requests, client data, exceptions and quit.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/NamedEvent.h"
#include "tools/simconnect/SimConnectChannel.h"
#include "tools/simemulator/EmulatedSimulator.h"

class SimConnectServer {
public:
    static constexpr std::uint32_t kFrameMs = 33;  // the "visual frame"

    explicit SimConnectServer(EmulatedSimulator& sim) : sim_(sim) {}

    // The open request of a library: the memory named by `atom`; 1 when accepted.
    std::intptr_t accept(std::uintptr_t atom);
    // Carries out waiting calls, keeps the heartbeat and serves the requests.
    void poll(std::uint32_t now);
    // A flight starts (true) or stops: "SimStart"/"SimStop" and "Sim".
    void flightChanged(bool running);
    // Every client's requests for this client-data area hear of new data.
    void clientDataChanged(const std::string& area);
    // The simulator quits: every client receives the quit message.
    void quit();

    std::size_t connections() const { return connections_.size(); }

    // Client-data areas by name, shared by all clients.
    std::map<std::string, std::vector<std::uint8_t>> areas;
    // Called when a client has set an area, before the change goes to the
    // clients (an add-on stand-in answers there).
    std::function<void(const std::string& area)> onClientDataSet;

private:
    struct Datum {
        std::string name;
        std::uint32_t type = 0;
    };
    struct Request {
        std::uint32_t requestId = 0, defineId = 0, period = 0, flags = 0;
        std::vector<std::uint8_t> last;
        bool sent = false;
        std::uint32_t lastTick = 0;
    };
    struct ClientDatum {
        std::uint32_t offset = 0, size = 0;
    };
    struct ClientRequest {
        std::uint32_t areaId = 0, requestId = 0, defineId = 0, period = 0, flags = 0;
        std::vector<std::uint8_t> last;
        bool sent = false;
        std::uint32_t lastTick = 0;
    };
    struct Connection {
        SimConnectChannel channel;
        platform::NamedEvent dataEvent;  // raised when messages for the client are waiting
        std::string name;
        std::uint32_t calls = 0;  // the send id of the current call
        std::map<std::uint32_t, std::vector<Datum>> definitions;
        std::vector<Request> requests;
        std::map<std::string, std::uint32_t> systemEvents;  // lower-case name -> client's event id
        std::map<std::uint32_t, std::string> events;        // client's event id -> simulator event
        std::map<std::uint32_t, std::string> areaNames;     // client-data id -> area name
        std::map<std::uint32_t, std::vector<ClientDatum>> clientDefinitions;
        std::vector<ClientRequest> clientRequests;
        struct InputSubscription {
            std::string name;
            double heard = 0;  // the value it last heard
        };
        std::map<std::uint64_t, InputSubscription> inputSubscriptions;  // by hash
        std::uint32_t fullSince = 0;  // when its messages stopped fitting; 0 while they fit
        bool lost = false;            // the client stopped reading long ago
    };
    // A client whose messages have not fitted for this long is taken for gone.
    static constexpr std::uint32_t kLostAfterMs = 10000;

    void handle(Connection& c, const std::vector<std::uint8_t>& frame);
    void send(Connection& c, std::vector<std::uint8_t>& message);
    void sendException(Connection& c, std::uint32_t exception, std::uint32_t index);
    void sendEvent(Connection& c, std::uint32_t eventId, std::uint32_t data);
    void systemEvent(const char* name, std::uint32_t data);
    std::vector<std::uint8_t> objectData(const Connection& c, std::uint32_t defineId) const;
    std::vector<std::uint8_t> clientData(Connection& c, std::uint32_t areaId, std::uint32_t defineId);
    void serveRequests(Connection& c, std::uint32_t now, bool onSet);
    std::vector<std::uint8_t>& area(const std::string& name);
    // Whether the simulator played reads local variables ("L:NAME") through SimConnect.
    bool hasLocalVariables() const;
    // Whether the simulator played has the aircraft's input events.
    bool hasInputEvents() const;
    // The name of the input event with `hash`; empty when there is none.
    std::string inputEventNamed(std::uint64_t hash) const;
    // The input-event list, a page of kInputEventsPerPage at a time.
    void listInputEvents(Connection& c, std::uint32_t requestId);
    // Followed input events that changed since the client last heard.
    void serveInputEvents(Connection& c);
    static constexpr std::uint32_t kInputEventsPerPage = 2;
    // SetDataOnSimObject: the definition's datums from `blob`, in order.
    void setData(const std::vector<Datum>& definition, const std::vector<std::uint8_t>& blob);

    EmulatedSimulator& sim_;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::uint32_t lastFrame_ = 0;
    std::uint32_t now_ = 0;
};
