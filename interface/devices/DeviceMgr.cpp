#include "interface/devices/DeviceMgr.h"

#include "interface/base/Log.h"
#include "interface/base/PollInterval.h"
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

#include <algorithm>
#include <system_error>

namespace {
constexpr const char* kTag = "DeviceMgr";

std::unique_ptr<Device> deviceOfKind(int kindId) {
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

DeviceMgr::DeviceMgr(std::function<void()> devicesChanged, std::function<void()> inputArrived)
    : devicesChanged_(std::move(devicesChanged)), inputArrived_(std::move(inputArrived)) {}

DeviceMgr::~DeviceMgr() {
    destroyAll();
    watch_.stop();
}

void DeviceMgr::setVersionText(const char* text) {
    std::lock_guard<std::mutex> lock(intake_);
    versionText_ = text ? text : "";
}

void DeviceMgr::setSettingsSource(SettingsSource source) {
    std::lock_guard<std::mutex> lock(intake_);
    settingsSource_ = std::move(source);
}

std::unique_ptr<Device> DeviceMgr::makeDevice(int kindId) {
    std::unique_ptr<Device> device = deviceOfKind(kindId);
    if (!device) return nullptr;
    SettingsSource source;
    {
        std::lock_guard<std::mutex> lock(intake_);
        source = settingsSource_;
    }
    // Asked without the lock: the source may read the settings file.
    if (source) device->settings = source(kindId);
    return device;
}

int DeviceMgr::freeSlot() const {
    for (int i = 0; i < kSlots; ++i)
        if (!slots_[static_cast<std::size_t>(i)]) return i;
    return -1;
}

Device* DeviceMgr::at(int slot) const {
    if (slot < 0 || slot >= kSlots) return nullptr;
    return slots_[static_cast<std::size_t>(slot)].get();
}

int DeviceMgr::admitConnection(platform::SocketHandle socket) {
    if (socket == 0) return 0;
    reapArrivals();
    // The panel protocols are short questions and answers: small writes must leave
    // at once rather than wait for the previous one's acknowledgement.
    platform::setSocketOption(socket, platform::SocketOption::NoDelay, 1);
    auto arrival = std::make_unique<Arrival>();
    Arrival* a = arrival.get();
    a->comm = std::make_unique<IPComm>(devicesChanged_, inputArrived_);
    a->comm->setDescriptorWait(descriptorWaitMs_.load());
    a->comm->watchWith(&watch_);
    a->connection = a->comm.get();
    IPComm* comm = a->comm.get();
    {
        // Listed before the watch has it: its call may come at once.
        std::lock_guard<std::mutex> lock(intake_);
        arrivals_.push_back(std::move(arrival));
    }
    const int started = comm->begin(socket, [this, a] { descriptorCame(*a); });  // else it closed the socket
    a->admitted.store(true);  // the last use of it here: from now on it may be reaped (once over)
    return started;
}

void DeviceMgr::refuse(Arrival& arrival) {
    arrival.connection = nullptr;
    arrival.comm->beginClose();
}

bool DeviceMgr::finished(Arrival& arrival) {
    if (!arrival.admitted.load()) return false;
    std::lock_guard<std::mutex> lock(arrival.lock);
    if (arrival.worker.joinable()) return arrival.done.load();
    // A connection still watched for its descriptor, or whose reader runs, is not.
    return !arrival.comm || arrival.comm->over();
}

void DeviceMgr::descriptorCame(Arrival& arrival) {
    // The arrival's lock is never held while the manager's is taken (the reaping
    // takes them the other way round).
    auto refused = [&arrival] {
        std::lock_guard<std::mutex> lock(arrival.lock);
        refuse(arrival);
    };
    {
        std::lock_guard<std::mutex> lock(arrival.lock);
        if (arrival.stopped) return;  // the program stops: the connection is being cut
    }
    // Only this reader (or the watch) uses the connection until a device's start takes it.
    IPComm& comm = *arrival.comm;
    char name[512] = {};
    comm.deviceName(name, sizeof name);
    // An empty descriptor (nothing came within the wait) names no kind.
    const DeviceKind* kind = findDeviceKind(name);
    if (!kind) {
        writeLog(kTag, "Descriptor '%s' not found", name);
        return refused();
    }
    writeLog(kTag, "Device Driver %d, Descriptor : %s ", 0, name);
    if (!reserveSlot()) {
        writeLog(kTag, "No free device slot for %s ", name);
        int sent = 0;
        comm.write(kNoRoom, static_cast<int>(sizeof kNoRoom - 1), sent);
        return refused();
    }
    std::unique_ptr<Device> device = makeDevice(kind->id);
    if (!device) {
        releaseSlot();
        writeLog(kTag, "Device NOT SUPPORTED : %s ", name);
        writeLog(kTag, "Descriptor '%s' not found", name);
        return refused();
    }
    device->kindId = kind->id;
    // Its start asks the device and waits for answers, which this reader receives:
    // a thread of its own.
    bool starting = false;
    {
        std::lock_guard<std::mutex> lock(arrival.lock);
        if (!arrival.stopped) {
            try {
                arrival.worker = std::thread([this, &arrival, d = std::move(device)]() mutable {
                    startDevice(arrival, std::move(d));
                    arrival.done.store(true);
                });
                starting = true;
            } catch (const std::system_error&) {
                refuse(arrival);  // no thread to be had
            }
        }
    }
    if (!starting) releaseSlot();
}

void DeviceMgr::startDevice(Arrival& arrival, std::unique_ptr<Device> device) {
    {
        std::lock_guard<std::mutex> lock(arrival.lock);
        device->connection = std::move(arrival.comm);
    }
    {
        std::lock_guard<std::mutex> lock(intake_);
        device->versionText = versionText_;
    }
    // The device's first exchange: stored data and start messages. A panel that
    // does not answer holds nobody but this thread.
    device->markConnected();
    if (device->initialize() == Device::kNotTheDevice) {
        {
            std::lock_guard<std::mutex> lock(arrival.lock);
            arrival.connection = nullptr;
        }
        // Whoever it is holds no slot: the device goes with its connection.
        writeLog(kTag, "Device %s refused: its stored data did not come", device->modelName);
        device.reset();
        releaseSlot();
        return;
    }
    {
        // The main thread may take the device at once: no abort may reach its
        // connection from here.
        std::lock_guard<std::mutex> lock(arrival.lock);
        arrival.connection = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(intake_);
        ready_.push_back(std::move(device));  // its slot stays kept until it is placed
    }
    if (devicesChanged_) devicesChanged_();
}

bool DeviceMgr::reserveSlot() {
    std::lock_guard<std::mutex> lock(intake_);
    if (count_.load() + reserved_ >= kSlots) return false;
    ++reserved_;
    return true;
}

void DeviceMgr::releaseSlot() {
    std::lock_guard<std::mutex> lock(intake_);
    --reserved_;
}

void DeviceMgr::reapArrivals() {
    std::list<std::unique_ptr<Arrival>> over;
    {
        std::lock_guard<std::mutex> lock(intake_);
        for (auto it = arrivals_.begin(); it != arrivals_.end();) {
            auto here = it++;
            if (finished(**here)) over.splice(over.end(), arrivals_, here);
        }
    }
    for (auto& a : over)
        if (a->worker.joinable()) a->worker.join();
}

int DeviceMgr::identificationsPending() {
    std::lock_guard<std::mutex> lock(intake_);
    int n = 0;
    for (const auto& a : arrivals_)
        if (!finished(*a)) ++n;
    return n;
}

void DeviceMgr::stopIdentifications() {
    std::list<std::unique_ptr<Arrival>> all;
    {
        std::lock_guard<std::mutex> lock(intake_);
        all.swap(arrivals_);
    }
    for (auto& a : all) {
        std::lock_guard<std::mutex> lock(a->lock);
        a->stopped = true;
        if (a->connection) a->connection->abort();
    }
    for (auto& a : all) {
        std::thread worker;
        {
            std::lock_guard<std::mutex> lock(a->lock);
            worker.swap(a->worker);
        }
        if (worker.joinable()) worker.join();
    }
}

Device* DeviceMgr::acceptDevice() {
    reapArrivals();
    std::lock_guard<std::mutex> lock(intake_);
    if (ready_.empty()) return nullptr;
    const int slot = freeSlot();  // one was kept for it
    if (slot < 0) return nullptr;
    slots_[static_cast<std::size_t>(slot)] = std::move(ready_.front());
    ready_.pop_front();
    --reserved_;
    ++count_;
    return slots_[static_cast<std::size_t>(slot)].get();
}

Device* DeviceMgr::createDevice(int kindId) {
    if (freeSlot() < 0) return nullptr;
    return adoptDevice(makeDevice(kindId));
}

Device* DeviceMgr::adoptDevice(std::unique_ptr<Device> device) {
    std::lock_guard<std::mutex> lock(intake_);
    const int slot = freeSlot();
    if (slot < 0 || !device || count_.load() + reserved_ >= kSlots) return nullptr;
    device->versionText = versionText_;
    slots_[static_cast<std::size_t>(slot)] = std::move(device);
    ++count_;
    return slots_[static_cast<std::size_t>(slot)].get();
}

std::unique_ptr<Device> DeviceMgr::takeDisconnected() {
    closesPending_ = false;
    for (auto& slot : slots_) {
        if (!slot) continue;
        if (!slot->connectionAlive()) slot->dropConnection();
        if (slot->refreshConnected()) continue;
        // Its connection is being closed: the device goes once that is done. The
        // connection's end calls for a device update, but it may be told before
        // its reader has finished; the caller looks again.
        if (slot->connection) {
            closesPending_ = true;
            continue;
        }
        writeLog(kTag, "Disconnected %s", slot->displayName);
        {
            std::lock_guard<std::mutex> lock(intake_);
            --count_;
        }
        return std::move(slot);
    }
    return nullptr;
}

std::uint32_t DeviceMgr::msUntilNextDuty(std::uint32_t nowMs) {
    if (closesPending_) return poll_interval::kEveryPass;
    std::uint32_t wait = poll_interval::kNone;
    for (auto& slot : slots_) {
        if (!slot) continue;
        // Left by a device that reads one message per pass, or not read at all
        // while the profile holds inputs back: looked at again next pass.
        if (slot->connection && slot->connection->inputWaiting()) return poll_interval::kEveryPass;
        wait = std::min(wait, slot->msUntilDrop(nowMs));
    }
    return wait;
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
    stopIdentifications();
    std::deque<std::unique_ptr<Device>> waiting;
    {
        std::lock_guard<std::mutex> lock(intake_);
        waiting.swap(ready_);
        reserved_ -= static_cast<int>(waiting.size());
    }
    waiting.clear();
    for (auto& slot : slots_) slot.reset();
    {
        std::lock_guard<std::mutex> lock(intake_);
        count_ = 0;
    }
    cursor_ = 0;
}
