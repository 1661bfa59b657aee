// The core cycle and its steps (Core's members): watch the simulator, rebuild
// the aircraft profile when the loaded aircraft changes, push changed simulator
// values to the device outputs and let every device report its inputs.
#include <cmath>
#include <memory>

#include "interface/aircraft/Aircraft.h"
#include "interface/base/Log.h"
#include "interface/base/TraceMarks.h"
#include "interface/core/Core.h"
#include "interface/core/DeviceFit.h"
#include "interface/devices/Device.h"
#include "interface/devices/MapBinding.h"
#include "interface/simlink/FSComm.h"

namespace {

constexpr const char* kTag = "krinterface_core";

// The input bindings of element `index` of `type`, null when there is none.
InputBindings* bindingsOf(Device& device, int type, int index, std::uint32_t& token) {
    Inventory& inv = device.inventory;
    // An unknown type keeps its own number as the token and yields null; a known type replaces it
    // with the element's id, or with 0 when the index is out of range. ProcessInput logs the token
    // in each case.
    token = static_cast<std::uint32_t>(type);
    auto pick = [&](auto& records) -> InputBindings* {
        // The sign is tested before the cast, because -1 as an unsigned size would be a huge
        // number.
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

std::int32_t deviceValue(double value) {
    // NaN compares false with both limits, so without this line it would reach the cast, which is
    // undefined for it.
    if (std::isnan(value)) return 0;
    // The limits come before the cast because converting an out-of-range double is undefined. 3e9
    // gives 2147483647, 12.9 gives 12 and -12.9 gives -12.
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<std::int32_t>(value);
}

void Core::loadDeviceMaps(Device& device, const char* context) {
    if (!profile_) return;
    // Set anew with each map load, so a terminal that fitted the previous profile has to pass
    // checkDeviceFits again before its outputs are released.
    device.outputsHeld = deviceMayBeRefused(device.kindId);
    writeLog(kTag, "%s:LoadOutputMap %s", context, device.modelName);
    LoadOutputMap(profile_->outputTable, profile_->outputCount, outputBindings_, device);
    writeLog(kTag, "%s:LoadInputMap %s", context, device.modelName);
    LoadInputMap(profile_->inputTable, profile_->inputCount, device);
}

void Core::destroyProfileAndLink() {
    // The link decodes with the profile's parameters: it lets go of them first.
    if (link_) link_->SetProfileData(nullptr, nullptr);
    outputBindings_.reset(0);
    profile_.reset();
    link_.reset();
}

// Needs a live link. The devices go first, while the profile and its output bindings still exist
// for ClearOutputMap to work on.
std::uint32_t Core::dropSimulator(std::uint32_t status) {
    devices_.rewind();
    while (Device* device = devices_.next()) {
        if (device->refreshConnected() != 1) continue;
        device->setOutputsEnabled(0);
        if (profile_) {
            ClearOutputMap(outputBindings_, *device);
            writeLog(kTag, "krinterface_process:ClearOutputMap %s", device->modelName);
        }
    }
    writeLog(kTag, "Delete aircraft instance ...");
    link_->SetProfileData(nullptr, nullptr);
    outputBindings_.reset(0);
    // The profile was made from a reference to the link, so it goes while the link is still there.
    profile_.reset();
    writeLog(kTag, "FS disconnected ...");
    link_.reset();
    // Clears bit 0 only: a status of 3 becomes 2.
    return status & ~1u;
}

void Core::changeAircraft() {
    writeLog(kTag, "Aircraft has changed ...");
    remakeProfile();
}

void Core::remakeProfile() {
    FSComm& link = *link_;
    if (profile_) {
        writeLog(kTag, "Delete previous aircraft instance ...");
        link.SetProfileData(nullptr, nullptr);
        outputBindings_.reset(0);
        profile_.reset();
    }
    // The result is used at once without a test, so makeProfile_ has to return a profile for
    // whatever title the link reports.
    profile_ = makeProfile_(link);
    PanelBlock& block = panel_.block();
    block.setAircraftTitle(link.GetTitle());
    block.setProfileId(profile_->profileId);
    panel_.publishPanel();
    // Capturing this is sound because profile_ belongs to this Core and the callback goes with it.
    profile_->publishValue = [this](int index, double value) { publishValue(index, value); };
    link.keyWindow = profile_->keyWindow;
    // One binding row per output of the new profile; loadDeviceMaps below fills them, so the
    // resize must come first.
    outputBindings_.reset(profile_->outputCount);
    writeLog(kTag, "SetDataDefinition");
    link.SetDataDefinition(profile_->outputTable, profile_->outputCount);
    // These pointers lead into the profile, which is why they are set to null before each
    // profile_.reset().
    link.SetProfileData(profile_->parameters.data(), &profile_->blocks);
    writeLog(kTag, "SetEventKeys");
    link.SetEventKeys(profile_->inputTable, profile_->inputCount);
    // The link finds the base where the profile says and watches the add-on
    // module it lies in.
    link.SetMemoryBase(profile_->gaugeLocation());

    // Devices come last, since their maps are loaded from the new tables into the resized binding
    // rows.
    devices_.rewind();
    while (Device* device = devices_.next()) {
        if (!device->connected) continue;
        device->setOutputsEnabled(1);
        loadDeviceMaps(*device, "krinterface_process");
    }
}

// True only after a complete pass. krinterface_process clears fullRefresh_ on true alone, so a
// pass that stops early leaves the request standing.
bool Core::pushValues(FSComm& link, Aircraft& profile, int full) {
    traceMark(18);
    if (!link.ReadOutputs()) return false;
    traceMark(19);
    if (!link.running) return false;
    traceMark(20);
    profile.poll(0);
    // The poll has settled whether the profile's CDU link is up: a terminal is
    // told whether it fits before anything is sent to it.
    devices_.rewind();
    while (Device* device = devices_.next())
        if (device->outputsHeld && device->connected && !device->dropScheduled()) checkDeviceFits(profile, *device);
    // Read after the fit checks, because checkDeviceFits sets fullRefresh_ when it releases a held
    // terminal, while `full` was copied before that.
    const bool refresh = full != 0 || fullRefresh_ != 0;
    for (int i = 0; i < profile.outputCount; ++i) {
        const double c = link.GetCurrent(i);
        const double p = link.GetPrevious(i);
        if (c == p && !refresh) continue;  // NaN never equals: it counts as changed
        // Recorded even when nothing is sent below, so that the row does not count as changed
        // again in the next pass.
        link.SetPrevious(i, c);
        double& seen = profile.values[static_cast<std::size_t>(i)];
        // A second test against the profile's own copy. If publishValue has already sent 5 and
        // stored it there, a current value of 5 with a previous 3 passes the first test but is not
        // sent twice.
        const bool changed = c != seen;
        if (changed || refresh) {
            // Stored before deriveValue runs, which is given only the index and not the new value.
            seen = c;
            const std::int32_t v = deviceValue(profile.deriveValue(i));
            const OutputRow& row = profile.outputTable[i];
            UpdateOutput(row.token, row, outputBindings_.row(i), v, profile.parameters[static_cast<std::size_t>(i)],
                         profile.blocks.bytes(row.local), changed, refresh);
        }
    }
    // Held terminals keep their pending refresh, as they are still waiting to be found to fit.
    if (refresh) {
        devices_.rewind();
        while (Device* device = devices_.next())
            if (!device->outputsHeld) device->refreshPending = false;
    }
    return true;
}

void Core::publishValue(int index, double value) {
    if (!profile_ || index < 0 || index >= profile_->outputCount) return;
    // Stored for each valid index, but only rows of kSourceProfile go on to the devices from here.
    profile_->values[static_cast<std::size_t>(index)] = value;
    const OutputRow& row = profile_->outputTable[index];
    if (row.sourceKind != kSourceProfile) return;  // the next value pass takes it
    // Keeps the link's current value in step with the profile's, so that the next value pass
    // compares against what was sent.
    if (link_) link_->SetCurrent(index, value);
    // Sends the value as given, whereas pushValues sends the result of deriveValue.
    UpdateOutput(row.token, row, outputBindings_.row(index), deviceValue(value),
                 profile_->parameters[static_cast<std::size_t>(index)]);
}

int Core::serviceDevices() {
    int served = 0;
    // Cleared per call, so afterwards it tells whether a device reported input during this round.
    inputSeen_ = false;
    devices_.rewind();
    for (;;) {
        traceMark(14);
        Device* device = devices_.next();
        if (!device) break;
        if (device->refreshConnected() != 1) continue;
        // Without a profile there is nothing to fit, and the device is still flushed and polled.
        if (profile_ && !checkDeviceFits(*profile_, *device)) continue;
        traceMark(15);
        device->flush();
        traceMark(16);
        // Disabled inputs stop only the polling: the device has been flushed and still counts as
        // served.
        if (!profile_ || profile_->inputsEnabled)
            device->pollInputs([this](Device& d, int type, int index, int value) { ProcessInput(d, type, index, value); });
        ++served;
    }
    return served;
}

void Core::ProcessInput(Device& device, int type, int index, int value) {
    // Set before any test, so an input without a binding counts as well.
    inputSeen_ = true;
    std::uint32_t token = 0;
    InputBindings* bindings = bindingsOf(device, type, index, token);
    writeLog(kTag, "ProcessInput %-8s=> %-20s, %-8s(%.2d) = %d", device.modelName, token_name(token),
             element_type_name(type), index, value);
    if (!profile_ || !link_ || !bindings) return;

    const InputRow* binding = nullptr;
    switch (type) {
    case kElementSwitch: {
        // The index needs no further check: bindingsOf returns non-null only for one within range.
        // The state is kept even if neither position has a binding.
        device.inventory.switches[static_cast<std::size_t>(index)].state = static_cast<std::int8_t>(value);
        const InputRow* off = bindings->at(0);
        const InputRow* on = bindings->at(1);
        // A bit that follows the switch serves both positions.
        if (!off && on && followsSwitch(*on)) off = on;
        // Values other than 0 and 1 select nothing.
        binding = value == 0 ? off : value == 1 ? on : nullptr;
        break;
    }
    case kElementRotary: {
        // Zero counts as positive. A value of -3 takes slot 0 and is kept in lastNegative; 2 takes
        // slot 1 and lastPositive.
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
    // An axis goes to the link whatever its actionKind; for the other types kActionProfile goes to
    // the profile instead.
    if (type != kElementAxis && binding->actionKind == kActionProfile)
        profile_->profileAction(type, binding, value);
    else
        link_->SendEvent(type, binding, value);
}

std::uint32_t Core::krinterface_process() {
    std::uint32_t status = coreStatus_;
    if (!link_) {
        traceMark(10);
        if (std::unique_ptr<FSComm> link = findLink_()) {
            link_ = std::move(link);
            return status | 1u;  // this pass serves no devices
        }
    } else {
        traceMark(11);
        // Returns straight away, so the pass that loses the simulator serves no devices.
        if (!link_->CheckConnection()) return dropSimulator(status);
        traceMark(12);
        // Comes before the value pass, which then already runs on the new profile's tables.
        if (link_->TakeTitleChanged()) changeAircraft();
        if (profile_) {
            traceMark(13);
            if (pushValues(*link_, *profile_, fullRefresh_)) fullRefresh_ = 0;
        }
    }
    // Bit 1 follows this pass alone: status 1 with two devices served gives 3, and status 3 with
    // none gives 1.
    return serviceDevices() > 0 ? status | 2u : status & ~2u;
}
