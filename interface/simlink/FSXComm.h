#pragma once
// The simulator link for FSX and Prepar3D, over SimConnect loaded at run time.
// Each link holds its SimConnect connection; there is one FSXComm at a time,
// whose address the dispatch routine also finds in a global, so that a message
// that comes back with a foreign context still reaches the link.
#include <cstddef>
#include <cstdint>

#include "interface/simlink/ClientDataLink.h"
#include "interface/simlink/FSComm.h"
#include "interface/simlink/SimConnectApi.h"
#include "interface/simlink/SimConnectLibrary.h"
#include "interface/simlink/SimEvents.h"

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
    void OpenFSProcess() override { openSimulatorProcess("FSXComm", false); }

    // The routine given to every SimConnect_CallDispatch, with the link as context.
    static void KR_SIMCONNECT_CALL DispatchProcRD(const void* message, std::uint32_t size, void* context);

    // For output row i, the position of its value in data definition 1, or -1.
    int datumIndex[kMaxOutputs];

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
    void dispatch(const std::uint8_t* message, std::uint32_t size);
    simconnect::Result callDispatch();

    std::unique_ptr<SimConnectLibrary> ownLibrary_;
    SimConnectLibrary& library_;
    simconnect::Handle handle_ = nullptr;
    bool eventMapped_[kSimEventCount] = {};
};
