/*
 * Turns the profile's rows into SimConnect definitions, requests and event mappings, and turns the
 * messages that come back into output values. Attach opens the connection; messages arrive inside
 * callDispatch, pass through DispatchProcRD to dispatch, and end in SetCurrent, in the title
 * fields or in the client data buffers. The state fields running, attached and titleReceived
 * follow those messages, and sending events or values works only while running is 1.
 * SetDataDefinition has to come before SetEventKeys, because it drops the local variables and
 * input events of the previous profile, and with them those that input rows had added. Slot
 * numbers tie an output row to its value: several rows may share a slot, and -1 means none.
 */
#include "interface/simlink/FSXComm.h"

#include <cstdio>
#include <cstring>

#include "interface/base/Log.h"
#include "interface/simlink/SimEvents.h"
#include "interface/simlink/SimVariables.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"

namespace {

constexpr const char* kTag = "FSXComm";
constexpr const char* kClientName = "Kestrova Interface";

// Copies an area as it arrived: no byte past what came, no byte past the buffer.
void handOverArea(const ClientDataArea& area, const std::uint8_t* data, std::uint32_t size) {
    // Without a buffer nothing is reported either: the arrived count stays as it was.
    if (!area.buffer) return;
    // With an area of 100 bytes, a message of 60 gives 60 copied and 40 zeroed, and one of 120
    // gives 100 copied and none zeroed.
    const std::size_t n = size < area.size ? size : area.size;
    std::memcpy(area.buffer, data, n);
    std::memset(area.buffer + n, 0, area.size - n);
    // The count is what came, not what was copied, so a reader can tell a short or an oversized
    // message from an exact one (60 or 120 against 100).
    if (area.arrived) *area.arrived = size;
}
constexpr int kMaxCorruptionLogs = 10;

// The live link, for messages that come back with a foreign context, and how
// often that has been logged in the program's life.
FSXComm* g_link = nullptr;
int g_corruptionLogs = 0;

}  // namespace

// The range test comes first so that a row outside the table answers false instead of reading past
// the array.
bool FSXComm::eventMapped(int row) const { return row >= 0 && row < kSimEventCount && eventMapped_[row]; }

// The library is either the caller's, which must then outlive the link, or one made here. The
// initialisers rely on the order of the members in the class: ownLibrary_ must be built before
// library_ binds to it, and library_ and handle_ before inputEvents_ receives them.
FSXComm::FSXComm(Simulator simulator, FSUIPC* fsuipc, SimConnectLibrary* library)
    : FSComm(simulator, fsuipc),
      ownLibrary_(library ? nullptr : std::make_unique<SimConnectLibrary>()),
      library_(library ? *library : *ownLibrary_),
      inputEvents_(library_, handle_, simulator == Simulator::MSFS2020 || simulator == Simulator::MSFS2024) {
    // Position 0 is a valid slot in all three arrays, so they can't start out as zeros.
    for (int& d : datumIndex) d = -1;
    for (int& slot : localSlot) slot = -1;
    for (int& slot : inputEventSlot) slot = -1;
    g_link = this;
}

// Close is a function inside the library, so the connection has to be closed before the library is
// unloaded.
FSXComm::~FSXComm() {
    if (handle_) {
        if (library_.loaded()) library_.functions().Close(handle_);
        writeLog(kTag, "Detach SimConnect");
    }
    handle_ = nullptr;
    library_.UnloadSimConnect();
    // A link constructed later has already put itself here, and its address must survive the end
    // of this one.
    if (g_link == this) g_link = nullptr;
}

// Handlers run on this thread before the call returns, so running, attached and the output values
// may have changed afterwards. Without a library it reports failure, which CheckConnection counts
// as a sign of a lost simulator.
simconnect::Result FSXComm::callDispatch() {
    if (!library_.loaded()) return simconnect::kFail;
    return library_.functions().CallDispatch(handle_, &FSXComm::DispatchProcRD, this);
}

// Returns 1 only for a connection opened by this very call; an already attached link gives 0, just
// as a failed load or open does.
int FSXComm::Attach() {
    if (!library_.LoadSimConnect(simulator, simulatorMajor, simulatorFolder)) return 0;
    if (attached == 1) return 0;
    const simconnect::Functions& sc = library_.functions();
    // The event handle lets SimConnect wake the main loop when a message came.
    if (sc.Open(&handle_, kClientName, nullptr, 0, reinterpret_cast<void*>(dataSignal), 0) < 0) {
        // Other methods take a non-null handle as an open connection, so a failed open must leave
        // none behind.
        handle_ = nullptr;
        return 0;
    }
    writeLog(kTag, "Attached to SimConnect");
    attached = 1;
    // This only describes the title. The request for it goes out in dispatch, when a Sim event
    // reports state 1.
    sc.AddToDataDefinition(handle_, kDefinitionTitle, "Title", nullptr, simconnect::kTypeString256, 0.0f,
                           simconnect::kUnused);
    sc.SubscribeToSystemEvent(handle_, kEventSimStart, "SimStart");
    sc.SubscribeToSystemEvent(handle_, kEventSimStop, "SimStop");
    sc.SubscribeToSystemEvent(handle_, kEventSim, "Sim");
    writeLog(kTag, "Waiting for Sim Start ...");
    // Events and values are held back until a SimStart or Sim message sets this to 1.
    running = 0;
    attached = 1;
    // Handles at once what SimConnect has already queued, rather than waiting for the first
    // regular pass.
    callDispatch();
    return 1;
}

// Gives -1 when no connection is open, otherwise the result of Close, or kFail when the library is
// gone. The handle is cleared in each of these cases, so neither a second Detach nor the
// destructor closes it again.
int FSXComm::Detach() {
    if (!handle_) return -1;
    simconnect::Result r = library_.loaded() ? library_.functions().Close(handle_) : simconnect::kFail;
    writeLog(kTag, "Detach SimConnect");
    handle_ = nullptr;
    return r;
}

// Static because SimConnect takes a plain function pointer. The context is only compared for the
// log; the message goes to g_link whatever the context says.
void KR_SIMCONNECT_CALL FSXComm::DispatchProcRD(const void* message, std::uint32_t size, void* context) {
    if (context != g_link && g_corruptionLogs < kMaxCorruptionLogs) {
        ++g_corruptionLogs;
        writeLog(kTag, "DispatchProcRD fscomm corrupted : %lx != %lx",
                 static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(context)),
                 static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(g_link)));
    }
    // Messages can come in while no link exists, and one shorter than the header has no id to
    // switch on.
    if (!g_link || !message || size < simconnect::kHeaderSize) return;
    g_link->dispatch(static_cast<const std::uint8_t*>(message), size);
}

// Input events see each message first, and what they take goes no further. The rest is sorted by
// message id, and data messages again by request id.
void FSXComm::dispatch(const std::uint8_t* m, std::uint32_t size) {
    // Every field is read only when the message is long enough to hold it.
    auto field = [m, size](std::uint32_t offset) -> std::uint32_t {
        // A field the message does not hold reads as 0: at offset 12, a size of 16 is enough and a
        // size of 15 is not.
        return offset + 4 <= size ? platform::getU32(m + offset) : 0;
    };
    int slot = -1;
    double value = 0;
    // If slot is still -1 afterwards, the message was taken but no output row changes. The loop
    // goes on after a match because several rows may name the same event.
    if (inputEvents_.receive(m, size, slot, value)) {
        for (int i = 0; slot >= 0 && i < outputCount && i < kMaxOutputs; ++i)
            if (inputEventSlot[i] == slot) SetCurrent(i, value);
        return;
    }
    const std::uint32_t id = field(simconnect::kOffId);
    switch (id) {
    case simconnect::RecvException:
        writeLog(kTag, "SimConnect recv exception=%lu, sendID=%lu",
                 static_cast<unsigned long>(field(simconnect::kExcException)),
                 static_cast<unsigned long>(field(simconnect::kExcSendId)));
        // A refusal names only the packet it answers, so both lists are searched for that number.
        // A message too short to hold it gives 0, which both ignore.
        localVariableRefused(field(simconnect::kExcSendId));
        numberedEventRefused(field(simconnect::kExcSendId));
        break;
    case simconnect::RecvOpen:
        writeLog(kTag, "FSX is running ...");
        break;
    case simconnect::RecvQuit:
        writeLog(kTag, "FSX exiting");
        // The handle stays set here; closing it is left to Detach or the destructor.
        titleReceived = 0;
        running = 0;
        attached = 0;
        break;
    case simconnect::RecvEvent: {
        const std::uint32_t event = field(simconnect::kEvtId);
        const std::uint32_t data = field(simconnect::kEvtData);
        if (event == kEventSimStart) {
            running = 1;
            writeLog(kTag, "FSX started");
        } else if (event == kEventSimStop) {
            running = 0;
            writeLog(kTag, "FSX stopped");
        } else if (event == kEventSim) {
            // Only the low byte counts as the state, here and in the test below: data 0x101 gives
            // 1.
            running = static_cast<std::uint8_t>(data & 0xFF);
            writeLog(kTag, "FSX simstate = %d", static_cast<int>(data));
            if ((data & 0xFF) == 1 && library_.loaded())
                library_.functions().RequestDataOnSimObject(handle_, kRequestTitle, kDefinitionTitle,
                                                            simconnect::kUserObject, simconnect::kPeriodVisualFrame,
                                                            simconnect::kFlagChanged, 0, 0, 0);
        }
        break;
    }
    case simconnect::RecvSimObjectData: {
        const std::uint32_t request = field(simconnect::kDataRequest);
        // Tested before the subtraction below, which is unsigned and would wrap to a huge data
        // size for a shorter message.
        if (size < simconnect::kDataStart) break;
        const std::uint8_t* data = m + simconnect::kDataStart;
        const std::uint32_t dataSize = size - simconnect::kDataStart;
        if (request == kRequestTitle) {
            titleReceived = 1;
            // Starts as zeros and takes at most one byte less than its size, so the text is ended
            // even when the simulator fills the whole field. It is copied out whole below, so
            // previousTitle must not be larger than title.
            char received[sizeof title] = {};
            std::size_t n = dataSize < sizeof received - 1 ? dataSize : sizeof received - 1;
            std::memcpy(received, data, n);
            received[n] = '\0';
            std::memcpy(title, received, sizeof title);
            // Compared with the last different title, so the same aircraft reported again does not
            // raise titleChanged.
            if (std::strcmp(received, previousTitle) != 0) {
                std::memcpy(previousTitle, received, sizeof previousTitle);
                titleChanged = 1;
            }
        } else if (request == kRequestOutputs) {
            for (int i = 0; i < outputCount && i < kMaxOutputs; ++i) {
                const int d = datumIndex[i];
                // Values lie back to back as 8-byte doubles: position 3 takes bytes 24 to 31 and
                // needs 32 bytes of data. A row whose value is not in the message keeps its
                // current one.
                if (d < 0 || static_cast<std::uint32_t>(d) * 8 + 8 > dataSize) continue;
                SetCurrent(i, platform::getF64(data + static_cast<std::uint32_t>(d) * 8));
            }
        } else if (request >= kRequestLocalFirst && request - kRequestLocalFirst < localVariables_.size()) {
            if (dataSize < 8) break;
            // Request 66 belongs to slot 2. The size test above drops messages for slots that the
            // present profile does not have.
            const int slot = static_cast<int>(request - kRequestLocalFirst);
            const double value = platform::getF64(data);
            for (int i = 0; i < outputCount && i < kMaxOutputs; ++i)
                if (localSlot[i] == slot) SetCurrent(i, value);
        }
        break;
    }
    case simconnect::RecvClientData: {
        const std::uint32_t request = field(simconnect::kDataRequest);
        if (size < simconnect::kDataStart) break;
        const std::uint8_t* data = m + simconnect::kDataStart;
        const std::uint32_t dataSize = size - simconnect::kDataStart;
        if (request == kRequestClientData) {
            // With a place for the count, the rest of the buffer is zeroed; without one, bytes
            // beyond the message keep their earlier contents.
            if (clientData.arrived)
                handOverArea({clientData.buffer, clientData.size, clientData.arrived}, data, dataSize);
            else if (clientData.buffer)
                std::memcpy(clientData.buffer, data, dataSize < clientData.size ? dataSize : clientData.size);
        } else if (request >= ClientDataLink::kRequestScreen &&
                   request - ClientDataLink::kRequestScreen < clientData.screens.size()) {
            handOverArea(clientData.screens[request - ClientDataLink::kRequestScreen], data, dataSize);
        } else if (request == kRequestControlAck) {
            // Both words are taken together or not at all, so a short message can't leave one new
            // and one old.
            if (clientData.controlAck && dataSize >= 8) {
                clientData.controlAck[0] = platform::getU32(data);
                clientData.controlAck[1] = platform::getU32(data + 4);
            }
        }
        break;
    }
    default:
        writeLog(kTag, "unknown event received:%d", static_cast<int>(id));
        break;
    }
}

// SimConnect results are negative on failure. True means the call was accepted; a refusal by the
// simulator comes later, as an exception message in dispatch. The same holds for the next three
// methods.
bool FSXComm::mapClientDataName(const char* name, std::uint32_t areaId) {
    if (!library_.loaded() || !handle_) return false;
    return library_.functions().MapClientDataNameToID(handle_, name, areaId) >= 0;
}

bool FSXComm::addToClientDataDefinition(std::uint32_t definitionId, std::uint32_t offset, std::uint32_t size) {
    if (!library_.loaded() || !handle_) return false;
    return library_.functions().AddToClientDataDefinition(handle_, definitionId, offset, size, 0.0f, 0) >= 0;
}

// Data comes when the area's owner sets it and its contents have changed, not on a timer.
bool FSXComm::requestClientData(std::uint32_t areaId, std::uint32_t requestId, std::uint32_t definitionId) {
    if (!library_.loaded() || !handle_) return false;
    return library_.functions().RequestClientData(handle_, areaId, requestId, definitionId,
                                                  simconnect::kClientPeriodOnSet, simconnect::kFlagChanged, 0, 0,
                                                  0) >= 0;
}

bool FSXComm::setClientData(std::uint32_t areaId, std::uint32_t definitionId, const void* data, std::uint32_t size) {
    if (!library_.loaded() || !handle_) return false;
    // The cast is needed because the SimConnect function takes a non-const pointer for data that
    // it sends.
    return library_.functions().SetClientData(handle_, areaId, definitionId, 0, 0, size, const_cast<void*>(data)) >= 0;
}

void FSXComm::clearClientDataDefinition(std::uint32_t definitionId) {
    if (!library_.loaded() || !handle_) return;
    library_.functions().ClearClientDataDefinition(handle_, definitionId);
}

// The slot is the index in localVariables_ and also the offset of the definition and request: slot
// 2 uses 66 for both. Rows with the same name share one slot, whether they read or write it.
int FSXComm::localVariable(const char* name) {
    if (!name || !*name) return -1;
    for (std::size_t k = 0; k < localVariables_.size(); ++k)
        if (localVariables_[k].name == name) return static_cast<int>(k);
    const bool has = is64BitSimulator(simulator);
    // Names already known were answered above, so a full list refuses only new ones. The 64 slots
    // run from 0 to 63 and take the numbers 64 to 127.
    if (!has || localVariables_.size() >= static_cast<std::size_t>(kMaxLocalVariables)) {
        if (localVariablesRefusedLogged_) return -1;
        localVariablesRefusedLogged_ = true;
        if (!has)
            writeLog(kTag, "%s has no local variables: L:%s and any other left alone", simulatorShortName(simulator),
                     name);
        else
            writeLog(kTag, "More than %d local variables: L:%s and later ones left alone", kMaxLocalVariables, name);
        return -1;
    }
    const int slot = static_cast<int>(localVariables_.size());
    LocalVariable& v = localVariables_.emplace_back();
    v.name = name;
    if (!library_.loaded()) return slot;
    const simconnect::Functions& sc = library_.functions();
    const std::string datum = "L:" + v.name;
    const std::uint32_t definition = kDefinitionLocalFirst + static_cast<std::uint32_t>(slot);
    // The packet number must be fetched right after this call. Once the request below is sent, the
    // last packet would be that one, and a refusal of the name would not be matched.
    sc.AddToDataDefinition(handle_, definition, datum.c_str(), "number", simconnect::kTypeFloat64, 0.0f,
                           simconnect::kUnused);
    // Which call a refusal answers is known only by its packet's number.
    if (auto last = library_.optionalFunctions().GetLastSentPacketID; last && last(handle_, &v.sendId) < 0)
        v.sendId = 0;
    sc.RequestDataOnSimObject(handle_, kRequestLocalFirst + static_cast<std::uint32_t>(slot), definition,
                              simconnect::kUserObject, simconnect::kPeriodVisualFrame, simconnect::kFlagChanged, 0, 0,
                              0);
    return slot;
}

void FSXComm::dropLocalVariables() {
    if (library_.loaded()) {
        const simconnect::Functions& sc = library_.functions();
        for (std::size_t k = 0; k < localVariables_.size(); ++k) {
            const std::uint32_t definition = kDefinitionLocalFirst + static_cast<std::uint32_t>(k);
            // The next profile counts its slots from 0 again and reuses these numbers. A
            // definition that was not cleared would gain the new variable behind the old one, and
            // the value read first would be the old one's.
            sc.RequestDataOnSimObject(handle_, kRequestLocalFirst + static_cast<std::uint32_t>(k), definition,
                                      simconnect::kUserObject, simconnect::kPeriodNever, 0, 0, 0, 0);
            sc.ClearDataDefinition(handle_, definition);
        }
    }
    localVariables_.clear();
    // The next profile may log its own refusal once.
    localVariablesRefusedLogged_ = false;
    for (int& slot : localSlot) slot = -1;
}

void FSXComm::localVariableRefused(std::uint32_t sendId) {
    // Variables whose packet number is not known also hold 0 and would all match.
    if (sendId == 0) return;
    for (LocalVariable& v : localVariables_) {
        if (v.sendId != sendId || v.refused) continue;
        // The entry stays in the list, since removing it would shift the slots of those after it.
        // The flag keeps the log to one line.
        v.refused = true;
        writeLog(kTag, "The simulator does not know the local variable L:%s", v.name.c_str());
    }
}

void FSXComm::numberedEventRefused(std::uint32_t sendId) {
    if (sendId == 0) return;
    for (auto it = numberedEventMappings_.begin(); it != numberedEventMappings_.end(); ++it) {
        // The first number is the packet, the second the control number that was mapped.
        if (it->first != sendId) continue;
        writeLog(kTag, "The simulator does not know the event #%lu", static_cast<unsigned long>(it->second));
        numberedEventMappings_.erase(it);
        return;
    }
}

// Gives 1 when SimConnect accepted the call, and 0 when the simulator is not running, the name has
// no slot or the function is absent. The name is looked up but never added here.
int FSXComm::WriteLocalVariable(const char* name, double value) {
    if (running != 1 || !library_.loaded() || !name) return 0;
    int slot = -1;
    for (std::size_t k = 0; k < localVariables_.size(); ++k)
        if (localVariables_[k].name == name) slot = static_cast<int>(k);
    if (slot < 0) return 0;
    LocalVariable& v = localVariables_[static_cast<std::size_t>(slot)];
    const auto set = library_.optionalFunctions().SetDataOnSimObject;
    if (!set) {
        if (!v.unwritableLogged) writeLog(kTag, "SimConnect has no SetDataOnSimObject: L:%s is not written", name);
        v.unwritableLogged = true;
        return 0;
    }
    std::uint8_t bytes[8];
    // The variable's definition holds a single 64-bit float, so these 8 bytes are the complete
    // data.
    platform::putF64(bytes, value);
    return set(handle_, kDefinitionLocalFirst + static_cast<std::uint32_t>(slot), simconnect::kUserObject, 0, 0,
               sizeof bytes, bytes) >= 0
               ? 1
               : 0;
}

// Everything of the previous profile is cleared before the new rows are entered, because slots and
// positions are counted anew. Local variables and input events get slots of their own; simulator
// variables share one definition and are told apart by position.
void FSXComm::SetDataDefinition(const OutputRow* table, int count) {
    AllocateValues(table, count);
    MapFSUIPCOffsets();
    for (int& d : datumIndex) d = -1;
    dropLocalVariables();
    inputEvents_.clear();
    for (int& slot : inputEventSlot) slot = -1;
    if (!library_.loaded()) return;
    const simconnect::Functions& sc = library_.functions();
    // Adding to a definition appends, so leftovers would shift every position recorded in
    // datumIndex.
    sc.ClearDataDefinition(handle_, kDefinitionOutputs);
    int next = 0;
    for (int i = 0; i < outputCount && i < kMaxOutputs && outputTable; ++i) {
        const OutputRow& row = outputTable[i];
        if (row.sourceKind == kSourceLocalVariable) localSlot[i] = localVariable(row.localVariable);
        if (row.sourceKind == kSourceInputEvent) inputEventSlot[i] = inputEvents_.add(row.inputEvent, true);
        if (outputTable[i].sourceKind != kSourceSimVariable) continue;
        const SimVariable* variable = LookupSimVariable(outputTable[i].address);
        // A skipped row uses up no position: if the second of three rows is unknown, their
        // positions are 0, -1 and 1.
        if (!variable) continue;
        sc.AddToDataDefinition(handle_, kDefinitionOutputs, variable->name, variable->units,
                               simconnect::kTypeFloat64, 0.0f, simconnect::kUnused);
        datumIndex[i] = next++;
    }
    sc.RequestDataOnSimObject(handle_, kRequestOutputs, kDefinitionOutputs, simconnect::kUserObject,
                              simconnect::kPeriodVisualFrame, simconnect::kFlagChanged, 0, 0, 0);
}

// Local variables and input events are only registered here, so that WriteLocalVariable and
// SetInputEvent find them later. Simulator events are mapped by name where the event table has
// one, otherwise by number.
void FSXComm::SetEventKeys(const InputRow* table, int count) {
    if (!table || !library_.loaded()) return;
    const simconnect::Functions& sc = library_.functions();
    int withParameters = 0;
    for (int i = 0; i < count; ++i) {
        if (table[i].actionKind == kActionLocalVariable) localVariable(table[i].localVariable);
        if (table[i].actionKind == kActionInputEvent) inputEvents_.add(table[i].inputEvent, false);
        if (table[i].actionKind != kActionSimEvent) continue;
        if (table[i].event.parameterCount > 0) ++withParameters;
        const std::uint32_t control = table[i].event.controlNumber;
        char name[40] = {};
        for (int row = 0; row < kSimEventCount; ++row) {
            // Rows already mapped on this link are passed over, so a control number with no
            // unmapped row left goes out in its numbered form, such as #70001.
            if (kSimEvents[row].controlNumber != control || eventMapped_[row]) continue;
            std::snprintf(name, sizeof name, "%s", kSimEvents[row].name);
            eventMapped_[row] = true;
            break;
        }
        if (name[0] == '\0') std::snprintf(name, sizeof name, "#%5d", static_cast<int>(control));
        // The control number itself serves as the client event id, which lets TransmitEvent send
        // it without a lookup.
        sc.MapClientEventToSimEvent(handle_, control, name);
        // The highest number an add-on may use is not known for certain: a
        // refused one is named rather than left to fail without a word.
        std::uint32_t sendId = 0;
        // Asked straight after the mapping, while the last packet is still that one. Numbers below
        // kFirstAddOnEvent are not tracked.
        if (auto last = library_.optionalFunctions().GetLastSentPacketID;
            control >= kFirstAddOnEvent && last && last(handle_, &sendId) >= 0 && sendId != 0)
            numberedEventMappings_.emplace_back(sendId, control);
    }
    // Said once for all the rows; TransmitEventParameters then returns 0 without logging.
    if (withParameters > 0 && !library_.optionalFunctions().TransmitClientEvent_EX1)
        writeLog(kTag, "SimConnect has no TransmitClientEvent_EX1: %d event rows with parameters are off",
                 withParameters);
}

// FSUIPC values are read and decoded here, while SimConnect values arrive through the dispatch at
// the end, which calls SetCurrent itself.
int FSXComm::ReadOutputs() {
    TraceMark(40);
    ReadFSUIPCGroup();
    DecodeOutputs(true);
    TraceMark(41);
    inputEvents_.poll(platform::tickCount());
    callDispatch();
    return 1;
}

std::uint32_t FSXComm::pollIntervalMs() const {
    // A dispatch that brought a new title or the simulator's end leaves the core
    // work for the next pass, which must not wait for another signal.
    if (titleChanged || !attached) return poll_interval::kEveryPass;
    // Without a signal handle nothing would wake the loop, and FSUIPC offsets change without a
    // signal.
    if (!dataSignal || fsuipcCount > 0) return poll_interval::kEveryPass;
    // A single row of another kind is enough to ask for every pass.
    for (int i = 0; i < outputCount && outputTable; ++i) {
        switch (outputTable[i].sourceKind) {
        case kSourceProfile:
        case kSourceSimVariable:
        case kSourceLocalVariable:
        case kSourceInputEvent:
        case kSourceLocal:
        case kSourceLocalBytes:
            continue;  // signalled, or filled by the profile's poll
        default:
            return poll_interval::kEveryPass;
        }
    }
    return kStillThereMs;
}

// While the simulator runs and its title is known, the state is taken as it stands. Otherwise the
// link is given up only when the dispatch fails and the simulator's window is gone too, so a
// failed dispatch alone, with the window still there, does not end it.
int FSXComm::CheckConnection() {
    if (running == 1 && titleReceived == 1) return attached;
    if (callDispatch() != simconnect::kOk && !platform::findWindow(simulatorWindowClass(simulator), nullptr)) {
        running = 0;
        titleReceived = 0;
        attached = 0;
    }
    return attached;
}

int FSXComm::TransmitEvent(std::uint32_t controlNumber, std::int32_t parameter) {
    if (running != 1 || !library_.loaded()) return 0;
    // The cast keeps the bits of a negative parameter: -1 is sent as 0xFFFFFFFF. With the flag,
    // SimConnect takes the group argument as a priority and not as the id of a notification group.
    return library_.functions().TransmitClientEvent(handle_, simconnect::kUserObject, controlNumber,
                                                    static_cast<std::uint32_t>(parameter), kEventPriorityGroup,
                                                    simconnect::kEventFlagGroupIsPriority);
}

int FSXComm::TransmitEventParameters(const EventAction& event) {
    if (running != 1 || !library_.loaded()) return 0;
    const auto transmit = library_.optionalFunctions().TransmitClientEvent_EX1;
    if (!transmit) return 0;  // said once when the rows came (SetEventKeys)
    const std::uint32_t* p = event.parameters;
    // All five parameters are sent, whatever the row's parameterCount.
    return transmit(handle_, simconnect::kUserObject, event.controlNumber, kEventPriorityGroup,
                    simconnect::kEventFlagGroupIsPriority, p[0], p[1], p[2], p[3], p[4]) >= 0
               ? 1
               : 0;
}

// Only the running state is tested here; finding the name is left to inputEvents_.
int FSXComm::SetInputEvent(const char* name, double value) {
    if (running != 1) return 0;
    return inputEvents_.set(name, value);
}
