#pragma once
// The add-on gauges of the gauge-based profiles, as modules of the emulator's
// process (AddonModule): the Feelthere 737 ("b733main.gau") and E-Jets
// ("ejet.gau"), which keep a pointer to their data in their module, and the
// PMDG 737's "pmdg_737ng_main.gau" and "PMDG_ACS.GAU" and the iFly 737's
// "iFly737-throttle.gau", which only need to be there. A gauge's data is reached as KRInterface reaches it: the data block
// (the memory base) through the pointer at the module's data offset, then a
// structure through the pointer at offset H of that block, then the field at
// offset L of the structure ("H:L", both in hex).
//
// Commands (after "gauge"):
//   load NAME | unload NAME | list
//   set NAME H:L SIZE VALUE    an integer of 1, 2 or 4 bytes
//   setf NAME H:L VALUE        a 4-byte float
//   get NAME H:L SIZE | getf NAME H:L
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "tools/simemulator/AddonModule.h"
#include "tools/simemulator/EmulatedSimulator.h"

class GaugeStandIns {
public:
    // Gauge files go into `folder` (the simulator's "Gauges" folder).
    GaugeStandIns(EmulatedSimulator::Kind kind, std::string folder);

    // One command (the words after "gauge"); prints what it did or "error: ...".
    void run(const std::string& arguments);

    // Loads the stand-in of the gauge `name` (any letter case); false with the
    // reason printed.
    bool load(const std::string& name);
    bool unload(const std::string& name);
    // Unloads every gauge and removes its file, silently (the emulator's end).
    void unloadAll() { gauges_.clear(); }
    // The gauge loaded under `name`, null when it is not.
    AddonModule* loaded(const std::string& name);
    // The module offset of field H:L of a loaded gauge's data; false when the
    // gauge has no data there.
    bool fieldOffset(const std::string& name, std::uint32_t code, std::uint32_t& offset);

    // The gauges this stand-in knows, by lower-case name.
    struct Layout {
        const char* fileName;         // as the add-on ships it
        std::int32_t dataOffset;      // where the module keeps the data pointer; -1 none
        std::uint16_t structures[4];  // offsets in the data block that point to structures (0 ends)
        std::uint32_t imageSize;      // for a gauge without data
    };
    const Layout* layout(const std::string& name) const;

    static constexpr std::uint32_t kDataBlockSize = 0x7000;
    static constexpr std::uint32_t kStructureSize = 0x1000;

private:
    EmulatedSimulator::Kind kind_;
    std::string folder_;
    std::map<std::string, std::unique_ptr<AddonModule>> gauges_;  // by lower-case name
};
