#pragma once
// An aircraft profile: what the cockpit tokens mean for the loaded aircraft.
// Made from a profile's data (ProfileData.h), it is the table engine: it makes
// the aircraft's output and input tables for the simulator, runs the output
// rules and the data's commands. An add-on that needs code of its own (its
// memory, client data, services) has a driver (AddOnDriver.h) that the profile
// holds and calls.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "interface/aircraft/AddOnDriver.h"
#include "interface/aircraft/ProfileData.h"
#include "interface/aircraft/ProfileRows.h"
#include "interface/base/PollInterval.h"
#include "interface/base/Simulator.h"
#include "interface/simlink/ClientDataLink.h"
#include "interface/simlink/GaugeMemory.h"
#include "interface/tokens/DataBlocks.h"
#include "interface/tokens/DataSource.h"
#include "interface/tokens/MapRows.h"
#include "platform/ProcessAccess.h"

// A module loaded in the simulator process.
using SimModule = platform::ModuleInfo;

// Lists the modules of a process in the process's order. Returns 0 on success,
// else the number of the step that failed: 1 (size of the list), 2 (the list),
// 3 (a module's name), 4 (a module's information), 5 (a module's full name).
using ModuleLister = std::function<int(std::uintptr_t process, std::vector<SimModule>& modules)>;

// File version and last-write time of a module file.
struct ModuleFileInfo {
    std::uint16_t major = 0, minor = 0, build = 0, revision = 0;
    std::uint32_t timeLow = 0, timeHigh = 0;
};
using ModuleFileReader = std::function<bool(const char* path, ModuleFileInfo& info)>;
// Reads `size` bytes at `address` of a process; false when not all could be read.
using ProcessMemoryReader =
    std::function<bool(std::uintptr_t process, std::uint64_t address, void* destination, std::size_t size)>;

// How a profile looks into the simulator's process: the modules loaded there,
// their files' versions and their memory. Each part is the system's unless a
// test gives its own.
struct ModuleAccess {
    ModuleLister lister;
    ModuleFileReader fileReader;
    ProcessMemoryReader memoryReader;

    // The modules of `process` (see ModuleLister).
    int listSimModules(std::uintptr_t process, std::vector<SimModule>& modules) const;
    // False when the file's version cannot be read.
    bool readFileInfo(const char* path, ModuleFileInfo& info) const;
    // False when not all `size` bytes at `address` of `process` could be read
    // (nothing is promised about `destination` then).
    bool readMemory(std::uintptr_t process, std::uint64_t address, void* destination, std::size_t size) const;
};

class Aircraft final {
public:
    using PublishFn = std::function<void(int index, double value)>;

    // The profile `data` describes, with its add-on's `driver` if it has one.
    // `data` must outlive it.
    explicit Aircraft(const ProfileData& data, std::unique_ptr<AddOnDriver> driver = nullptr);
    ~Aircraft();
    Aircraft(const Aircraft&) = delete;
    Aircraft& operator=(const Aircraft&) = delete;

    // Reads the add-on module's file version and time and logs them.
    void readModuleVersion(const char* path);
    // Takes the tables of the simulator's layout.
    void setSimVersion(Simulator version);
    // Allocates the value array (every byte 0xFF), copies the output rows'
    // parameters, locates the add-on module, sets the add-on's program up and
    // starts the driver.
    void init();
    // The value to send to the devices after output row `row` changed: the
    // row's rules run on it, then the driver's.
    double deriveValue(int row);
    // Performs an input row of action kind 8: the driver's if it takes the
    // row, else the data's command of the row's number; without either,
    // nothing (0).
    int profileAction(int elementType, const InputRow* row, int value);
    // Once per core cycle before the outputs are compared: the driver's poll
    // (0 without a driver).
    int poll(int fullRefresh) { return driver_ ? driver_->poll(fullRefresh) : 0; }
    // How soon poll has work again when nothing signalled the loop (see
    // interface/base/PollInterval.h): never without a driver.
    std::uint32_t pollIntervalMs() const { return driver_ ? driver_->pollIntervalMs() : poll_interval::kNone; }
    // Whether a CDU terminal with that firmware can serve this aircraft.
    bool acceptsTerminal(std::uint16_t softwareVersion) {
        return driver_ ? driver_->acceptsTerminal(softwareVersion) : true;
    }
    // The add-on's driver; null when the data runs alone.
    AddOnDriver* driver() const { return driver_.get(); }

    // Index of the first output row with `token`, or -1.
    int findOutputRow(std::uint32_t token) const;
    // Stores `value` as row `index`'s value through the core's callback (which
    // also sends rows the profile computes itself); an index outside the table
    // is ignored.
    void publish(int index, double value);
    // The link's memory base when it is not read through a pointer: the fixed
    // base, else the module's base plus `dataOffset`; 0 without a module, and
    // while the module is not loaded.
    std::uint32_t memoryBase() const;
    // Where the link finds (and watches) the memory base: the fields below.
    GaugeLocation gaugeLocation() const;

    // What holds the data the profile was made of when that is no constant of
    // the program (a user's profile file): kept as long as the profile lives.
    std::shared_ptr<const void> dataOwner;
    std::uintptr_t processHandle = 0;  // the link's; not owned
    Simulator simulator = Simulator::FSX;
    ModuleAccess moduleAccess;
    char simFolder[512] = {};  // as long as the installation folders found at start-up
    int outputCount = 0;
    int inputCount = 0;
    int profileId = -1;
    std::uintptr_t keyWindow = 0;
    std::uint16_t gaugeVersion[4] = {};  // revision, build, minor, major
    std::uint32_t gaugeTime[2] = {};     // low, high
    std::uint32_t moduleBase = 0;
    std::uint32_t fixedDataBase = 0;
    char moduleName[260] = {};
    char modulePath[520] = {};
    std::int32_t moduleOffset = 0;
    std::int32_t dataOffset = 0;
    std::uint8_t dataIndirect = 0;
    const OutputRow* outputTable = nullptr;
    const InputRow* inputTable = nullptr;
    std::vector<double> values;
    // Each output row's parameter as it stands now, copied from the table by
    // init(): a text row keeps its line-changed mark here (the profile sets 1,
    // the output pass resets 0 once the line went out).
    std::vector<double> parameters;
    // The buffers that the output rows of source kind 8 and 9 name by number:
    // the profile's own, filled by it or its driver, added in its constructor.
    DataBlocks blocks;
    PublishFn publishValue;
    // Tells the user something about the aircraft that needs their hand (tray
    // notice); set by the factory, empty in tests that do not listen.
    std::function<void(const std::string& notice)> tellUser;
    std::uint8_t cduLinkReady = 0;
    std::uint8_t inputsEnabled = 1;
    // The link's data sources (FSUIPC offsets, simulator memory), for profiles
    // that talk to their add-on themselves; set by the factory before init(),
    // null when there is no link. Not owned.
    DataSource* simulatorData = nullptr;
    // The link's SimConnect client data, for profiles whose add-on publishes its
    // state that way; set by the factory before init(), null on links without
    // SimConnect. Not owned.
    ClientDataLink* clientDataLink = nullptr;

    // A value of row `row`, NaN outside the table.
    double valueAt(int row) const;
    // The value of the first row with `token`, NaN when there is none.
    double valueOf(std::uint32_t token) const { return valueAt(findOutputRow(token)); }
    // Publishes `value` to the first row with `token` (none: nothing).
    void publishTo(std::uint32_t token, double value) { publish(findOutputRow(token), value); }
    // The integer part of `value`, toward zero; 0 for a value not yet seen (NaN)
    // and saturated at the 32-bit limits.
    static std::int32_t integerPart(double value);

private:
    // The tables, the gauge's place and the rules of the layout for `version`.
    void applyLayout(Simulator version);
    void locateModule();
    void runSetup();
    double applyRules(int row);
    bool ruleRuns(const BoundRule& bound, double value) const;

    const ProfileData* data_;
    ProfileRows rows_;
    std::unique_ptr<AddOnDriver> driver_;
};
