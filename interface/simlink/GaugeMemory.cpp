/*
 * Turns a GaugeLocation into an address and decides at each use whether that address must be
 * worked out again. setBase or locate starts a new target and replaces the state of the old one;
 * baseForRead and baseForWrite then hand out base_, running check first when a watched module
 * calls for it. The first lookup and the later checks share baseFrom, so both apply the data
 * offset and follow the pointer in the same way.
 */
#include "interface/simlink/GaugeMemory.h"

#include <cctype>

#include "interface/base/Log.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"

namespace {

constexpr const char* kTag = "FSComm";

bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

GaugeMemory::GaugeMemory() : lister_(platform::processModules), clock_(platform::tickCount) {}

void GaugeMemory::setBase(std::uintptr_t base) {
    where_ = GaugeLocation{};
    watched_ = false;
    present_ = false;
    base_ = base;
}

std::uintptr_t GaugeMemory::baseFrom(std::uint32_t moduleBase, platform::ProcessHandle process,
                                     platform::MemoryReader reader) const {
    // A module that is not loaded has no memory: nothing is read at what would
    // be its offsets in an empty place.
    if (moduleBase == 0) return 0;
    // The sum is modulo 2^32, so a negative offset works too: 0x10000000 with dataOffset -16 gives
    // 0x0FFFFFF0.
    const std::uint32_t address = moduleBase + static_cast<std::uint32_t>(where_.dataOffset);
    if (!where_.indirect) return address;
    std::uint8_t bytes[4] = {};
    if (!reader || !reader(process, address, bytes, sizeof bytes, nullptr)) return 0;
    return platform::getU32(bytes);
}

void GaugeMemory::locate(const GaugeLocation& where, platform::ProcessHandle process, platform::MemoryReader reader) {
    where_ = where;
    lastCheck_ = clock_ ? clock_() : 0;
    // A fixed base wins over a module name; with neither, the base becomes 0 and nothing is
    // watched.
    if (where.fixedBase || where.moduleName.empty()) {
        watched_ = false;
        present_ = false;
        base_ = where.fixedBase;
        return;
    }
    watched_ = true;
    present_ = where.moduleBase != 0;
    base_ = baseFrom(where.moduleBase, process, reader);
    if (present_)
        writeLog(kTag, "Gauge module %s at %x, memory base %x", where.moduleName.c_str(),
                 static_cast<unsigned>(where.moduleBase), static_cast<unsigned>(base_));
    else
        writeLog(kTag, "Gauge module %s not loaded: its memory reads 0", where.moduleName.c_str());
}

void GaugeMemory::check(platform::ProcessHandle process, platform::MemoryReader reader) {
    lastCheck_ = clock_ ? clock_() : 0;
    std::uint32_t moduleBase = 0;
    bool found = false;
    if (lister_) {
        for (const platform::ModuleInfo& m : lister_(process)) {
            if (!sameName(m.baseName, where_.moduleName)) continue;
            // moduleOffset is added here because baseFrom expects it included, as it already is in
            // GaugeLocation::moduleBase.
            moduleBase = static_cast<std::uint32_t>(m.base + static_cast<std::uintptr_t>(where_.moduleOffset));
            found = true;
            break;
        }
    }
    if (!found) {
        if (present_) writeLog(kTag, "Gauge module %s unloaded: its memory reads 0", where_.moduleName.c_str());
        present_ = false;
        base_ = 0;
        return;
    }
    base_ = baseFrom(moduleBase, process, reader);
    if (!present_)
        writeLog(kTag, "Gauge module %s loaded at %x, memory base %x", where_.moduleName.c_str(),
                 static_cast<unsigned>(moduleBase), static_cast<unsigned>(base_));
    // Presence means that the module is listed, not that base_ is usable: a failed pointer read
    // leaves base_ at 0 with present_ true.
    present_ = true;
}

std::uintptr_t GaugeMemory::baseForRead(platform::ProcessHandle process, platform::MemoryReader reader) {
    // The unsigned difference survives the wrap of the tick count: from 0xFFFFFF00 to 0x2E8 is
    // 1000 ms, so the check runs.
    if (watched_ && clock_ && clock_() - lastCheck_ >= kRecheckMs) check(process, reader);
    return base_;
}

std::uintptr_t GaugeMemory::baseForWrite(platform::ProcessHandle process, platform::MemoryReader reader) {
    if (watched_) check(process, reader);
    return base_;
}
