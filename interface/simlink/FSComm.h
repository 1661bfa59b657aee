#pragma once
// The simulator link: the one object through which KRInterface talks to the
// running simulator. FSComm holds what does not depend on the simulator's own
// interface (the value arrays, the grouped FSUIPC reads, the data sources of
// the map rows, keystrokes, the module channel and input actions); FS9Comm
// (FSConnect) and FSXComm (SimConnect) add the interface.
//
// The link is the data source of output decoding and input actions
// (interface/tokens): decoding and actions are theirs, the link only reads and
// writes what they ask for.
#include <cstdint>
#include <memory>
#include <string>

#include "interface/base/PollInterval.h"
#include "interface/base/Simulator.h"
#include "interface/simlink/ClientDataLink.h"
#include "interface/simlink/FSUIPC.h"
#include "interface/simlink/FSUIPCClient.h"
#include "interface/simlink/GaugeMemory.h"
#include "interface/simlink/ModuleChannel.h"
#include "interface/tokens/DataBlocks.h"
#include "interface/tokens/DataSource.h"
#include "interface/tokens/MapRows.h"
#include "platform/ProcessAccess.h"
#include "platform/Window.h"

class FSComm : public DataSource {
public:
    static constexpr int kMaxOutputs = 256;
    static constexpr int kMaxOffsets = 64;
    static constexpr std::uint32_t kNoSlot = 0xFFFFFFFF;

    // The link to `simulator`; `fsuipc` is the FSUIPC client to use, an own one
    // when none is given.
    explicit FSComm(Simulator simulator, FSUIPC* fsuipc = nullptr);
    // Closes the FSUIPC connection and the simulator process.
    ~FSComm() override;
    FSComm(const FSComm&) = delete;
    FSComm& operator=(const FSComm&) = delete;

    // The simulator interface (FS9Comm, FSXComm); the base does nothing.
    virtual int Attach() { return 0; }
    virtual int Detach() { return 0; }
    virtual void SetDataDefinition(const OutputRow* table, int count) {}
    virtual void SetEventKeys(const InputRow* table, int count) {}
    virtual int ReadOutputs() { return 0; }
    // 0 when the simulator has gone.
    virtual int CheckConnection() { return 0; }
    // How long the loop may go without a cycle when the simulator's interface has
    // not signalled (see interface/base/PollInterval.h). Base: every pass, for
    // FSUIPC, FSConnect and the simulator's memory cannot signal.
    virtual std::uint32_t pollIntervalMs() const { return poll_interval::kEveryPass; }
    int TransmitEvent(std::uint32_t controlNumber, std::int32_t parameter) override { return 0; }
    virtual void OpenFSProcess() {}
    // The add-on client data of the SimConnect link; none on other links.
    virtual ClientDataLink* clientDataLink() { return nullptr; }
    // What the user should know when Attach failed for a reason of the
    // machine's (a missing library); empty when there is none.
    virtual std::string attachProblem() const { return {}; }

    // `titleChanged`, cleared.
    int TakeTitleChanged();
    const char* GetTitle() const { return title; }
    double GetCurrent(int index) const;
    void SetCurrent(int index, double value);
    double GetPrevious(int index) const;
    void SetPrevious(int index, double value);
    // The base of rows of source and action kind 5: a plain address, or where
    // the profile's add-on module keeps it (watched while the module is loaded).
    void SetMemoryBase(std::uintptr_t address) { gaugeMemory_.setBase(address); }
    void SetMemoryBase(const GaugeLocation& where);
    std::uintptr_t memoryBase() const { return gaugeMemory_.base(); }
    // The simulator's module list and clock of the memory base's watch (tests).
    GaugeMemory& gaugeMemory() { return gaugeMemory_; }
    // What decoding takes from the profile: the parameters of the output rows
    // as it keeps them (one per row of the data definition), used in place of the
    // table's, since a text row's line-changed mark lives there; and its data
    // blocks, which rows of source kind 8 and 9 read. Null: the table's own
    // parameters, and no blocks.
    void SetProfileData(const double* parameters, const DataBlocks* blocks) {
        rowParameters_ = parameters;
        blocks_ = blocks;
    }
    std::span<const std::uint8_t> ReadBlock(const BlockBytes& where) override {
        return blocks_ ? blocks_->bytes(where) : std::span<const std::uint8_t>{};
    }

    // Performs an input row (not of action kind 8) for an element of
    // `elementType` that reported `value`; the result of the action.
    int SendEvent(int elementType, const InputRow* row, std::int32_t value);

    // Detection's steps: the module channel with its ping, and the FSUIPC
    // connection with one read of the clock (1 when "FSUIPC OK").
    virtual int ConnectModuleChannel();
    virtual int ConnectFSUIPC();

    // The value arrays for `count` output rows: current all 0, previous all
    // 0xFF bytes (a NaN, so that the first comparison always differs).
    void AllocateValues(const OutputRow* table, int count);
    // Groups the distinct FSUIPC offsets of the rows of source kind 3.
    void MapFSUIPCOffsets();
    // Reads every grouped offset (4 bytes each) in one exchange; 1 when done.
    int ReadFSUIPCGroup();
    // The value of every row (DecodeOutput); rows of source kind 1, 10, 11 and 12 are
    // left alone when `skipSimVariables` (their values arrive by themselves).
    void DecodeOutputs(bool skipSimVariables);

    // DataSource.
    int ReadSource(int kind, std::uint32_t address, std::uint8_t* destination, std::uint32_t size) override;
    int WriteSource(int kind, std::uint32_t address, const std::uint8_t* source, std::uint32_t size) override;
    int ReadGroupedOffset(int row, std::uint8_t* destination, std::uint32_t size) override;
    int ReadSimVariable(std::uint32_t number, double* value) override { return 0; }
    int SendKeystroke(std::uint32_t modifiers, std::int8_t virtualKey) override;
    int WriteModuleVariable(const char* name, double value) override;
    int QueueFSUIPCWrite(std::uint32_t offset, const std::uint8_t* source, std::uint32_t size) override;
    int ExchangeFSUIPC() override;
    void Wait(std::uint32_t ms) override;
    void TraceMark(std::uint8_t n) override;

    std::uint8_t running = 0;
    std::uint8_t attached = 0;
    const Simulator simulator;
    std::unique_ptr<double[]> currentValues;
    std::unique_ptr<double[]> previousValues;
    std::uint32_t fsuipcOffsets[kMaxOffsets] = {};
    std::uint32_t fsuipcSlot[kMaxOutputs] = {};
    std::uint8_t fsuipcValues[kMaxOffsets][4] = {};
    int fsuipcCount = 0;
    int valueBytes = 0;
    const OutputRow* outputTable = nullptr;
    std::uint8_t titleChanged = 0;
    char title[256] = {};
    char previousTitle[256] = {};
    std::uint8_t titleReceived = 0;
    int outputCount = 0;
    platform::WindowHandle simWindow = 0;
    // Where keystrokes go: the profile's window, else the simulator's.
    platform::WindowHandle keyWindow = 0;
    std::uint32_t processId = 0;
    platform::UniqueProcess processHandle;  // closed with the link
    // The simulator's executable: its major version and folder (detection sets
    // them before Attach; the 64-bit SimConnect library is looked for by them).
    int simulatorMajor = 0;
    std::string simulatorFolder;
    // Reads the simulator's memory (rows of kind 5, the profile's memory base);
    // the routine resolved at start-up, null without one.
    platform::MemoryReader memoryReader = nullptr;
    // A signal to raise when the simulator has sent something (platform::WakeSignal's
    // native handle), for interfaces that can: SimConnect takes it as the event
    // handle of SimConnect_Open. 0: none; the main loop then finds the data on its
    // next pass.
    std::uintptr_t dataSignal = 0;

protected:
    // The work of OpenFSProcess, logged under `tag`.
    void openSimulatorProcess(const char* tag, bool keysToSimulator);

    std::unique_ptr<FSUIPC> ownFsuipc_;
    FSUIPC& fsuipc_;
    ModuleChannel moduleChannel_;

private:
    const double* rowParameters_ = nullptr;
    const DataBlocks* blocks_ = nullptr;
    GaugeMemory gaugeMemory_;
    // Keystrokes that could not be delivered, said once per link.
    bool keysRefusedLogged_ = false;
    // The simulator address of a row of source or action kind 5: the pointer
    // stored at the memory base + (address >> 16), plus (address & 0xFFFF).
    // False without a base or a pointer; `forWrite` checks the base first.
    bool resolvePointer(std::uint32_t address, bool forWrite, std::uintptr_t& out);
};

