#include "interface/devices/DeviceMgr.h"

#include "interface/base/Log.h"
#include "interface/devices/DeviceAutopilotPanel.h"
#include "interface/devices/DeviceAutopilotPanelR.h"
#include "interface/devices/DeviceDisplayPanel.h"
#include "interface/devices/DeviceFmcTerminal737.h"
#include "interface/devices/DeviceFmcTerminal777.h"
#include "interface/devices/DeviceFmcTerminalA320.h"
#include "interface/devices/DeviceGuidancePanel.h"
#include "interface/devices/DeviceInstrumentBoard.h"
#include "interface/devices/DeviceIoController.h"
#include "interface/devices/DeviceKinds.h"
#include "interface/devices/DeviceMultiIo.h"
#include "interface/devices/DeviceNavRadio.h"
#include "interface/net/IPComm.h"

namespace {
constexpr const char* kTag = "DeviceMgr";

std::unique_ptr<Device> makeDevice(int kindId) {
    switch (kindId) {
    case kKindAPL737: return std::make_unique<DeviceAutopilotPanel>();
    case kKindAPL737R: return std::make_unique<DeviceAutopilotPanelR>();
    case kKindNRD737: return std::make_unique<DeviceNavRadio>();
    case kKindDSP737: return std::make_unique<DeviceDisplayPanel>();
    case kKindIBD737: return std::make_unique<DeviceInstrumentBoard>();
    case kKindGDP190: return std::make_unique<DeviceGuidancePanel>();
    case kKindFMT: return std::make_unique<DeviceFmcTerminal737>();
    case kKindFMT7: return std::make_unique<DeviceFmcTerminal777>();
    case kKindFMTA320: return std::make_unique<DeviceFmcTerminalA320>();
    case kKindIOC: return std::make_unique<DeviceIoController>();
    case kKindIOX: return std::make_unique<DeviceMultiIo>();
    default: return nullptr;
    }
}
}  // namespace

DeviceMgr::DeviceMgr(std::function<void()> connectionEnded) : connectionEnded_(std::move(connectionEnded)) {}

DeviceMgr::~DeviceMgr() { destroyAll(); }

int DeviceMgr::freeSlot() const {
    for (int i = 0; i < kSlots; ++i)
        if (!slots_[static_cast<std::size_t>(i)]) return i;
    return -1;
}

Device* DeviceMgr::at(int slot) const {
    if (slot < 0 || slot >= kSlots) return nullptr;
    return slots_[static_cast<std::size_t>(slot)].get();
}

Device* DeviceMgr::acceptDevice(platform::SocketHandle socket) {
    if (socket == 0) return nullptr;
    // The panel protocols are short questions and answers: small writes must leave
    // at once rather than wait for the previous one's acknowledgement.
    platform::setSocketOption(socket, platform::SocketOption::NoDelay, 1);
    auto comm = std::make_unique<IPComm>(connectionEnded_);
    comm->setDescriptorWait(descriptorWaitMs_);
    char name[512] = {};
    if (!comm->open(socket, name, sizeof name)) return nullptr;  // it closed the socket
    // An empty descriptor (nothing came within the wait) names no kind.
    const DeviceKind* kind = findDeviceKind(name);
    if (!kind) {
        writeLog(kTag, "Descriptor '%s' not found", name);
        comm->close();
        return nullptr;
    }
    writeLog(kTag, "Device Driver %d, Descriptor : %s ", 0, name);
    if (freeSlot() < 0) {
        writeLog(kTag, "No free device slot for %s ", name);
        int sent = 0;
        comm->write(kNoRoom, static_cast<int>(sizeof kNoRoom - 1), sent);
        comm->close();
        return nullptr;
    }
    Device* device = createDevice(kind->id);
    if (!device) {
        writeLog(kTag, "Device NOT SUPPORTED : %s ", name);
        writeLog(kTag, "Descriptor '%s' not found", name);
        comm->close();
        return nullptr;
    }
    device->kindId = kind->id;
    device->connection = std::move(comm);
    return device;
}

Device* DeviceMgr::createDevice(int kindId) {
    if (freeSlot() < 0) return nullptr;
    return adoptDevice(makeDevice(kindId));
}

Device* DeviceMgr::adoptDevice(std::unique_ptr<Device> device) {
    const int slot = freeSlot();
    if (slot < 0 || !device) return nullptr;
    device->versionText = versionText_;
    slots_[static_cast<std::size_t>(slot)] = std::move(device);
    ++count_;
    return slots_[static_cast<std::size_t>(slot)].get();
}

std::unique_ptr<Device> DeviceMgr::takeDisconnected() {
    for (auto& slot : slots_) {
        if (!slot) continue;
        if (!slot->connectionAlive()) slot->dropConnection();
        if (slot->refreshConnected()) continue;
        writeLog(kTag, "Disconnected %s", slot->displayName);
        --count_;
        return std::move(slot);
    }
    return nullptr;
}

Device* DeviceMgr::next() {
    while (cursor_ < kSlots) {
        Device* device = slots_[static_cast<std::size_t>(cursor_++)].get();
        if (device) return device;
    }
    return nullptr;
}

int DeviceMgr::setDeviceSide(int slot, int side) {
    Device* device = at(slot);
    if (!device) return 0;
    device->setSide(side);
    return 1;
}

void DeviceMgr::destroyAll() {
    for (auto& slot : slots_) slot.reset();
    count_ = 0;
    cursor_ = 0;
}
