#pragma once
// The simulator link for FSX and Prepar3D, over SimConnect loaded at run time.
// Each link holds its SimConnect connection; there is one FSXComm at a time,
// whose address the dispatch routine also finds in a global, so that a message
// that comes back with a foreign context still reaches the link.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "interface/simlink/ClientDataLink.h"
#include "interface/simlink/FSComm.h"
#include "interface/simlink/SimConnectApi.h"
#include "interface/simlink/SimConnectLibrary.h"
#include "interface/simlink/SimEvents.h"
#include "interface/simlink/SimInputEvents.h"

// Fixed identifiers used with SimConnect.
inline constexpr std::uint32_t kDefinitionTitle = 0;
inline constexpr std::uint32_t kDefinitionOutputs = 1;
inline constexpr std::uint32_t kRequestTitle = 5;
inline constexpr std::uint32_t kRequestOutputs = 6;
inline constexpr std::uint32_t kEventSimStart = 256;
inline constexpr std::uint32_t kEventSimStop = 257;
inline constexpr std::uint32_t kEventSim = 258;
inline constexpr std::uint32_t kEventPriorityGroup = 1;
inline constexpr std::uint32_t kRequestClientData = ClientDataLink::kRequestData;
inline constexpr std::uint32_t kRequestClientDataAck = ClientDataLink::kRequestDataAck;
inline constexpr std::uint32_t kRequestControlAck = ClientDataLink::kRequestControl;
// Local variables: one data definition and one request each, from these on.
inline constexpr std::uint32_t kDefinitionLocalFirst = 64;
inline constexpr std::uint32_t kRequestLocalFirst = 64;

class FSXComm : public FSComm, public ClientDataLink {
public:
    // `library` is the SimConnect library to use, an own one when none is given
    // (as `fsuipc` for the FSUIPC client).
    explicit FSXComm(Simulator simulator, FSUIPC* fsuipc = nullptr, SimConnectLibrary* library = nullptr);
    // Closes SimConnect, unloads the library, then as FSComm.
    ~FSXComm() override;

    int Attach() override;
    std::string attachProblem() const override { return library_.problem(); }
    int Detach() override;
    void SetDataDefinition(const OutputRow* table, int count) override;
    void SetEventKeys(const InputRow* table, int count) override;
    int ReadOutputs() override;
    int CheckConnection() override;
    // SimConnect signals what it sends; a simulator that went without a word is
    // noticed by a dispatch at least every kStillThereMs. Rows read through
    // FSUIPC or from the simulator's memory are read every pass.
    static constexpr std::uint32_t kStillThereMs = 1000;
    std::uint32_t pollIntervalMs() const override;
    int TransmitEvent(std::uint32_t controlNumber, std::int32_t parameter) override;
    // Through SimConnect_TransmitClientEvent_EX1, when the library has it.
    int TransmitEventParameters(const EventAction& event) override;
    // Through SimConnect_SetDataOnSimObject on the variable's own definition;
    // only names the profile's rows gave (SetDataDefinition, SetEventKeys).
    int WriteLocalVariable(const char* name, double value) override;
    // Through SimConnect_SetInputEvent; only events the profile's rows named
    // and the aircraft listed.
    int SetInputEvent(const char* name, double value) override;
    // How many local variables one profile may name.
    static constexpr int kMaxLocalVariables = 64;
    void OpenFSProcess() override { openSimulatorProcess("FSXComm", false); }

    // The routine given to every SimConnect_CallDispatch, with the link as context.
    static void KR_SIMCONNECT_CALL DispatchProcRD(const void* message, std::uint32_t size, void* context);

    // For output row i, the position of its value in data definition 1, or -1.
    int datumIndex[kMaxOutputs];
    // For output row i, its local variable's slot (definition and request
    // kDefinitionLocalFirst/kRequestLocalFirst + slot), or -1.
    int localSlot[kMaxOutputs];
    // For output row i, its input event's slot in `inputEvents()`, or -1.
    int inputEventSlot[kMaxOutputs];
    SimInputEvents& inputEvents() { return inputEvents_; }

    // Where the dispatch routine hands add-on client data over.
    ClientDataHandOver clientData;

    // --- Add-on client data (the PMDG profiles) ---
    ClientDataLink* clientDataLink() override { return this; }
    bool mapClientDataName(const char* name, std::uint32_t areaId) override;
    bool addToClientDataDefinition(std::uint32_t definitionId, std::uint32_t offset, std::uint32_t size) override;
    bool requestClientData(std::uint32_t areaId, std::uint32_t requestId, std::uint32_t definitionId) override;
    bool setClientData(std::uint32_t areaId, std::uint32_t definitionId, const void* data,
                       std::uint32_t size) override;
    void clearClientDataDefinition(std::uint32_t definitionId) override;
    void handOverClientData(const ClientDataHandOver& where) override { clientData = where; }
    // The SimConnect connection, none while closed.
    simconnect::Handle handle() const { return handle_; }
    // The mapped flag of row `row` of the event table (SimEvents.h): set when the
    // row's name has been mapped on this connection.
    bool eventMapped(int row) const;

private:
    // A local variable the profile names. Each has a definition of its own, so
    // that one the simulator refuses leaves the others' values where they are.
    struct LocalVariable {
        std::string name;             // after "L:"
        std::uint32_t sendId = 0;     // of its AddToDataDefinition; 0: not known
        bool refused = false;         // the simulator said so (logged then)
        bool unwritableLogged = false;
    };
    void dispatch(const std::uint8_t* message, std::uint32_t size);
    simconnect::Result callDispatch();
    // The slot of `name`, defined and requested when new; -1 when the
    // simulator has none or the profile names too many (each logged once).
    int localVariable(const char* name);
    // Ends the requests and definitions of the previous profile's variables.
    void dropLocalVariables();
    void localVariableRefused(std::uint32_t sendId);
    // An add-on's numbered event the simulator refused to map, named once.
    void numberedEventRefused(std::uint32_t sendId);

    std::unique_ptr<SimConnectLibrary> ownLibrary_;
    SimConnectLibrary& library_;
    simconnect::Handle handle_ = nullptr;
    SimInputEvents inputEvents_;
    bool eventMapped_[kSimEventCount] = {};
    std::vector<LocalVariable> localVariables_;
    // The packet numbers of the numbered events' mappings, with their numbers;
    // an entry goes once its refusal is logged.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> numberedEventMappings_;
    bool localVariablesRefusedLogged_ = false;  // by the simulator kind or their number
};
