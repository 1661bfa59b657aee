// Our own SimConnect client library: the 19 functions that KRInterface
// resolves and the optional ones it uses, under their plain names, talking to the simulator emulator
// (tools/simemulator) through a SimConnectChannel. It lets KRInterface be tried
// and tested without a simulator; it is not the simulator vendor's library.
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "interface/simlink/SimConnectApi.h"
#include "platform/Atoms.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"
#include "platform/NamedEvent.h"
#include "platform/Threading.h"
#include "platform/Wake.h"
#include "platform/Window.h"
#include "tools/simconnect/SimConnectChannel.h"

#if defined(_WIN32)
// C linkage keeps the names unmangled, so that a lookup by plain function name finds them.
#define KR_EXPORT extern "C" __declspec(dllexport)
#else
#define KR_EXPORT extern "C" __attribute__((visibility("default")))
#endif

using simconnect::Handle;
using simconnect::kFail;
using simconnect::kOk;
using simconnect::Result;

namespace {

// A silent emulator is taken for gone after this long.
constexpr std::uint32_t kHeartbeatLimitMs = 3000;
// Bounds how long SimConnect_Open can block while the simulator's window handles the open message.
constexpr std::uint32_t kOpenTimeoutMs = 3000;

// The object behind a connection's handle. SimConnect_Open allocates it and gives it up to the
// caller; SimConnect_Close deletes it. Apart from the atomics, its bookkeeping fields have no lock
// of their own.
struct Client {
    SimConnectChannel channel;
    // Kept because SimConnect_Close needs the name again to remove the shared memory.
    std::string memoryName;
    // Set once a quit message is delivered or made up, and never cleared: every later dispatch on
    // this connection fails.
    bool quitSeen = false;
    // The last heartbeat value seen, and below it the tick at which this side noticed the change,
    // not the moment the emulator made it.
    std::uint32_t lastBeat = 0;
    std::uint32_t lastBeatTick = 0;
    // Calls sent so far: the emulator numbers them the same way (exceptions name them).
    std::uint32_t sent = 0;

    // The client's event (SimConnect_Open's event handle; on POSIX an eventfd, see
    // platform/Wake.h) and the thread that raises it when the emulator says that
    // messages are waiting.
    std::uintptr_t clientEvent = 0;
    // Created only when the caller passes an event to SimConnect_Open. Without one there is no
    // relay thread, and the client has to poll with SimConnect_CallDispatch.
    platform::NamedEvent dataEvent;
    std::thread relay;
    std::atomic<bool> closing{false};
    // When the relay raised the client's event since the client last looked (0:
    // it did not): the moment the messages then waiting reached its process.
    std::atomic<std::uint64_t> raisedAt{0};

    // The thread captures this, so the Client must stay at its address and outlive the thread. The
    // one-second wait limit makes the loop look at the closing flag again even if no event comes.
    void startRelay() {
        relay = std::thread([this] {
            while (!closing.load()) {
                // The flag is tested again after the wait because closing raises this same event
                // to wake the thread; without the test the client would get a false signal that
                // messages are waiting.
                if (!dataEvent.wait(1000) || closing.load()) continue;
                // Stored before the client is woken, so that the dispatch this wake-up causes
                // already finds the time.
                raisedAt.store(SimConnectChannel::callStamp());
                platform::WakeSignal::raiseNative(clientEvent);
            }
        });
    }
    // Covers a failed open after the relay has started: destroying a std::thread that is still
    // joinable ends the program. After SimConnect_Close the thread is already joined and the join
    // is skipped.
    ~Client() {
        closing.store(true);
        dataEvent.raise();
        if (relay.joinable()) relay.join();
    }
};

// Numbers the connections of this process, so that two open at once get different shared memory
// names.
std::uint32_t g_connections = 0;

// A plain cast without validation: a null handle stays null for the callers to test, but a closed
// or foreign handle cannot be recognised.
Client* clientOf(Handle h) { return static_cast<Client*>(h); }

// Function numbers: positions in simconnect::kFunctionNames, then the optional
// functions that reach the emulator.
enum Fn : std::uint32_t {
    // These values travel in each frame, so the order is part of the protocol and an insertion in
    // the middle would renumber what follows. FnClose (1) and FnCallDispatch (2) are not sent
    // here, but they hold their places so that FnRequestDataOnSimObject stays 3.
    FnOpen, FnClose, FnCallDispatch, FnRequestDataOnSimObject, FnSubscribeToSystemEvent,
    FnAddToDataDefinition, FnClearDataDefinition, FnMapClientEventToSimEvent, FnTransmitClientEvent,
    FnMapClientDataNameToID, FnAddToClientDataDefinition, FnRequestClientData, FnSetClientData,
    FnClearClientDataDefinition, FnRequestDataOnSimObjectType, FnSetNotificationGroupPriority,
    FnAddClientEventToNotificationGroup, FnRequestSystemState, FnClearInputGroup,
    FnSetDataOnSimObject, FnTransmitClientEventEx1,
    FnEnumerateInputEvents, FnSubscribeInputEvent, FnUnsubscribeInputEvent, FnGetInputEvent, FnSetInputEvent,
};

// The common end of the exported calls that only forward their arguments. It does the null-handle
// check for them, so they can build the frame first. kOk means that the frame was handed to the
// channel, not that the emulator carried the call out.
Result send(Handle h, FrameWriter& frame) {
    Client* c = clientOf(h);
    if (!c || c->channel.serverState() == SimConnectChannel::ServerGone) return kFail;
    if (!c->channel.sendToServer(frame.bytes())) return kFail;
    // Counted only after a successful send: a failed call uses up no number, which keeps this
    // count level with the emulator's.
    ++c->sent;
    return kOk;
}

// Starts a frame with the function number and the time stamp; the caller appends the arguments.
// The stamp is the moment the call began, not the moment it was sent.
FrameWriter call(Fn fn) {
    FrameWriter w;
    w.u32(fn).u64(SimConnectChannel::callStamp());
    return w;
}

// The emulator's own quit message, when it could not send one itself.
std::vector<std::uint8_t> quitMessage() {
    // A quit message has no body, so the size in its first word is that of the header alone.
    FrameWriter w;
    w.u32(simconnect::kHeaderSize).u32(4).u32(simconnect::RecvQuit);
    return w.bytes();
}

// Tells the emulator that a data message reached the client's process at `arrival`.
void tellDataTaken(Client& c, const std::vector<std::uint8_t>& message, std::uint64_t arrival) {
    // The guard keeps the read of the word after the header inside the message. In a SimConnect
    // data message that word is the request id, which tells the emulator which request the time
    // belongs to.
    if (message.size() < simconnect::kHeaderSize + 4) return;
    FrameWriter w;
    w.u32(SimConnectChannel::kDataTaken).u64(arrival).u32(platform::getU32(message.data() + simconnect::kHeaderSize));
    // Goes straight to the channel instead of through send(): it is no API call, so it must not
    // raise the packet count. A failure is ignored, as only the timing report is lost.
    c.channel.sendToServer(w.bytes());
}

// Judges the connection by a heartbeat that must keep changing. A client that dispatches only
// every ten seconds still finds the emulator alive if the beat moved in between, because a change
// is accepted before any time is compared.
bool serverAlive(Client& c) {
    if (c.channel.serverState() == SimConnectChannel::ServerGone) return false;
    const std::uint32_t beat = c.channel.heartbeat();
    const std::uint32_t now = platform::tickCount();
    if (beat != c.lastBeat) {
        c.lastBeat = beat;
        c.lastBeatTick = now;
        return true;
    }
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to 0x100 is
    // 512 ms. With the beat unchanged since tick 10000, tick 12999 still counts as alive and 13000
    // does not.
    return now - c.lastBeatTick < kHeartbeatLimitMs;
}

}  // namespace

// Creates the shared memory, has the simulator's window accept it through a synchronous message,
// and then sends the open call as the first frame. The handle is written only when all of this has
// worked; on failure the caller's handle stays null.
KR_EXPORT Result KR_SIMCONNECT_CALL SimConnect_Open(Handle* out, const char* name, void*, std::uint32_t, void* event,
                                                    std::uint32_t) {
    if (!out) return kFail;
    *out = nullptr;
    // The emulator's window: "AceApp" when it plays Microsoft Flight Simulator.
    platform::WindowHandle simulator = platform::findWindow("FS98MAIN", nullptr);
    if (!simulator) simulator = platform::findWindow("AceApp", nullptr);
    std::uint32_t message = platform::registerWindowMessage(SimConnectChannel::kOpenMessage);
    // Tested before anything is created, so this failure has nothing to undo.
    if (!simulator || !message) return kFail;

    auto client = std::make_unique<Client>();
    char memoryName[64];
    // The process id and the counter, both in hexadecimal, make the name: the first connection of
    // process 0x1A2C is "KrSimConnect:1A2C:1". Two eight-digit numbers give 30 characters, well
    // within the buffer.
    std::snprintf(memoryName, sizeof memoryName, "KrSimConnect:%X:%X",
                  static_cast<unsigned>(platform::currentProcessId()), static_cast<unsigned>(++g_connections));
    client->memoryName = memoryName;
    if (!client->channel.create(memoryName)) return kFail;
    // Made before the emulator is asked, so that it finds it when it accepts.
    if (event) {
        // The caller keeps ownership of its event: the value is stored only to be raised, and is
        // not closed here.
        client->clientEvent = reinterpret_cast<std::uintptr_t>(event);
        client->dataEvent.create(SimConnectChannel::dataEventName(memoryName).c_str());
    }
    // A window message carries only integers, so the name travels as a global atom. If no atom can
    // be made, the answer becomes 0 and takes the same path as a refusal.
    platform::Atom atom = platform::addGlobalAtom(memoryName);
    std::intptr_t answer = atom ? platform::sendMessage(simulator, message, atom, 0, kOpenTimeoutMs) : 0;
    // Deleted only after the answer, since the receiver needs the atom to look up the name. It is
    // deleted on failure too, because global atoms do not go away with the process that added
    // them.
    if (atom) platform::deleteGlobalAtom(atom);
    if (answer != 1) {
        // The unique_ptr frees the Client, but its destructor does not remove the shared memory's
        // name, so each failure from here on does that itself.
        client->channel.close();
        platform::SharedMemory::remove(memoryName);
        return kFail;
    }
    // Silence is measured from the acceptance. With the tick left at 0, a beat that had not moved
    // by the first dispatch could look like an emulator long gone.
    client->lastBeat = client->channel.heartbeat();
    client->lastBeatTick = platform::tickCount();
    // Started only after the acceptance, so a refused open has no thread to stop, and before the
    // open call is sent, so that a signal for its reply is passed on.
    if (client->dataEvent.isOpen()) client->startRelay();
    FrameWriter w = call(FnOpen);
    w.text(name);
    if (!client->channel.sendToServer(w.bytes())) {
        client->channel.close();
        platform::SharedMemory::remove(memoryName);
        return kFail;
    }
    // The open call bypassed send(), so it is counted by hand: it is packet 1, and the next
    // successful call is packet 2.
    client->sent = 1;
    *out = client.release();
    return kOk;
}

// Tells the emulator through the channel's state instead of a frame, then stops the relay before
// freeing what it uses. The handle is invalid afterwards and must not be passed to any function
// here.
KR_EXPORT Result KR_SIMCONNECT_CALL SimConnect_Close(Handle h) {
    Client* c = clientOf(h);
    if (!c) return kFail;
    c->channel.setClientState(SimConnectChannel::ClientClosed);
    c->closing.store(true);
    // Wakes the relay so that the join need not wait out its one-second limit. The flag has to be
    // set first, or the thread could go back to waiting.
    c->dataEvent.raise();
    if (c->relay.joinable()) c->relay.join();
    c->channel.close();
    // Needs the name stored in the Client, so it has to come before the delete.
    platform::SharedMemory::remove(c->memoryName.c_str());
    delete c;
    return kOk;
}

// Hands every waiting message to proc on the caller's thread, then checks that the emulator is
// still there. kOk is also the result when nothing was waiting. A failure means a bad argument, a
// connection that has already quit, or one just found broken.
KR_EXPORT Result KR_SIMCONNECT_CALL SimConnect_CallDispatch(Handle h, simconnect::DispatchProc proc, void* context) {
    Client* c = clientOf(h);
    if (!c || !proc) return kFail;
    if (c->quitSeen) return kFail;
    // The first data message arrived when the relay raised the client's event for
    // it; one the client took without that (it looked anyway), when it took it.
    std::uint64_t raised = c->raisedAt.exchange(0);
    // The relay's time was taken and cleared before the queue is drained, so a signal that comes
    // during the loop is kept for the next dispatch.
    std::vector<std::uint8_t> frame;
    while (c->channel.takeForClient(frame)) {
        // A frame shorter than the header has no complete id to read, so it is skipped.
        if (frame.size() < simconnect::kHeaderSize) continue;
        const std::uint32_t id = platform::getU32(frame.data() + simconnect::kOffId);
        // Set before the callback runs, so a nested dispatch from inside the quit handler fails at
        // once.
        if (id == simconnect::RecvQuit) c->quitSeen = true;
        // Read before the callback, so that the time the client spends in its handler is not
        // counted as delivery time.
        const std::uint64_t takenAt = SimConnectChannel::callStamp();
        // The buffer belongs to this loop, so proc must copy what it wants to keep. It must not
        // close the handle either, because the Client is used again after it returns.
        proc(frame.data(), static_cast<std::uint32_t>(frame.size()), context);
        if (id == simconnect::RecvSimObjectData) {
            // Only the first data message gets the relay's time. If the relay signalled at 500 and
            // two data messages are taken at 520 and 530, the reported times are 500 and 530.
            tellDataTaken(*c, frame, raised ? raised : takenAt);
            raised = 0;
        }
        // Quit ends the connection: frames still queued behind it are not delivered. This call
        // succeeds and the next one fails.
        if (c->quitSeen) return kOk;
    }
    // Checked only once the queue is empty, so messages left by an emulator that has gone still
    // arrive before the made-up quit.
    if (!serverAlive(*c)) {
        // The connection broke without a word: say so the way the simulator would.
        c->quitSeen = true;
        // The frame lives until the end of this block, which is long enough for the callback but
        // no longer.
        std::vector<std::uint8_t> quit = quitMessage();
        proc(quit.data(), static_cast<std::uint32_t>(quit.size()), context);
        return kFail;
    }
    return kOk;
}

KR_EXPORT Result KR_SIMCONNECT_CALL SimConnect_RequestDataOnSimObject(Handle h, std::uint32_t requestId,
                                                                      std::uint32_t defineId, std::uint32_t objectId,
                                                                      std::uint32_t period, std::uint32_t flags,
                                                                      std::uint32_t origin, std::uint32_t interval,
                                                                      std::uint32_t limit) {
    // The arguments are written in the order of the signature. The frame carries no field names,
    // so the reader depends on exactly this order, here and in the calls below.
    FrameWriter w = call(FnRequestDataOnSimObject);
    w.u32(requestId).u32(defineId).u32(objectId).u32(period).u32(flags).u32(origin).u32(interval).u32(limit);
    return send(h, w);
}

KR_EXPORT Result KR_SIMCONNECT_CALL SimConnect_SubscribeToSystemEvent(Handle h, std::uint32_t eventId,
                                                                      const char* name) {
    FrameWriter w = call(FnSubscribeToSystemEvent);
    w.u32(eventId).text(name);
    return send(h, w);
}

KR_EXPORT Result KR_SIMCONNECT_CALL SimConnect_AddToDataDefinition(Handle h, std::uint32_t defineId, const char* datum,
                                                                   const char* units, std::uint32_t dataType,
                                                                   float epsilon, std::uint32_t datumId) {
    FrameWriter w = call(FnAddToDataDefinition);
    // The two strings stand between fixed-size fields, so the place of the data type in the frame
    // depends on their lengths.
    w.u32(defineId).text(datum).text(units).u32(dataType).f32(epsilon).u32(datumId);
    return send(h, w);
}

KR_EXPORT Result KR_SIMCONNECT_CALL SimConnect_ClearDataDefinition(Handle h, std::uint32_t defineId) {
    FrameWriter w = call(FnClearDataDefinition);
    w.u32(defineId);
    return send(h, w);
}

KR_EXPORT Result KR_SIMCONNECT_CALL SimConnect_MapClientEventToSimEvent(Handle h, std::uint32_t eventId,
                                                                        const char* eventName) {
    FrameWriter w = call(FnMapClientEventToSimEvent);
    w.u32(eventId).text(eventName);
    return send(h, w);
}

KR_EXPORT Result KR_SIMCONNECT_CALL SimConnect_TransmitClientEvent(Handle h, std::uint32_t objectId,
                                                                   std::uint32_t eventId, std::uint32_t data,
                                                                   std::uint32_t groupId, std::uint32_t flags) {
    FrameWriter w = call(FnTransmitClientEvent);
    // The data word comes before the group and flags here, whereas the EX1 form puts its data
    // words last.
    w.u32(objectId).u32(eventId).u32(data).u32(groupId).u32(flags);
    return send(h, w);
}

KR_EXPORT Result KR_SIMCONNECT_CALL SimConnect_MapClientDataNameToID(Handle h, const char* name,
                                                                     std::uint32_t clientDataId) {
    FrameWriter w = call(FnMapClientDataNameToID);
    // The name comes before the id, the reverse of SimConnect_MapClientEventToSimEvent.
    w.text(name).u32(clientDataId);
    return send(h, w);
}

KR_EXPORT Result KR_SIMCONNECT_CALL SimConnect_AddToClientDataDefinition(Handle h, std::uint32_t defineId,
                                                                         std::uint32_t offset,
                                                                         std::uint32_t sizeOrType, float epsilon,
                                                                         std::uint32_t datumId) {
    FrameWriter w = call(FnAddToClientDataDefinition);
    w.u32(defineId).u32(offset).u32(sizeOrType).f32(epsilon).u32(datumId);
    return send(h, w);
}

KR_EXPORT Result KR_SIMCONNECT_CALL SimConnect_RequestClientData(Handle h, std::uint32_t clientDataId,
                                                                 std::uint32_t requestId, std::uint32_t defineId,
                                                                 std::uint32_t period, std::uint32_t flags,
                                                                 std::uint32_t origin, std::uint32_t interval,
                                                                 std::uint32_t limit) {
    FrameWriter w = call(FnRequestClientData);
    // The data area's id leads and the request id follows, whereas
    // SimConnect_RequestDataOnSimObject starts with the request id.
    w.u32(clientDataId).u32(requestId).u32(defineId).u32(period).u32(flags).u32(origin).u32(interval).u32(limit);
    return send(h, w);
}

KR_EXPORT Result KR_SIMCONNECT_CALL SimConnect_SetClientData(Handle h, std::uint32_t clientDataId,
                                                             std::uint32_t defineId, std::uint32_t flags,
                                                             std::uint32_t reserved, std::uint32_t unitSize,
                                                             void* data) {
    // Refused before a frame is built, so an oversized block neither reaches the channel nor uses
    // up a packet number.
    if (unitSize > simconnect::kClientDataMax) return kFail;
    FrameWriter w = call(FnSetClientData);
    w.u32(clientDataId).u32(defineId).u32(flags).u32(reserved).blob(data, unitSize);
    return send(h, w);
}

KR_EXPORT Result KR_SIMCONNECT_CALL SimConnect_ClearClientDataDefinition(Handle h, std::uint32_t defineId) {
    FrameWriter w = call(FnClearClientDataDefinition);
    w.u32(defineId);
    return send(h, w);
}

KR_EXPORT Result KR_SIMCONNECT_CALL SimConnect_RequestDataOnSimObjectType(Handle h, std::uint32_t requestId,
                                                                          std::uint32_t defineId,
                                                                          std::uint32_t radiusMeters,
                                                                          std::uint32_t objectType) {
    FrameWriter w = call(FnRequestDataOnSimObjectType);
    w.u32(requestId).u32(defineId).u32(radiusMeters).u32(objectType);
    return send(h, w);
}

KR_EXPORT Result KR_SIMCONNECT_CALL SimConnect_SetNotificationGroupPriority(Handle h, std::uint32_t groupId,
                                                                            std::uint32_t priority) {
    FrameWriter w = call(FnSetNotificationGroupPriority);
    w.u32(groupId).u32(priority);
    return send(h, w);
}

KR_EXPORT Result KR_SIMCONNECT_CALL SimConnect_AddClientEventToNotificationGroup(Handle h, std::uint32_t groupId,
                                                                                 std::uint32_t eventId,
                                                                                 std::int32_t maskable) {
    FrameWriter w = call(FnAddClientEventToNotificationGroup);
    // The cast keeps the bit pattern: -1 travels as 0xFFFFFFFF.
    w.u32(groupId).u32(eventId).u32(static_cast<std::uint32_t>(maskable));
    return send(h, w);
}

KR_EXPORT Result KR_SIMCONNECT_CALL SimConnect_RequestSystemState(Handle h, std::uint32_t requestId,
                                                                  const char* state) {
    FrameWriter w = call(FnRequestSystemState);
    w.u32(requestId).text(state);
    return send(h, w);
}

KR_EXPORT Result KR_SIMCONNECT_CALL SimConnect_ClearInputGroup(Handle h, std::uint32_t groupId) {
    FrameWriter w = call(FnClearInputGroup);
    w.u32(groupId);
    return send(h, w);
}

KR_EXPORT Result KR_SIMCONNECT_CALL SimConnect_SetDataOnSimObject(Handle h, std::uint32_t defineId,
                                                                  std::uint32_t objectId, std::uint32_t flags,
                                                                  std::uint32_t arrayCount, std::uint32_t unitSize,
                                                                  void* data) {
    // A null pointer is accepted only with a size of 0; with any other size the copy would read
    // from it.
    if (unitSize > simconnect::kClientDataMax || (unitSize > 0 && !data)) return kFail;
    FrameWriter w = call(FnSetDataOnSimObject);
    w.u32(defineId).u32(objectId).u32(flags).u32(arrayCount).blob(data, unitSize);
    return send(h, w);
}

// Answered from the local count without sending a frame, so asking does not change the number.
// Read it directly after the call it should identify: another successful call moves it on, and
// after a failed one it still names the call before.
KR_EXPORT Result KR_SIMCONNECT_CALL SimConnect_GetLastSentPacketID(Handle h, std::uint32_t* sendId) {
    Client* c = clientOf(h);
    if (!c || !sendId) return kFail;
    *sendId = c->sent;
    return kOk;
}

KR_EXPORT Result KR_SIMCONNECT_CALL SimConnect_TransmitClientEvent_EX1(Handle h, std::uint32_t objectId,
                                                                       std::uint32_t eventId, std::uint32_t groupId,
                                                                       std::uint32_t flags, std::uint32_t data0,
                                                                       std::uint32_t data1, std::uint32_t data2,
                                                                       std::uint32_t data3, std::uint32_t data4) {
    FrameWriter w = call(FnTransmitClientEventEx1);
    // All five data words are sent even when the event uses fewer, so the frame's layout does not
    // vary.
    w.u32(objectId).u32(eventId).u32(groupId).u32(flags).u32(data0).u32(data1).u32(data2).u32(data3).u32(data4);
    return send(h, w);
}

KR_EXPORT Result KR_SIMCONNECT_CALL SimConnect_EnumerateInputEvents(Handle h, std::uint32_t requestId) {
    FrameWriter w = call(FnEnumerateInputEvents);
    w.u32(requestId);
    return send(h, w);
}

KR_EXPORT Result KR_SIMCONNECT_CALL SimConnect_SubscribeInputEvent(Handle h, std::uint64_t hash) {
    FrameWriter w = call(FnSubscribeInputEvent);
    // The hash needs all 64 bits; written as a 32-bit word it could name another input event.
    w.u64(hash);
    return send(h, w);
}

KR_EXPORT Result KR_SIMCONNECT_CALL SimConnect_UnsubscribeInputEvent(Handle h, std::uint64_t hash) {
    FrameWriter w = call(FnUnsubscribeInputEvent);
    w.u64(hash);
    return send(h, w);
}

KR_EXPORT Result KR_SIMCONNECT_CALL SimConnect_GetInputEvent(Handle h, std::uint32_t requestId, std::uint64_t hash) {
    FrameWriter w = call(FnGetInputEvent);
    w.u32(requestId).u64(hash);
    return send(h, w);
}

KR_EXPORT Result KR_SIMCONNECT_CALL SimConnect_SetInputEvent(Handle h, std::uint64_t hash, std::uint32_t unitSize,
                                                             const void* value) {
    // The same rule as in SimConnect_SetDataOnSimObject: at most kClientDataMax bytes, and null
    // only for an empty value.
    if (unitSize > simconnect::kClientDataMax || (unitSize > 0 && !value)) return kFail;
    FrameWriter w = call(FnSetInputEvent);
    w.u64(hash).blob(value, unitSize);
    return send(h, w);
}

// The exports have exactly the types the link resolves them as.
static_assert(std::is_same_v<decltype(&SimConnect_Open), simconnect::OpenFn>);
// C linkage leaves no type in an exported name, so a mismatch would otherwise show only as wrong
// arguments at run time. When a signature changes, its type in SimConnectApi.h has to change with
// it or the build stops here.
static_assert(std::is_same_v<decltype(&SimConnect_CallDispatch), simconnect::CallDispatchFn>);
static_assert(std::is_same_v<decltype(&SimConnect_AddToDataDefinition), simconnect::AddToDataDefinitionFn>);
static_assert(std::is_same_v<decltype(&SimConnect_SetClientData), simconnect::SetClientDataFn>);
static_assert(std::is_same_v<decltype(&SimConnect_SetDataOnSimObject), simconnect::SetDataOnSimObjectFn>);
static_assert(std::is_same_v<decltype(&SimConnect_GetLastSentPacketID), simconnect::GetLastSentPacketIDFn>);
static_assert(std::is_same_v<decltype(&SimConnect_TransmitClientEvent_EX1), simconnect::TransmitClientEventEx1Fn>);
static_assert(std::is_same_v<decltype(&SimConnect_EnumerateInputEvents), simconnect::EnumerateInputEventsFn>);
static_assert(std::is_same_v<decltype(&SimConnect_SubscribeInputEvent), simconnect::SubscribeInputEventFn>);
static_assert(std::is_same_v<decltype(&SimConnect_UnsubscribeInputEvent), simconnect::UnsubscribeInputEventFn>);
static_assert(std::is_same_v<decltype(&SimConnect_GetInputEvent), simconnect::GetInputEventFn>);
static_assert(std::is_same_v<decltype(&SimConnect_SetInputEvent), simconnect::SetInputEventFn>);
static_assert(std::is_same_v<decltype(&SimConnect_AddClientEventToNotificationGroup),
                             simconnect::AddClientEventToNotificationGroupFn>);
