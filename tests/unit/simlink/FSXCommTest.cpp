// The SimConnect link over a fake SimConnect function table: what it calls,
// and what it makes of every kind of message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "FakeFSUIPC.h"
#include "SimlinkFixture.h"
#include "interface/simlink/FSXComm.h"
#include "platform/ByteOrder.h"

namespace {

using simconnect::Handle;
using simconnect::Result;

// The fake library's state.
std::vector<std::string> g_calls;
std::deque<std::vector<std::uint8_t>> g_messages;  // delivered by the next CallDispatch
Result g_openResult = 0;
Result g_dispatchResult = 0;
// Its address serves as a non-null handle; the value is not used.
int g_handleObject = 0;
std::uint32_t g_packets = 0;  // definition and mapping calls so far: the fake's packet numbers

std::string text(const char* s) { return s ? s : "(null)"; }

// A negative result also yields a null handle, so a link that went on after a failed open would
// have nothing to work with.
Result KR_SIMCONNECT_CALL fakeOpen(Handle* out, const char* name, void*, std::uint32_t, void*, std::uint32_t) {
    g_calls.push_back("Open " + text(name));
    *out = g_openResult < 0 ? nullptr : &g_handleObject;
    return g_openResult;
}
Result KR_SIMCONNECT_CALL fakeClose(Handle) { return g_calls.push_back("Close"), 0; }
// Each message is copied and taken off the queue before the callback runs, so a callback that
// dispatches again does not see it twice. The set result is returned after the queue has been
// emptied, even when it is a failure.
Result KR_SIMCONNECT_CALL fakeCallDispatch(Handle, simconnect::DispatchProc proc, void* context) {
    g_calls.push_back("CallDispatch");
    while (!g_messages.empty()) {
        std::vector<std::uint8_t> m = g_messages.front();
        g_messages.pop_front();
        proc(m.data(), static_cast<std::uint32_t>(m.size()), context);
    }
    return g_dispatchResult;
}
// The log text holds request, definition, object, period and flags in that order; the last three
// arguments are not recorded. In the expectations "RequestData 6 1 0 2 1" is thus request 6 for
// definition 1.
Result KR_SIMCONNECT_CALL fakeRequestData(Handle, std::uint32_t request, std::uint32_t define, std::uint32_t object,
                                          std::uint32_t period, std::uint32_t flags, std::uint32_t, std::uint32_t,
                                          std::uint32_t) {
    g_calls.push_back("RequestData " + std::to_string(request) + " " + std::to_string(define) + " " +
                      std::to_string(object) + " " + std::to_string(period) + " " + std::to_string(flags));
    return 0;
}
Result KR_SIMCONNECT_CALL fakeSubscribe(Handle, std::uint32_t id, const char* name) {
    return g_calls.push_back("Subscribe " + std::to_string(id) + " " + text(name)), 0;
}
// `std::to_string` prints the epsilon with six decimals, hence "0.000000" in the expected lines. A
// datum id of 4294967295 is all 32 bits set.
Result KR_SIMCONNECT_CALL fakeAddToDefinition(Handle, std::uint32_t define, const char* datum, const char* units,
                                              std::uint32_t type, float epsilon, std::uint32_t datumId) {
    g_calls.push_back("Add " + std::to_string(define) + " " + text(datum) + " / " + text(units) + " " +
                      std::to_string(type) + " " + std::to_string(epsilon) + " " + std::to_string(datumId));
    ++g_packets;
    return 0;
}
Result KR_SIMCONNECT_CALL fakeClearDefinition(Handle, std::uint32_t define) {
    return g_calls.push_back("Clear " + std::to_string(define)), 0;
}
Result KR_SIMCONNECT_CALL fakeMapEvent(Handle, std::uint32_t id, const char* name) {
    ++g_packets;
    return g_calls.push_back("Map " + std::to_string(id) + " " + text(name)), 0;
}
// The odd result 7 is deliberate for the tests: a caller that answers 7 passed on this function's
// result, while a 1 or 0 was made by the link itself.
Result KR_SIMCONNECT_CALL fakeTransmit(Handle, std::uint32_t object, std::uint32_t event, std::uint32_t data,
                                       std::uint32_t group, std::uint32_t flags) {
    g_calls.push_back("Transmit " + std::to_string(object) + " " + std::to_string(event) + " " + std::to_string(data) +
                      " " + std::to_string(group) + " " + std::to_string(flags));
    return 7;
}
// The functions from here to `fakeSystemState` record nothing, so calls to them do not show up in
// the exact call lists. They still have to exist, because a link refuses to attach to a table with
// a missing entry.
Result KR_SIMCONNECT_CALL fakeMapClientData(Handle, const char*, std::uint32_t) { return 0; }
Result KR_SIMCONNECT_CALL fakeAddClientData(Handle, std::uint32_t, std::uint32_t, std::uint32_t, float, std::uint32_t) { return 0; }
Result KR_SIMCONNECT_CALL fakeRequestClientData(Handle, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                                std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { return 0; }
Result KR_SIMCONNECT_CALL fakeSetClientData(Handle, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                            std::uint32_t, void*) { return 0; }
Result KR_SIMCONNECT_CALL fakeOneArgument(Handle, std::uint32_t) { return 0; }
Result KR_SIMCONNECT_CALL fakeByType(Handle, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { return 0; }
Result KR_SIMCONNECT_CALL fakeTwoArguments(Handle, std::uint32_t, std::uint32_t) { return 0; }
Result KR_SIMCONNECT_CALL fakeAddToGroup(Handle, std::uint32_t, std::uint32_t, std::int32_t) { return 0; }
Result KR_SIMCONNECT_CALL fakeSystemState(Handle, std::uint32_t, const char*) { return 0; }

// The optional functions.
Result KR_SIMCONNECT_CALL fakeSetData(Handle, std::uint32_t define, std::uint32_t object, std::uint32_t flags,
                                      std::uint32_t count, std::uint32_t size, void* bytes) {
    // The payload is decoded when it has the size of a double; for other sizes "?" stands in the
    // log, which fails the comparison instead of reading past the value.
    std::string value = size == 8 ? std::to_string(platform::getF64(static_cast<const std::uint8_t*>(bytes))) : "?";
    g_calls.push_back("SetData " + std::to_string(define) + " " + std::to_string(object) + " " + std::to_string(flags) +
                      " " + std::to_string(count) + " " + std::to_string(size) + " " + value);
    return 0;
}
// Hands out the count of definition and mapping calls. Right after such a call it is that call's
// own number, which the link can later match with the sendID of an exception.
Result KR_SIMCONNECT_CALL fakeLastSent(Handle, std::uint32_t* id) { return *id = g_packets, 0; }
// The group and flags come before the five parameters here, whereas `fakeTransmit` takes the data
// first.
Result KR_SIMCONNECT_CALL fakeTransmitEx1(Handle, std::uint32_t object, std::uint32_t event, std::uint32_t group,
                                          std::uint32_t flags, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                                          std::uint32_t d, std::uint32_t e) {
    g_calls.push_back("TransmitEx1 " + std::to_string(object) + " " + std::to_string(event) + " " +
                      std::to_string(group) + " " + std::to_string(flags) + " " + std::to_string(a) + " " +
                      std::to_string(b) + " " + std::to_string(c) + " " + std::to_string(d) + " " + std::to_string(e));
    return 0;
}

Result KR_SIMCONNECT_CALL fakeEnumerateInput(Handle, std::uint32_t request) {
    return g_calls.push_back("EnumerateInput " + std::to_string(request)), 0;
}
Result KR_SIMCONNECT_CALL fakeSubscribeInput(Handle, std::uint64_t hash) {
    return g_calls.push_back("SubscribeInput " + std::to_string(hash)), 0;
}
Result KR_SIMCONNECT_CALL fakeUnsubscribeInput(Handle, std::uint64_t hash) {
    return g_calls.push_back("UnsubscribeInput " + std::to_string(hash)), 0;
}
Result KR_SIMCONNECT_CALL fakeGetInput(Handle, std::uint32_t request, std::uint64_t hash) {
    return g_calls.push_back("GetInput " + std::to_string(request) + " " + std::to_string(hash)), 0;
}
Result KR_SIMCONNECT_CALL fakeSetInput(Handle, std::uint64_t hash, std::uint32_t size, const void* value) {
    std::string v = size == 8 ? std::to_string(platform::getF64(static_cast<const std::uint8_t*>(value))) : "?";
    return g_calls.push_back("SetInput " + std::to_string(hash) + " " + std::to_string(size) + " " + v), 0;
}

// A complete set of the optional functions. Tests copy it and set one pointer to null to play a
// library that lacks that function.
simconnect::OptionalFunctions fakeOptionalTable() {
    simconnect::OptionalFunctions f;
    f.SetDataOnSimObject = fakeSetData;
    f.GetLastSentPacketID = fakeLastSent;
    f.TransmitClientEvent_EX1 = fakeTransmitEx1;
    f.EnumerateInputEvents = fakeEnumerateInput;
    f.SubscribeInputEvent = fakeSubscribeInput;
    f.UnsubscribeInputEvent = fakeUnsubscribeInput;
    f.GetInputEvent = fakeGetInput;
    f.SetInputEvent = fakeSetInput;
    return f;
}

// Every function whose absence would make a link refuse the library has to be set here; one test
// clears a single entry to show the refusal.
simconnect::Functions fakeTable() {
    simconnect::Functions f;
    f.Open = fakeOpen;
    f.Close = fakeClose;
    f.CallDispatch = fakeCallDispatch;
    f.RequestDataOnSimObject = fakeRequestData;
    f.SubscribeToSystemEvent = fakeSubscribe;
    f.AddToDataDefinition = fakeAddToDefinition;
    f.ClearDataDefinition = fakeClearDefinition;
    f.MapClientEventToSimEvent = fakeMapEvent;
    f.TransmitClientEvent = fakeTransmit;
    f.MapClientDataNameToID = fakeMapClientData;
    f.AddToClientDataDefinition = fakeAddClientData;
    f.RequestClientData = fakeRequestClientData;
    f.SetClientData = fakeSetClientData;
    f.ClearClientDataDefinition = fakeOneArgument;
    f.RequestDataOnSimObjectType = fakeByType;
    f.SetNotificationGroupPriority = fakeTwoArguments;
    f.AddClientEventToNotificationGroup = fakeAddToGroup;
    f.RequestSystemState = fakeSystemState;
    f.ClearInputGroup = fakeOneArgument;
    return f;
}

// Message builders, field by field.
std::vector<std::uint8_t> message(std::uint32_t id, std::vector<std::uint32_t> fields, const std::vector<std::uint8_t>& tail = {}) {
    // The header is 12 bytes: total size at 0, a version at 4, the message id at 8. The 32-bit
    // fields follow, then the tail. The size is written last because the tail changes it: an event
    // with three fields is 12 + 12 = 24 bytes.
    std::vector<std::uint8_t> m(12 + 4 * fields.size());
    platform::putU32(&m[4], 4);
    platform::putU32(&m[8], id);
    for (std::size_t i = 0; i < fields.size(); ++i) platform::putU32(&m[12 + 4 * i], fields[i]);
    m.insert(m.end(), tail.begin(), tail.end());
    platform::putU32(&m[0], static_cast<std::uint32_t>(m.size()));
    return m;
}
// Message 4 carries a group, the event's id and its data; the group is fixed at 0.
std::vector<std::uint8_t> event(std::uint32_t id, std::uint32_t data) { return message(4, {0, id, data}); }
// Seven fields put the payload at offset 12 + 28 = 40. The tests use id 8 for simulator data and
// id 16 for client data, which share this layout; the link tells the payloads apart by the request
// number.
std::vector<std::uint8_t> data(std::uint32_t id, std::uint32_t request, const std::vector<std::uint8_t>& bytes) {
    return message(id, {request, 0, 0, 0, 1, 1, 1}, bytes);
}
std::vector<std::uint8_t> titleData(const char* title) {
    // The field is always 256 bytes with zeros behind the title. The copy is not bounded, so a
    // title passed here must be shorter than that.
    std::vector<std::uint8_t> bytes(256, 0);
    std::memcpy(bytes.data(), title, std::strlen(title));
    return data(8, 5, bytes);
}

class FSXCommTest : public SimlinkFixture {
protected:
    // The fake's state is global and outlives a test, so it is reset here; calls left over from
    // the previous test would upset the exact comparisons.
    void SetUp() override {
        SimlinkFixture::SetUp();
        g_calls.clear();
        g_messages.clear();
        g_openResult = 0;
        g_dispatchResult = 0;
        g_packets = 0;
        library.UseFunctions(fakeTable(), "fake", fakeOptionalTable());
    }
    void TearDown() override {
        library.UnloadSimConnect();
        SimlinkFixture::TearDown();
    }
    // An attached link with the calls of the attach forgotten.
    std::unique_ptr<FSXComm> attached(Simulator simulator = Simulator::FSX) {
        // The fixture owns the library and the FSUIPC fake, and the link gets plain pointers to
        // them. A link held by a test body is gone before `TearDown` unloads the library.
        auto link = std::make_unique<FSXComm>(simulator, &fsuipc, &library);
        EXPECT_EQ(link->Attach(), 1);
        g_calls.clear();
        return link;
    }
    // Calls the fake dispatch directly, not through the link, so each delivery adds one
    // "CallDispatch" to `g_calls`. That is where those entries in the later expected lists come
    // from.
    void deliver(std::vector<std::uint8_t> m, FSXComm& link) {
        g_messages.push_back(std::move(m));
        FSXComm::DispatchProcRD(nullptr, 0, &link);  // a message too short: nothing happens
        fakeCallDispatch(nullptr, &FSXComm::DispatchProcRD, &link);
    }
    FakeFSUIPC fsuipc;
    SimConnectLibrary library;
};

TEST_F(FSXCommTest, AttachOpensDefinesTheTitleAndSubscribes) {
    FSXComm link(Simulator::FSX, &fsuipc, &library);
    ASSERT_EQ(link.Attach(), 1);
    // The whole list is compared, so the order counts too: the connection is opened first, the
    // title's definition and the subscriptions follow, and a first dispatch comes last.
    EXPECT_EQ(g_calls, (std::vector<std::string>{
                           "Open Kestrova Interface", "Add 0 Title / (null) 9 0.000000 4294967295",
                           "Subscribe 256 SimStart", "Subscribe 257 SimStop", "Subscribe 258 Sim", "CallDispatch"}));
    // Attaching does not mean that a flight runs: `running` stays 0 until a message from the
    // simulator says otherwise.
    EXPECT_EQ(link.attached, 1);
    EXPECT_EQ(link.running, 0);
    EXPECT_TRUE(logged(" - FSXComm - Attached to SimConnect "));
    EXPECT_TRUE(logged(" - FSXComm - Waiting for Sim Start ... "));
    g_calls.clear();
    EXPECT_EQ(link.Attach(), 0);  // attached already
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(FSXCommTest, AttachFailsWhenOpenFailsOrTheLibraryIsIncomplete) {
    g_openResult = simconnect::kFail;
    FSXComm link(Simulator::Prepar3D, &fsuipc, &library);
    EXPECT_EQ(link.Attach(), 0);
    EXPECT_EQ(link.attached, 0);

    simconnect::Functions partial = fakeTable();
    // One missing required function is enough. The same link failed at Open just before, so this
    // also shows that a failed attach can be tried again.
    partial.ClearInputGroup = nullptr;
    library.UseFunctions(partial, "partial");
    g_openResult = 0;
    g_calls.clear();
    EXPECT_EQ(link.Attach(), 0);
    EXPECT_TRUE(g_calls.empty());  // an incomplete library is never called
    EXPECT_TRUE(logged(" - SimConnect - GetProcAddress Error, need to abort "));
}

TEST_F(FSXCommTest, DispatchHandlesEveryMessageKind) {
    auto link = attached();
    struct Case {
        std::vector<std::uint8_t> message;
        const char* logLine;
        int running;
    };
    // The cases run in order on one link, and `running` carries over from each to the next. The
    // ignored event 999 expects 1 because the simulation state of 1 just before it set that;
    // reordering the rows changes the expected values.
    const Case cases[] = {
        {message(1, {31, 12, 1}), "SimConnect recv exception=31, sendID=12", 0},
        {message(2, {}), "FSX is running ...", 0},
        {event(256, 0), "FSX started", 1},
        {event(257, 0), "FSX stopped", 0},
        {event(258, 0), "FSX simstate = 0", 0},
        {event(258, 1), "FSX simstate = 1", 1},
        {event(999, 1), nullptr, 1},  // other events are ignored
        {message(15, {}), "unknown event received:15", 1},
    };
    for (const Case& c : cases) {
        deliver(c.message, *link);
        if (c.logLine) {
            EXPECT_TRUE(logged(c.logLine)) << c.logLine;
        }
        EXPECT_EQ(link->running, c.running) << (c.logLine ? c.logLine : "ignored event");
    }
    // A simulation state of 1 asks for the title, every visual frame, when changed.
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "RequestData 5 0 0 2 1"), 1);

    // Set by hand because no title was delivered in this test; otherwise the reset by the exit
    // message could not be seen.
    link->titleReceived = 1;
    deliver(message(3, {}), *link);
    EXPECT_TRUE(logged("FSX exiting"));
    EXPECT_EQ(link->running, 0);
    EXPECT_EQ(link->attached, 0);
    EXPECT_EQ(link->titleReceived, 0);
}

TEST_F(FSXCommTest, ATitleRaisesTitleChangedOnlyWhenItDiffers) {
    auto link = attached();
    deliver(titleData("Boeing 737-800"), *link);
    EXPECT_EQ(link->titleReceived, 1);
    EXPECT_STREQ(link->GetTitle(), "Boeing 737-800");
    // Reading the flag also clears it, so the second call answers 0 until another title differs.
    EXPECT_EQ(link->TakeTitleChanged(), 1);
    EXPECT_EQ(link->TakeTitleChanged(), 0);

    // The same title again counts as received but not as changed: the comparison is with the
    // previous title, which clearing `titleReceived` does not touch.
    link->titleReceived = 0;
    deliver(titleData("Boeing 737-800"), *link);
    EXPECT_EQ(link->titleReceived, 1);
    EXPECT_EQ(link->TakeTitleChanged(), 0);

    deliver(titleData("Airbus A320"), *link);
    EXPECT_EQ(link->TakeTitleChanged(), 1);
    EXPECT_STREQ(link->previousTitle, "Airbus A320");

    // A title that fills its field without an end is cut, not overrun.
    deliver(data(8, 5, std::vector<std::uint8_t>(300, 'x')), *link);
    // 300 characters arrive in a field of 256: 255 are kept and the last byte is the terminator.
    EXPECT_EQ(std::strlen(link->GetTitle()), 255u);
}

TEST_F(FSXCommTest, OutputVariablesGetDatumIndexesInOrder) {
    auto link = attached();
    OutputRow rows[5];
    rows[0].sourceKind = kSourceSimVariable, rows[0].address = 107;   // AUTOPILOT HEADING LOCK DIR
    rows[1].sourceKind = kSourceFSUIPC, rows[1].address = 0x0D0C;
    rows[2].sourceKind = kSourceSimVariable, rows[2].address = 9999;  // not in the table
    rows[3].sourceKind = kSourceSimVariable, rows[3].address = 103;   // AUTOPILOT MASTER
    rows[4].sourceKind = kSourceProfile;
    // The shared definition 1 is cleared before it is filled, so nothing of an earlier profile
    // remains in it, and the request goes out once all its variables are added. The unknown number
    // 9999 adds nothing, which is why row 3 has datum index 1 and not 2.
    link->SetDataDefinition(rows, 5);
    EXPECT_EQ(g_calls, (std::vector<std::string>{
                           "Clear 1", "Add 1 AUTOPILOT HEADING LOCK DIR / degrees 4 0.000000 4294967295",
                           "Add 1 AUTOPILOT MASTER / bool 4 0.000000 4294967295", "RequestData 6 1 0 2 1"}));
    EXPECT_EQ(link->datumIndex[0], 0);
    EXPECT_EQ(link->datumIndex[1], -1);
    EXPECT_EQ(link->datumIndex[2], -1);
    EXPECT_EQ(link->datumIndex[3], 1);
    EXPECT_EQ(link->datumIndex[4], -1);
    // The FSUIPC row is left out of the SimConnect definition and takes the grouped offset path.
    EXPECT_EQ(link->fsuipcCount, 1);

    // The payload is the doubles packed in datum order: bytes 0 to 7 belong to index 0 (row 0),
    // bytes 8 to 15 to index 1 (row 3).
    std::vector<std::uint8_t> values(16);
    platform::putF64(&values[0], 231.0);
    platform::putF64(&values[8], 1.0);
    deliver(data(8, 6, values), *link);
    EXPECT_EQ(link->GetCurrent(0), 231.0);
    EXPECT_EQ(link->GetCurrent(2), 0.0);
    EXPECT_EQ(link->GetCurrent(3), 1.0);

    // Values arrive by themselves: reading the outputs leaves them alone.
    link->ReadOutputs();
    EXPECT_EQ(link->GetCurrent(0), 231.0);
    // A short message sets only what it holds.
    platform::putF64(&values[0], 5.0);
    // Eight bytes hold the first datum and no more, so row 0 changes to 5 and row 3 keeps the 1.0
    // it had.
    values.resize(8);
    deliver(data(8, 6, values), *link);
    EXPECT_EQ(link->GetCurrent(0), 5.0);
    EXPECT_EQ(link->GetCurrent(3), 1.0);
}

TEST_F(FSXCommTest, EventsAreMappedByNameOnceThenByNumber) {
    auto link = attached();
    InputRow rows[4];
    rows[0].actionKind = kActionSimEvent, rows[0].event.controlNumber = 66288;
    rows[1].actionKind = kActionSimEvent, rows[1].event.controlNumber = 66288;
    rows[2].actionKind = kActionSimEvent, rows[2].event.controlNumber = 65600;
    rows[3].actionKind = kActionFSUIPC, rows[3].event.controlNumber = 65879;
    // The first row with 66288 is mapped by its name and the second by "#66288", as the link
    // remembers that the name was used. 65600 goes by number at once, and the FSUIPC row is not
    // mapped although it carries a control number.
    link->SetEventKeys(rows, 4);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Map 66288 TOGGLE_FLIGHT_DIRECTOR", "Map 66288 #66288",
                                                 "Map 65600 #65600"}));
    // The flags outlast new tables, but not a new link.
    g_calls.clear();
    link->SetEventKeys(rows, 1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Map 66288 #66288"}));
    link.reset();
    // Destroying a link unloads the library, so the table has to be installed again before another
    // link can attach.
    library.UseFunctions(fakeTable(), "fake");
    auto next = attached();
    next->SetEventKeys(rows, 1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Map 66288 TOGGLE_FLIGHT_DIRECTOR"}));
}

TEST_F(FSXCommTest, EventsAreSentOnlyWhileAFlightRuns) {
    auto link = attached();
    EXPECT_EQ(link->TransmitEvent(65879, -1), 0);
    EXPECT_TRUE(g_calls.empty());
    link->running = 1;
    // The parameter -1 goes out as unsigned 4294967295, and the 7 is the library function's own
    // result passed through.
    EXPECT_EQ(link->TransmitEvent(65879, -1), 7);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Transmit 0 65879 4294967295 1 16"}));
}

TEST_F(FSXCommTest, CheckConnectionDispatchesUntilTheFlightAndTitleAreThere) {
    auto link = attached();
    EXPECT_EQ(link->CheckConnection(), 1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"CallDispatch"}));
    // With both the flight and the title present there is nothing left to wait for, so the check
    // makes no call at all. Either flag at 0 brings the dispatch back, as the next step shows.
    link->running = 1;
    link->titleReceived = 1;
    g_calls.clear();
    EXPECT_EQ(link->CheckConnection(), 1);
    EXPECT_TRUE(g_calls.empty());

    // A failing dispatch with no simulator window ends the link.
    link->titleReceived = 0;
    g_dispatchResult = simconnect::kFail;
    EXPECT_EQ(link->CheckConnection(), 0);
    EXPECT_EQ(link->running, 0);
    EXPECT_EQ(link->attached, 0);
}

TEST_F(FSXCommTest, ClientDataIsHandedOverWithinItsBuffer) {
    auto link = attached();
    std::uint8_t buffer[8] = {};
    std::uint32_t ack[2] = {};
    // The buffer has 8 bytes but is declared as 6, so the two spare bytes reveal a copy that goes
    // by the message's 10 bytes instead of the stated size.
    link->clientData = {buffer, 6, ack};
    deliver(data(16, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), *link);
    EXPECT_EQ(buffer[5], 6);
    EXPECT_EQ(buffer[6], 0);  // beyond the buffer's stated size
    // Request 4 fills the acknowledgement with two 32-bit words, given here low byte first.
    deliver(data(16, 4, {0x11, 0, 0, 0, 0x22, 0, 0, 0}), *link);
    EXPECT_EQ(ack[0], 0x11u);
    EXPECT_EQ(ack[1], 0x22u);
    deliver(data(16, 1, {9}), *link);  // received, nothing more
    EXPECT_EQ(buffer[0], 1);
}

// The areas of the add-ons for the 64-bit simulators say how much arrived, and
// a short one leaves no stale bytes behind.
TEST_F(FSXCommTest, AreasAreHandedOverWithWhatArrived) {
    auto link = attached();
    std::uint8_t dataArea[4] = {}, screen[3][4] = {};
    std::size_t dataArrived = 0, screenArrived[3] = {};
    link->clientData.buffer = dataArea;
    link->clientData.size = sizeof dataArea;
    link->clientData.arrived = &dataArrived;
    for (int n = 0; n < 3; ++n) link->clientData.screens[n] = {screen[n], sizeof screen[n], &screenArrived[n]};

    // The arrived length is the message's own (6) and not the number of bytes copied (4), so a
    // reader of the area can tell that it was cut.
    deliver(data(16, 0, {1, 2, 3, 4, 5, 6}), *link);  // longer than the buffer: cut, the length told
    EXPECT_EQ(dataArrived, 6u);
    EXPECT_EQ(std::vector<std::uint8_t>(dataArea, dataArea + 4), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    deliver(data(16, 0, {7, 8}), *link);  // shorter: the rest cleared
    EXPECT_EQ(dataArrived, 2u);
    EXPECT_EQ(std::vector<std::uint8_t>(dataArea, dataArea + 4), (std::vector<std::uint8_t>{7, 8, 0, 0}));

    deliver(data(16, ClientDataLink::kRequestScreen + 2, {9, 9, 9, 9}), *link);
    EXPECT_EQ(screenArrived[2], 4u);
    EXPECT_EQ(screen[2][3], 9);
    EXPECT_EQ(screenArrived[0] + screenArrived[1], 0u);  // the others untouched
    // The screens are numbered 0 to 2, so this request is one past the last; the check that
    // follows sees that no screen took the byte.
    deliver(data(16, ClientDataLink::kRequestScreen + 3, {5}), *link);  // no such screen
    EXPECT_EQ(screen[0][0] + screen[1][0], 0);
    EXPECT_EQ(screen[2][0], 9);
}

TEST_F(FSXCommTest, AForeignContextIsLoggedTenTimesAtMost) {
    auto link = attached();
    // An address that is no link stands in for the context. The messages still set `running`, so
    // the link must be found by another way than this pointer; the twelve deliveries give ten log
    // lines.
    int other = 0;
    for (int i = 0; i < 12; ++i) {
        auto m = event(256, 0);
        FSXComm::DispatchProcRD(m.data(), static_cast<std::uint32_t>(m.size()), &other);
    }
    EXPECT_EQ(TestLog::count("DispatchProcRD fscomm corrupted"), 10);
    EXPECT_EQ(link->running, 1);  // the message still reached the link
}

TEST_F(FSXCommTest, DetachAndDestructorCloseOnce) {
    auto link = attached();
    EXPECT_EQ(link->Detach(), 0);
    // The second call answers -1 and makes no library call, so the single "Close" covers both
    // calls.
    EXPECT_EQ(link->Detach(), -1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Close"}));
    link.reset();
    EXPECT_EQ(TestLog::count("Detach SimConnect"), 1);
    EXPECT_TRUE(logged("SimConnect.dll unloaded"));

    library.UseFunctions(fakeTable(), "fake");
    link = attached();
    link.reset();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Close"}));
    const std::string all = TestLog::text();
    // Compares the last occurrence of each line: the connection has to be closed while the
    // library's functions are still loaded.
    EXPECT_LT(all.rfind("Detach SimConnect"), all.rfind("SimConnect.dll unloaded"));
}

}  // namespace

namespace {

// Output rows reading local variables and input rows writing them, as a
// profile file gives them.
struct LocalVariableRows {
    // Three distinct variables in five places: SWITCH_LIGHTS is read twice and also written,
    // XMLVAR_BARO is only read, DOOR_OPEN is only written. They get the slots 0, 1 and 2 in the
    // order in which the rows first name them.
    OutputRow outputs[4];
    InputRow inputs[2];
    LocalVariableRows() {
        outputs[0] = {.sourceKind = kSourceLocalVariable, .localVariable = "SWITCH_LIGHTS"};
        outputs[1] = {.sourceKind = kSourceSimVariable, .address = 103};  // AUTOPILOT MASTER
        outputs[2] = {.sourceKind = kSourceLocalVariable, .localVariable = "XMLVAR_BARO"};
        outputs[3] = {.sourceKind = kSourceLocalVariable, .localVariable = "SWITCH_LIGHTS"};  // a second reader
        inputs[0] = {.actionKind = kActionLocalVariable, .localVariable = "SWITCH_LIGHTS"};
        inputs[1] = {.actionKind = kActionLocalVariable, .localVariable = "DOOR_OPEN"};
    }
};

std::vector<std::uint8_t> f64(double v) {
    std::vector<std::uint8_t> bytes(8);
    platform::putF64(bytes.data(), v);
    return bytes;
}

}  // namespace

TEST_F(FSXCommTest, LocalVariablesHaveADefinitionAndRequestEachOnTheSixtyFourBitSimulators) {
    auto link = attached(Simulator::MSFS2020);
    LocalVariableRows rows;
    link->SetDataDefinition(rows.outputs, 4);
    link->SetEventKeys(rows.inputs, 2);
    // Definition and request number are both 64 + slot, so the three variables use 64, 65 and 66.
    // Each is requested as soon as it is defined, while the shared definition 1 is requested after
    // all output rows have been gone through.
    EXPECT_EQ(g_calls, (std::vector<std::string>{
                           "Clear 1", "Add 64 L:SWITCH_LIGHTS / number 4 0.000000 4294967295", "RequestData 64 64 0 2 1",
                           "Add 1 AUTOPILOT MASTER / bool 4 0.000000 4294967295",
                           "Add 65 L:XMLVAR_BARO / number 4 0.000000 4294967295", "RequestData 65 65 0 2 1",
                           "RequestData 6 1 0 2 1",
                           // only the variable no output row named is new
                           "Add 66 L:DOOR_OPEN / number 4 0.000000 4294967295", "RequestData 66 66 0 2 1"}));
    EXPECT_EQ(link->datumIndex[1], 0) << "the simulator variables' definition takes no local variable";
    EXPECT_EQ(link->localSlot[0], 0);
    EXPECT_EQ(link->localSlot[2], 1);
    EXPECT_EQ(link->localSlot[3], 0);

    // Each value reaches every row of its variable, and only those.
    deliver(data(8, 64, f64(1.0)), *link);
    deliver(data(8, 65, f64(29.92)), *link);
    deliver(data(8, 6, f64(1.0)), *link);
    EXPECT_EQ(link->GetCurrent(0), 1.0);
    EXPECT_EQ(link->GetCurrent(1), 1.0);
    EXPECT_EQ(link->GetCurrent(2), 29.92);
    EXPECT_EQ(link->GetCurrent(3), 1.0);
    // Slot 2 belongs to DOOR_OPEN, which no output row reads, so the value has nowhere to go. The
    // four-byte payload further down is less than one double and must not disturb the 29.92.
    deliver(data(8, 66, f64(5.0)), *link);  // a written variable no row reads
    deliver(data(8, 67, f64(7.0)), *link);  // no such request
    deliver(data(8, 65, std::vector<std::uint8_t>(4)), *link);  // too short for a value
    EXPECT_EQ(link->GetCurrent(2), 29.92);
    link->ReadOutputs();
    EXPECT_EQ(link->GetCurrent(0), 1.0) << "values arrive by themselves";
    link->dataSignal = 1;  // SimConnect could wake the loop
    EXPECT_EQ(link->pollIntervalMs(), FSXComm::kStillThereMs) << "local variables are signalled";

    // Writes go to the variable's own definition, only during a flight and
    // only for a variable the rows named.
    g_calls.clear();
    // A write needs two things: a running flight and a variable the rows have named. The variable
    // is known here but `running` is still 0, so nothing is sent.
    EXPECT_EQ(link->WriteLocalVariable("DOOR_OPEN", 1.0), 0);
    link->running = 1;
    EXPECT_EQ(link->WriteLocalVariable("DOOR_OPEN", 0.5), 1);
    EXPECT_EQ(link->WriteLocalVariable("SWITCH_LIGHTS", -2.0), 1);
    EXPECT_EQ(link->WriteLocalVariable("UNNAMED", 1.0), 0);
    // DOOR_OPEN has slot 2 and so definition 66, SWITCH_LIGHTS slot 0 and definition 64. Each
    // write sends one double of 8 bytes.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"SetData 66 0 0 0 8 0.500000", "SetData 64 0 0 0 8 -2.000000"}));

    // The next profile's rows: the old requests end, their definitions go.
    g_calls.clear();
    OutputRow next[1] = {{.sourceKind = kSourceLocalVariable, .localVariable = "OTHER"}};
    link->SetDataDefinition(next, 1);
    // Every request is stopped (period 0) before its definition is cleared, and all of that comes
    // before the new rows. The slots start over, so OTHER takes number 64 again; with the old
    // request still active its values would be taken for OTHER's.
    EXPECT_EQ(g_calls, (std::vector<std::string>{
                           "RequestData 64 64 0 0 0", "Clear 64", "RequestData 65 65 0 0 0", "Clear 65",
                           "RequestData 66 66 0 0 0", "Clear 66", "Clear 1",
                           "Add 64 L:OTHER / number 4 0.000000 4294967295", "RequestData 64 64 0 2 1",
                           "RequestData 6 1 0 2 1"}));
}

TEST_F(FSXCommTest, ALocalVariableTheSimulatorRefusesIsLoggedOnceByName) {
    auto link = attached(Simulator::MSFS2024);
    // Attaching has already counted the title's definition. From 0 again, the three definitions
    // below have the packet numbers 1 to 3; clearing a definition is not counted by the fake.
    g_packets = 0;  // the title's definition is not counted here
    LocalVariableRows rows;
    link->SetDataDefinition(rows.outputs, 4);
    // The definitions in the rows' order: packet 1 the first local variable,
    // 2 the simulator variable, 3 the second local variable.
    deliver(message(1, {7, 2, 2}), *link);
    EXPECT_EQ(TestLog::count("does not know the local variable"), 0) << "another call's refusal";
    // The fields are the exception, the sendID and an index. SendID 3 is the definition of
    // XMLVAR_BARO; the repeated message adds another exception line but not another line with the
    // name.
    deliver(message(1, {7, 3, 2}), *link);
    deliver(message(1, {7, 3, 2}), *link);
    EXPECT_EQ(TestLog::count(" - FSXComm - The simulator does not know the local variable L:XMLVAR_BARO"), 1);
    EXPECT_EQ(TestLog::count("does not know the local variable"), 1);
    EXPECT_EQ(TestLog::count("SimConnect recv exception=7, sendID=3"), 2) << "the exception itself as always";

    // A library without packet numbers: the refusal cannot be told apart, and
    // nothing is pinned on a variable.
    simconnect::OptionalFunctions without = fakeOptionalTable();
    without.GetLastSentPacketID = nullptr;
    // The link is attached already and goes on with the new table from here.
    library.UseFunctions(fakeTable(), "fake", without);
    link->SetDataDefinition(rows.outputs, 4);
    // The same sendID as before, but with no packet number recorded for any definition there is
    // nothing to match it with, so the count stays at 1.
    deliver(message(1, {7, 3, 2}), *link);
    EXPECT_EQ(TestLog::count("does not know the local variable"), 1);
}

TEST_F(FSXCommTest, LocalVariablesStayAloneWhereTheyCannotBeUsed) {
    LocalVariableRows rows;
    {
        // The 32-bit simulators have none: one line, nothing defined.
        auto link = attached(Simulator::FSX);
        // The rows with local variables are skipped, and the simulator variable between them is
        // still defined and requested as usual.
        link->SetDataDefinition(rows.outputs, 4);
        link->SetEventKeys(rows.inputs, 2);
        EXPECT_EQ(g_calls, (std::vector<std::string>{"Clear 1", "Add 1 AUTOPILOT MASTER / bool 4 0.000000 4294967295",
                                                     "RequestData 6 1 0 2 1"}));
        // The line names the first such variable and covers the others with "any other", so a
        // profile with many of them does not fill the log.
        EXPECT_EQ(TestLog::count(" - FSXComm - FSX has no local variables: L:SWITCH_LIGHTS and any other left alone"), 1);
        EXPECT_EQ(TestLog::count("has no local variables"), 1);
        link->running = 1;
        EXPECT_EQ(link->WriteLocalVariable("SWITCH_LIGHTS", 1.0), 0);
    }
    {
        // A library without SetDataOnSimObject reads them but writes none, and says so once a variable.
        simconnect::OptionalFunctions readOnly = fakeOptionalTable();
        readOnly.SetDataOnSimObject = nullptr;
        // The link of the block before has been destroyed and took the library with it, so the
        // table is installed again for each block.
        library.UseFunctions(fakeTable(), "fake", readOnly);
        auto link = attached(Simulator::MSFS2020);
        link->SetDataDefinition(rows.outputs, 4);
        link->SetEventKeys(rows.inputs, 2);
        link->running = 1;
        EXPECT_EQ(link->WriteLocalVariable("SWITCH_LIGHTS", 1.0), 0);
        // The second attempt fails in the same way but is not logged again.
        EXPECT_EQ(link->WriteLocalVariable("SWITCH_LIGHTS", 0.0), 0);
        EXPECT_EQ(TestLog::count(" - FSXComm - SimConnect has no SetDataOnSimObject: L:SWITCH_LIGHTS is not written"), 1);
        deliver(data(8, 64, f64(1.0)), *link);
        EXPECT_EQ(link->GetCurrent(0), 1.0);
    }
    {
        // More than a profile may name: the first ones are served, the rest said once.
        library.UseFunctions(fakeTable(), "fake", fakeOptionalTable());
        auto link = attached(Simulator::Prepar3D64);
        std::vector<std::string> names;
        // 64 is the limit, so of the 66 rows V64 and V65 are too many. The log line names V64
        // alone, and the row beyond the limit gets slot -1.
        std::vector<OutputRow> many(FSXComm::kMaxLocalVariables + 2);
        // All names are stored before the first pointer to one is taken: a growing vector moves
        // its strings, and the `c_str()` pointers in the rows would dangle.
        for (std::size_t i = 0; i < many.size(); ++i) names.push_back("V" + std::to_string(i));
        for (std::size_t i = 0; i < many.size(); ++i)
            many[i] = {.sourceKind = kSourceLocalVariable, .localVariable = names[i].c_str()};
        link->SetDataDefinition(many.data(), static_cast<int>(many.size()));
        EXPECT_EQ(link->localSlot[FSXComm::kMaxLocalVariables - 1], FSXComm::kMaxLocalVariables - 1);
        EXPECT_EQ(link->localSlot[FSXComm::kMaxLocalVariables], -1);
        EXPECT_EQ(TestLog::count(" - FSXComm - More than 64 local variables: L:V64 and later ones left alone"), 1);
        EXPECT_EQ(TestLog::count("local variables: L:V65"), 0);
    }
}

TEST_F(FSXCommTest, NumberedEventsAreMappedByNumberAndParametersGoThroughTheLaterCall) {
    auto link = attached(Simulator::MSFS2020);
    InputRow rows[2];
    // Five parameters, the last with all bits set, to see that each arrives unchanged and in
    // order: 0xFFFFFFFF is logged as 4294967295.
    rows[0] = {.actionKind = kActionSimEvent,
               .event = {.controlNumber = 69632, .parameterCount = 5, .parameters = {1, 2, 3, 4, 0xFFFFFFFF}}};
    rows[1] = {.actionKind = kActionSimEvent, .event = {.controlNumber = 70205, .eventParameter = 536870912}};
    link->SetEventKeys(rows, 2);
    // Neither number is mapped by a name, so each goes out once as "#" and the number.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Map 69632 #69632", "Map 70205 #70205"}));
    EXPECT_EQ(TestLog::count("TransmitClientEvent_EX1"), 0);

    g_calls.clear();
    EXPECT_EQ(link->TransmitEventParameters(rows[0].event), 0) << "no flight";
    link->running = 1;
    EXPECT_EQ(link->TransmitEventParameters(rows[0].event), 1);
    // Without a parameter count the row goes through the older call with its single
    // `eventParameter`; the answer 7 confirms which function was used.
    EXPECT_EQ(link->SendEvent(kElementSwitch, &rows[1], 1), 7) << "one parameter: the classic call";
    EXPECT_EQ(g_calls, (std::vector<std::string>{"TransmitEx1 0 69632 1 16 1 2 3 4 4294967295",
                                                 "Transmit 0 70205 536870912 1 16"}));
}

TEST_F(FSXCommTest, ANumberedEventTheSimulatorRefusesIsNamedOnce) {
    auto link = attached(Simulator::MSFS2020);
    // Each mapping adds one to the counter, so from 0 the three rows below become packets 1, 2 and
    // 3.
    g_packets = 0;
    InputRow rows[3];
    rows[0] = {.actionKind = kActionSimEvent, .event = {.controlNumber = 65580}};          // packet 1
    rows[1] = {.actionKind = kActionSimEvent, .event = {.controlNumber = 69632}};          // packet 2
    rows[2] = {.actionKind = kActionSimEvent, .event = {.controlNumber = 0x7FFFFFFF}};     // packet 3
    link->SetEventKeys(rows, 3);
    deliver(message(1, {7, 1, 2}), *link);  // a stock event's mapping: said as an exception only
    // Packet 3 is the mapping of 0x7FFFFFFF, which the log shows in decimal as 2147483647. The
    // same refusal twice gives one line.
    deliver(message(1, {7, 3, 2}), *link);
    deliver(message(1, {7, 3, 2}), *link);
    EXPECT_EQ(TestLog::count(" - FSXComm - The simulator does not know the event #2147483647"), 1);
    EXPECT_EQ(TestLog::count("does not know the event"), 1);
}

TEST_F(FSXCommTest, WithoutTheLaterCallEventsWithParametersAreOffAndSaidOnce) {
    simconnect::OptionalFunctions classic = fakeOptionalTable();
    classic.TransmitClientEvent_EX1 = nullptr;
    library.UseFunctions(fakeTable(), "fake", classic);
    auto link = attached(Simulator::MSFS2020);
    InputRow rows[3];
    rows[0] = {.actionKind = kActionSimEvent, .event = {.controlNumber = 69632, .parameterCount = 1, .parameters = {1}}};
    // The count alone makes this a row with parameters, even though none are given; together with
    // row 0 that is the 2 in the log line.
    rows[1] = {.actionKind = kActionSimEvent, .event = {.controlNumber = 69633, .parameterCount = 2}};
    rows[2] = {.actionKind = kActionSimEvent, .event = {.controlNumber = 65580}};
    link->SetEventKeys(rows, 3);
    EXPECT_EQ(TestLog::count(" - FSXComm - SimConnect has no TransmitClientEvent_EX1: 2 event rows with parameters are off"),
              1);
    link->running = 1;
    g_calls.clear();
    // The event is dropped with 0 and does not fall back to the older call, which could not carry
    // its parameters. Nothing is logged at this point either: the line was written once, when the
    // rows were set.
    EXPECT_EQ(link->SendEvent(kElementSwitch, &rows[0], 1), 0);
    EXPECT_EQ(link->SendEvent(kElementSwitch, &rows[2], 1), 7) << "the others as ever";
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Transmit 0 65580 0 1 16"}));
    EXPECT_EQ(TestLog::count("TransmitClientEvent_EX1"), 1);
}

namespace {

// An entry of the aircraft's input-event list.
struct Listed {
    const char* name;
    std::uint64_t hash;
    std::uint32_t type = simconnect::kInputEventTypeDouble;
};

// One page of the list, its entries `entrySize` bytes each (76 as declared;
// 72 where the hash has 32 bits; more in later libraries).
std::vector<std::uint8_t> inputList(std::uint32_t request, std::uint32_t page, std::uint32_t pages,
                                    const std::vector<Listed>& entries, std::uint32_t entrySize = 76) {
    // An entry holds the name in its first 64 bytes, then the hash and the type. With a 64-bit
    // hash the type is at 72 and the entry has 76 bytes; with a 32-bit hash the type is at 68 and
    // the entry has 72. In longer entries the bytes after the type stay zero.
    std::vector<std::uint8_t> tail(entries.size() * entrySize, 0);
    for (std::size_t k = 0; k < entries.size(); ++k) {
        std::uint8_t* at = tail.data() + k * entrySize;
        std::memcpy(at, entries[k].name, std::min<std::size_t>(std::strlen(entries[k].name), entrySize));
        if (entrySize < 72) continue;  // a layout not known: the name alone
        if (entrySize == 72) {
            platform::putU32(at + 64, static_cast<std::uint32_t>(entries[k].hash));
            platform::putU32(at + 68, entries[k].type);
        } else {
            platform::putU64(at + 64, entries[k].hash);
            platform::putU32(at + 72, entries[k].type);
        }
    }
    // The fields are the request, the number of entries on this page, the page and the number of
    // pages. The size of an entry is not among them, so a reader has to work it out from the
    // message length.
    return message(34, {request, static_cast<std::uint32_t>(entries.size()), page, pages}, tail);
}
std::vector<std::uint8_t> inputValue(std::uint32_t request, double value, std::uint32_t type = 0) {
    // The default type 0 stands for a number; the tests pass 1 for a value that is not one and
    // must be ignored.
    return message(35, {request, type}, f64(value));
}
std::vector<std::uint8_t> inputChanged(std::uint64_t hash, double value, std::uint32_t type = 0) {
    // The hash is sent as two 32-bit words, the lower first: 0x1122334455667788 goes out as
    // 0x55667788, then 0x11223344.
    return message(36, {static_cast<std::uint32_t>(hash), static_cast<std::uint32_t>(hash >> 32), type}, f64(value));
}

// All eight bytes differ, so a hash cut to 32 bits or with its halves swapped cannot match by
// accident.
constexpr std::uint64_t kLandingHash = 0x1122334455667788ull;

// Output rows reading input events and input rows setting them.
struct InputEventRows {
    OutputRow outputs[4];
    InputRow inputs[2];
    // Three distinct events: LANDING_LIGHT is read by two rows, in different letter case, and also
    // set; MISSING_ONE is never listed by the aircraft in time to count; PUSH_BUTTON is set but
    // not read.
    InputEventRows() {
        outputs[0] = {.sourceKind = kSourceInputEvent, .inputEvent = "LANDING_LIGHT"};
        outputs[1] = {.sourceKind = kSourceSimVariable, .address = 103};  // AUTOPILOT MASTER
        outputs[2] = {.sourceKind = kSourceInputEvent, .inputEvent = "landing_light"};  // a second reader
        outputs[3] = {.sourceKind = kSourceInputEvent, .inputEvent = "MISSING_ONE"};
        inputs[0] = {.actionKind = kActionInputEvent, .inputEvent = "PUSH_BUTTON"};
        inputs[1] = {.actionKind = kActionInputEvent, .inputEvent = "LANDING_LIGHT"};
    }
};

}  // namespace

TEST_F(FSXCommTest, InputEventsAreListedThenFollowedAndSetByTheirHash) {
    auto link = attached(Simulator::MSFS2020);
    InputEventRows rows;
    link->SetDataDefinition(rows.outputs, 4);
    link->SetEventKeys(rows.inputs, 2);
    EXPECT_EQ(link->inputEventSlot[0], 0);
    EXPECT_EQ(link->inputEventSlot[1], -1);
    EXPECT_EQ(link->inputEventSlot[2], 0) << "names are told apart without letter case";
    EXPECT_EQ(link->inputEventSlot[3], 1);
    EXPECT_EQ(link->inputEvents().size(), 3u);

    // The list is asked for once, at the next pass; its pages may come in any order.
    g_calls.clear();
    link->ReadOutputs();
    link->ReadOutputs();
    // Requests for the list are numbered upwards, the first being `kRequestListFirst` + 1. The
    // number tells the pages of one list from those of a later one.
    const std::uint32_t request = SimInputEvents::kRequestListFirst + 1;
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "EnumerateInput " + std::to_string(request)), 1);
    g_calls.clear();
    // The second of two pages comes first, so the list is not complete yet. TEXT_EVENT and OTHER
    // belong to no row and only have to be passed over.
    deliver(inputList(request, 1, 2, {{"PUSH_BUTTON", 9}, {"TEXT_EVENT", 10, simconnect::kInputEventTypeString}}), *link);
    EXPECT_FALSE(link->inputEvents().listed());
    deliver(inputList(request, 0, 2, {{"LANDING_LIGHT", kLandingHash}, {"OTHER", 5}}), *link);
    EXPECT_TRUE(link->inputEvents().listed());
    const std::string landing = std::to_string(kLandingHash);
    // The two "CallDispatch" entries come from the deliveries themselves. The landing light is
    // then subscribed to and its present value asked for, since a subscription reports changes;
    // PUSH_BUTTON was found as well but no output row reads it.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"CallDispatch", "CallDispatch", "SubscribeInput " + landing,
                                                 "GetInput 192 " + landing}))
        << "only events output rows read are followed";
    EXPECT_EQ(TestLog::count(" - FSXComm - The aircraft listed its input events: 2 of the profile's 3 found; the list "
                             "is asked for again soon"),
              1);

    // Values reach every row of their event: the first asked for, then each change.
    deliver(inputValue(192, 1.0), *link);
    EXPECT_EQ(link->GetCurrent(0), 1.0);
    EXPECT_EQ(link->GetCurrent(2), 1.0);
    deliver(inputChanged(kLandingHash, 0.5), *link);
    EXPECT_EQ(link->GetCurrent(0), 0.5);
    EXPECT_EQ(link->GetCurrent(2), 0.5);
    // Five messages that must change nothing. The last has two fields after its header, so it ends
    // before the type and the value.
    for (const auto& ignored : {inputChanged(9, 7.0), inputChanged(kLandingHash, 7.0, 1), inputValue(193, 7.0),
                                inputValue(192, 7.0, 1), message(36, {1, 2})})
        deliver(ignored, *link);
    EXPECT_EQ(link->GetCurrent(0), 0.5) << "another event, text, an unknown request or a short message";
    EXPECT_EQ(link->GetCurrent(3), 0.0);
    link->dataSignal = 1;
    EXPECT_EQ(link->pollIntervalMs(), FSXComm::kStillThereMs) << "input events are signalled";

    // Sets go by hash, only during a flight and only for events the aircraft listed.
    g_calls.clear();
    EXPECT_EQ(link->SetInputEvent("PUSH_BUTTON", 1.0), 0);
    link->running = 1;
    // Setting an event ignores letter case too, and needs no subscription: PUSH_BUTTON was listed
    // with hash 9 but is not followed.
    EXPECT_EQ(link->SetInputEvent("push_button", 1.0), 1);
    EXPECT_EQ(link->SendEvent(kElementSwitch, &rows.inputs[1], 1), 1);
    EXPECT_EQ(link->SetInputEvent("MISSING_ONE", 1.0), 0);
    EXPECT_EQ(link->SetInputEvent("UNNAMED", 1.0), 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"SetInput 9 8 1.000000", "SetInput " + landing + " 8 1.000000"}));

    // A name missing from the list is asked for once more; an earlier list's late page counts for nothing.
    g_calls.clear();
    // The time is passed in, so the waits can be stepped through without sleeping. The pause
    // before the second list counts from this call: one millisecond short of `kRelistMs` nothing
    // is sent, and at exactly that time the next request goes out.
    link->inputEvents().poll(50000);
    link->inputEvents().poll(50000 + SimInputEvents::kRelistMs - 1);
    EXPECT_TRUE(g_calls.empty());
    link->inputEvents().poll(50000 + SimInputEvents::kRelistMs);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"EnumerateInput " + std::to_string(request + 1)}));
    link->inputEvents().poll(50000 + SimInputEvents::kRelistMs + SimInputEvents::kListWaitMs);
    EXPECT_EQ(TestLog::count(" - FSXComm - The simulator did not list the aircraft's input events in 5 s: "
                             "B:MISSING_ONE left alone"),
              1)
        << "the second list is late: only what the first lacked is named";
    // This page does contain MISSING_ONE, but it has the first list's request number and is
    // ignored. The second list, which follows under its own number, lacks the name, and that
    // settles that the aircraft does not have it.
    deliver(inputList(request, 0, 1, {{"MISSING_ONE", 11}}), *link);
    deliver(inputList(request + 1, 0, 1, {{"LANDING_LIGHT", kLandingHash}, {"PUSH_BUTTON", 9}}), *link);
    EXPECT_EQ(TestLog::count(" - FSXComm - The aircraft has no input event B:MISSING_ONE"), 1);
    EXPECT_EQ(TestLog::count("has no input event"), 1);
    g_calls.clear();
    link->inputEvents().poll(200000);
    EXPECT_TRUE(g_calls.empty()) << "two lists at most";

    // The next profile's rows: the followed event is let go.
    link->SetDataDefinition(rows.outputs + 1, 1);
    EXPECT_EQ(g_calls.front(), "UnsubscribeInput " + landing);
    EXPECT_EQ(link->inputEvents().size(), 0u);
}

TEST_F(FSXCommTest, InputEventsStayAloneWhereTheyCannotBeUsedAndSayWhy) {
    simconnect::OptionalFunctions withoutList = fakeOptionalTable();
    withoutList.EnumerateInputEvents = nullptr;
    // Two different reasons with a line of their own: a simulator that does not offer input
    // events, and a library in which one of the needed functions is missing.
    const struct {
        Simulator simulator;
        simconnect::OptionalFunctions functions;
        const char* said;
    } cases[] = {
        {Simulator::Prepar3D64, fakeOptionalTable(),
         " - FSXComm - Input events need Flight Simulator 2020 or 2024: B:LANDING_LIGHT and any other left alone"},
        {Simulator::MSFS2024, withoutList,
         " - FSXComm - SimConnect has no input events (EnumerateInputEvents, SubscribeInputEvent, SetInputEvent): "
         "B:LANDING_LIGHT and any other left alone"},
    };
    for (const auto& c : cases) {
        library.UseFunctions(fakeTable(), "fake", c.functions);
        auto link = attached(c.simulator);
        InputEventRows rows;
        link->SetDataDefinition(rows.outputs, 4);
        link->SetEventKeys(rows.inputs, 2);
        // Two passes, because the request for the list goes out in `ReadOutputs`: neither may send
        // it, and the explanation must not be repeated.
        link->ReadOutputs();
        link->ReadOutputs();
        link->running = 1;
        EXPECT_EQ(link->SetInputEvent("LANDING_LIGHT", 1.0), 0);
        // The fake's log texts for input events all contain "Input", so this one search covers
        // listing, following, reading and setting.
        for (const std::string& call : g_calls) EXPECT_EQ(call.find("Input"), std::string::npos) << call;
        EXPECT_EQ(TestLog::count(c.said), 1) << c.said;
    }
}

TEST_F(FSXCommTest, AListThatDoesNotComeOrIsNotUnderstoodIsSaidOnce) {
    auto link = attached(Simulator::MSFS2020);
    InputEventRows rows;
    link->SetDataDefinition(rows.outputs, 1);
    link->SetEventKeys(rows.inputs, 1);
    // The first poll sends the request and starts the wait at 1000. One millisecond before the
    // wait is over nothing is said, at its end both names are, and the much later poll at 90000
    // does not say it again.
    link->inputEvents().poll(1000);
    link->inputEvents().poll(1000 + SimInputEvents::kListWaitMs - 1);
    EXPECT_EQ(TestLog::count("did not list"), 0);
    link->inputEvents().poll(1000 + SimInputEvents::kListWaitMs);
    link->inputEvents().poll(90000);
    EXPECT_EQ(TestLog::count(" - FSXComm - The simulator did not list the aircraft's input events in 5 s: "
                             "B:LANDING_LIGHT, B:PUSH_BUTTON left alone"),
              1);
    EXPECT_EQ(TestLog::count("did not list"), 1);

    // A late list still serves; one whose entries are of no known size does not.
    const std::uint32_t request = SimInputEvents::kRequestListFirst + 1;
    // Two entries of 40 bytes make an 80-byte tail, and 80 / 2 gives the size named in the log.
    // That is too short for a hash behind the name, so the list is not used.
    std::vector<std::uint8_t> odd = inputList(request, 0, 1, {{"LANDING_LIGHT", 1}, {"PUSH_BUTTON", 2}}, 40);
    deliver(odd, *link);
    deliver(odd, *link);
    EXPECT_EQ(TestLog::count(" - FSXComm - The aircraft's input event list has entries of 40 bytes, which are not "
                             "understood: input events left alone"),
              1);
    EXPECT_FALSE(link->inputEvents().listed());
    // Entries of 32-bit hashes, and longer entries of later libraries, are read.
    g_calls.clear();
    // Each page is measured by itself: the first has 72-byte entries with a 32-bit hash, the
    // second entries of 76 + 1024 = 1100 bytes whose additional part is skipped.
    deliver(inputList(request, 0, 2, {{"LANDING_LIGHT", 0xABCDEF01}}, 72), *link);
    deliver(inputList(request, 1, 2, {{"PUSH_BUTTON", kLandingHash}}, 76 + 1024), *link);
    EXPECT_TRUE(link->inputEvents().listed());
    link->running = 1;
    EXPECT_EQ(link->SetInputEvent("PUSH_BUTTON", 0.0), 1);
    // 0xABCDEF01 is 2882400001. The landing light is followed as soon as its page has arrived,
    // before the second "CallDispatch"; the list need not be complete for that.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"CallDispatch", "SubscribeInput 2882400001", "GetInput 192 2882400001",
                                                 "CallDispatch", "SetInput " + std::to_string(kLandingHash) +
                                                                     " 8 0.000000"}));
}

TEST_F(FSXCommTest, InputEventsBeyondTheLimitOrCarryingTextAreSaidOnce) {
    auto link = attached(Simulator::MSFS2020);
    std::vector<std::string> names;
    std::vector<OutputRow> many(SimInputEvents::kMaxEvents + 2);
    // As with the local variables, the names are complete before the rows point into them.
    for (std::size_t i = 0; i < many.size(); ++i) names.push_back("E" + std::to_string(i));
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i] = {.sourceKind = kSourceInputEvent, .inputEvent = names[i].c_str()};
    link->SetDataDefinition(many.data(), static_cast<int>(many.size()));
    // The last row within the limit gets slot 63 and the next one -1. Two rows are too many, yet
    // the log names the first of them alone.
    EXPECT_EQ(link->inputEventSlot[SimInputEvents::kMaxEvents - 1], SimInputEvents::kMaxEvents - 1);
    EXPECT_EQ(link->inputEventSlot[SimInputEvents::kMaxEvents], -1);
    EXPECT_EQ(TestLog::count(" - FSXComm - More than 64 input events: B:E64 and later ones left alone"), 1);
    EXPECT_EQ(TestLog::count("input events: B:E65"), 0);

    // Sends the request for the list, so that the page delivered next answers a request that is
    // really open.
    link->inputEvents().poll(1);
    g_calls.clear();
    deliver(inputList(SimInputEvents::kRequestListFirst + 1, 0, 1, {{"E0", 3, simconnect::kInputEventTypeString}}),
            *link);
    EXPECT_EQ(TestLog::count(" - FSXComm - The input event B:E0 carries text, not a number: no output row can show it"),
              1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"CallDispatch"})) << "a text event is not followed";
}
