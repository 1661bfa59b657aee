#include "interface/core/CoreCycle.h"

#include <cmath>
#include <memory>

#include "interface/aircraft/Aircraft.h"
#include "interface/aircraft/AircraftMgr.h"
#include "interface/core/Core.h"
#include "interface/core/DeviceFit.h"
#include "interface/core/Log.h"
#include "interface/core/TraceMarks.h"
#include "interface/devices/DeviceMgr.h"
#include "interface/devices/MapBinding.h"
#include "interface/simlink/FSComm.h"
#include "interface/simlink/SimulatorDetector.h"
#include "platform/ProcessAccess.h"

namespace {

constexpr const char* kTag = "krinterface_core";

std::unique_ptr<FSComm> g_link;
std::unique_ptr<Aircraft> g_profile;

// The link's memory base for the new profile: a fixed base, or the add-on
// module's base plus an offset, read through once when the profile says so.
std::uintptr_t memoryBaseFor(const Aircraft& profile, const FSComm& link) {
    if (profile.fixedDataBase) return profile.fixedDataBase;
    if (profile.moduleName[0] == '\0') return 0;
    const std::uint32_t address = profile.memoryBase();
    if (!profile.dataIndirect) return address;
    std::uint8_t bytes[4] = {};
    platform::MemoryReader reader = processMemoryReader();
    if (!reader || !reader(link.processHandle, address, bytes, sizeof bytes, nullptr)) return 0;
    return static_cast<std::uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24);
}

}  // namespace

FSComm* simulatorLink() { return g_link.get(); }
Aircraft* aircraftProfile() { return g_profile.get(); }

std::int32_t deviceValue(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<std::int32_t>(value);
}

void loadDeviceMaps(Device& device, const char* context) {
    if (!g_profile) return;
    writeLog(kTag, "%s:LoadOutputMap %s", context, device.modelName);
    LoadOutputMap(g_profile->outputTable, g_profile->outputCount, device);
    writeLog(kTag, "%s:LoadInputMap %s", context, device.modelName);
    LoadInputMap(g_profile->inputTable, g_profile->inputCount, device);
}

void destroyProfileAndLink() {
    g_profile.reset();
    g_link.reset();
}

std::uint32_t dropSimulator(std::uint32_t status) {
    DeviceMgr& devices = deviceMgr();
    devices.rewind();
    while (Device* device = devices.next()) {
        if (device->refreshConnected() != 1) continue;
        device->setOutputsEnabled(0);
        if (g_profile) {
            ClearOutputMap(g_profile->outputTable, g_profile->outputCount, *device);
            writeLog(kTag, "krinterface_process:ClearOutputMap %s", device->modelName);
        }
    }
    writeLog(kTag, "Delete aircraft instance ...");
    g_profile.reset();
    writeLog(kTag, "FS disconnected ...");
    g_link.reset();
    return status & ~1u;
}

void changeAircraft() {
    writeLog(kTag, "Aircraft has changed ...");
    if (g_profile) {
        writeLog(kTag, "Delete previous aircraft instance ...");
        g_profile.reset();
    }
    FSComm& link = *g_link;
    g_profile = CreateProfile(link.simIndex, link.processHandle, link.GetTitle());
    g_profile->publishValue = publishValue;
    link.keyWindow = g_profile->keyWindow;
    writeLog(kTag, "SetDataDefinition");
    link.SetDataDefinition(g_profile->outputTable, g_profile->outputCount);
    writeLog(kTag, "SetEventKeys");
    link.SetEventKeys(g_profile->inputTable, g_profile->inputCount);
    link.SetMemoryBase(memoryBaseFor(*g_profile, link));

    DeviceMgr& devices = deviceMgr();
    devices.rewind();
    while (Device* device = devices.next()) {
        if (!device->connected) continue;
        device->setOutputsEnabled(1);
        loadDeviceMaps(*device, "krinterface_process");
    }
}

void pushValues(FSComm& link, Aircraft& profile, int full) {
    traceMark(18);
    if (!link.ReadOutputs()) return;
    traceMark(19);
    if (!link.running) return;
    traceMark(20);
    profile.poll(0);
    for (int i = 0; i < profile.outputCount; ++i) {
        const double c = link.GetCurrent(i);
        const double p = link.GetPrevious(i);
        if (c == p && !full) continue;  // NaN never equals: it counts as changed
        link.SetPrevious(i, c);
        double& seen = profile.values[static_cast<std::size_t>(i)];
        if (c != seen || full) {
            seen = c;
            const std::int32_t v = deviceValue(profile.deriveValue(i));
            UpdateOutput(profile.outputTable[i].token, profile.outputTable[i], v);
        }
    }
}

void publishValue(int index, double value) {
    if (!g_profile || index < 0 || index >= g_profile->outputCount) return;
    g_profile->values[static_cast<std::size_t>(index)] = value;
    const OutputRow& row = g_profile->outputTable[index];
    if (row.sourceKind != kSourceProfile) return;  // the next value pass takes it
    if (g_link) g_link->SetCurrent(index, value);
    UpdateOutput(row.token, row, deviceValue(value));
}

int serviceDevices() {
    int served = 0;
    DeviceMgr& devices = deviceMgr();
    devices.rewind();
    for (;;) {
        traceMark(14);
        Device* device = devices.next();
        if (!device) break;
        if (device->refreshConnected() != 1) continue;
        if (g_profile && !checkDeviceFits(*g_profile, *device)) continue;
        traceMark(15);
        device->flush();
        traceMark(16);
        if (!g_profile || g_profile->inputsEnabled) device->pollInputs(ProcessInput);
        ++served;
    }
    return served;
}

namespace {

// The input bindings of element `index` of `type`, null when there is none.
InputBindings* bindingsOf(Device& device, int type, int index, std::uint32_t& token) {
    Inventory& inv = device.inventory;
    token = static_cast<std::uint32_t>(type);
    auto pick = [&](auto& records) -> InputBindings* {
        if (index < 0 || static_cast<std::size_t>(index) >= records.size()) {
            token = 0;
            return nullptr;
        }
        token = records[static_cast<std::size_t>(index)].id;
        return &records[static_cast<std::size_t>(index)].bindings;
    };
    switch (type) {
    case kElementRotary: return pick(inv.rotaries);
    case kElementSwitch: return pick(inv.switches);
    case kElementAxis: return pick(inv.axes);
    case kElementValue: return pick(inv.values);
    default: return nullptr;
    }
}

}  // namespace

void ProcessInput(Device& device, int type, int index, int value) {
    std::uint32_t token = 0;
    InputBindings* bindings = bindingsOf(device, type, index, token);
    writeLog(kTag, "ProcessInput %-8s=> %-20s, %-8s(%.2d) = %d", device.modelName, token_name(token),
             element_type_name(type), index, value);
    if (!g_profile || !g_link || !bindings) return;

    const InputRow* binding = nullptr;
    switch (type) {
    case kElementSwitch: {
        device.inventory.switches[static_cast<std::size_t>(index)].state = static_cast<std::int8_t>(value);
        const InputRow* off = bindings->at(0);
        const InputRow* on = bindings->at(1);
        // A bit that follows the switch serves both positions.
        if (!off && on && followsSwitch(*on)) off = on;
        binding = value == 0 ? off : value == 1 ? on : nullptr;
        break;
    }
    case kElementRotary: {
        const bool positive = value >= 0;
        binding = bindings->at(positive ? 1 : 0);
        if (binding) {
            RotaryRecord& r = device.inventory.rotaries[static_cast<std::size_t>(index)];
            (positive ? r.lastPositive : r.lastNegative) = static_cast<std::int8_t>(value);
        }
        break;
    }
    case kElementAxis:
    case kElementValue:
        binding = bindings->at(0);
        break;
    default:
        break;
    }
    if (!binding) return;
    if (type != kElementAxis && binding->actionKind == kActionProfile)
        g_profile->profileAction(type, binding, value);
    else
        g_link->SendEvent(type, binding, value);
}

std::uint32_t krinterface_process() {
    CoreState& c = core();
    std::uint32_t status = c.coreStatus;
    if (!g_link) {
        traceMark(10);
        if (FSComm* link = DetectSimulator()) {
            g_link.reset(link);
            return status | 1u;  // this pass serves no devices
        }
    } else {
        traceMark(11);
        if (!g_link->CheckConnection()) return dropSimulator(status);
        traceMark(12);
        if (g_link->TakeTitleChanged()) changeAircraft();
        if (g_profile) {
            traceMark(13);
            pushValues(*g_link, *g_profile, c.fullRefresh);
            c.fullRefresh = 0;
        }
    }
    return serviceDevices() > 0 ? status | 2u : status & ~2u;
}
