#pragma once
// Where rows of source and action kind 5 find the simulator's memory, and the
// watch that keeps them from reading or writing through an add-on module that
// has gone.
//
// The memory base comes from the aircraft profile: a fixed address, or an
// address inside an add-on's module (its load address plus offsets), or the
// 4-byte pointer that the module keeps there. The simulator may unload the
// module while it runs (another aircraft, a gauge reloaded): its memory goes,
// and what the system maps there later is something else. So a base that
// depends on a module is checked against the simulator's module list before
// every write and, for reads, at most once per second; the pointer the module
// keeps is read again at each check. While the module is missing the base is
// 0: rows read 0 and writes do nothing. A module that comes back is taken up
// at the next check. Each change is logged once.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ProcessAccess.h"

// What a profile says about its memory base.
struct GaugeLocation {
    std::uint32_t fixedBase = 0;    // when not 0, the base itself
    std::string moduleName;         // the add-on module's file name; empty: none
    std::int32_t moduleOffset = 0;  // added to the module's load address
    std::int32_t dataOffset = 0;    // added to that: the base, or where the base is kept
    bool indirect = false;          // the base is the 4-byte value kept there
    // The module's load address plus `moduleOffset` as the profile found it; 0
    // when the module was not loaded.
    std::uint32_t moduleBase = 0;
};

class GaugeMemory {
public:
    using ModuleLister = std::function<std::vector<platform::ModuleInfo>(platform::ProcessHandle)>;
    using Clock = std::function<std::uint32_t()>;
    static constexpr std::uint32_t kRecheckMs = 1000;

    // The system's module list and clock, unless a test gives its own.
    GaugeMemory();
    void setModuleLister(ModuleLister lister) { lister_ = std::move(lister); }
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // A plain base with no module to watch (0: no memory rows).
    void setBase(std::uintptr_t base);
    // The base `where` describes, in `process`, read through `reader`.
    void locate(const GaugeLocation& where, platform::ProcessHandle process, platform::MemoryReader reader);

    // The base for reading, checked again once kRecheckMs have passed; 0 none.
    std::uintptr_t baseForRead(platform::ProcessHandle process, platform::MemoryReader reader);
    // The base for writing, checked now; 0 none.
    std::uintptr_t baseForWrite(platform::ProcessHandle process, platform::MemoryReader reader);
    // The base as last checked.
    std::uintptr_t base() const { return base_; }

private:
    // Lists the modules and takes the base from the module found (or 0).
    void check(platform::ProcessHandle process, platform::MemoryReader reader);
    // The base for the module's load address plus moduleOffset (0: not loaded).
    std::uintptr_t baseFrom(std::uint32_t moduleBase, platform::ProcessHandle process,
                            platform::MemoryReader reader) const;

    ModuleLister lister_;
    Clock clock_;
    GaugeLocation where_;
    bool watched_ = false;  // the base depends on a module
    bool present_ = false;  // that module was there at the last check
    std::uintptr_t base_ = 0;
    std::uint32_t lastCheck_ = 0;
};
