#pragma once
// The device manager: turns each accepted connection into a device object of the
// kind its descriptor names, and keeps the devices in 16 slots, filled lowest
// free first; a device keeps its slot for its life. Main thread only.
#include <array>
#include <cstdint>
#include <memory>

#include "interface/devices/Device.h"

class DeviceMgr {
public:
    static constexpr int kSlots = 16;
    static constexpr std::uint32_t kDescriptorWaitMs = 10000;
    // Sent, without terminator, to a device that finds every slot taken.
    static constexpr const char kNoRoom[] = "ERROR: MAX CONNECTIONS REACHED\n";

    DeviceMgr();
    // Destroys every device left.
    ~DeviceMgr();
    DeviceMgr(const DeviceMgr&) = delete;
    DeviceMgr& operator=(const DeviceMgr&) = delete;

    // Takes the connection waiting in the core's hand-off slot, reads its
    // descriptor and creates the device of its kind in a free slot. Null when no
    // connection waits, and when the connection is refused (unknown or unsupported
    // kind, no descriptor within the wait, no free slot): it is then closed.
    Device* acceptDevice();
    // A new device of kind `kindId` in the lowest free slot; null for a kind
    // without a class or when every slot is taken.
    Device* createDevice(int kindId);
    // The first device whose connection has ended, taken out of its slot (the
    // caller clears its output bindings and lets it go); null when there is none.
    std::unique_ptr<Device> takeDisconnected();

    // The walk over the occupied slots in slot order.
    void rewind() { cursor_ = 0; }
    Device* next();

    // Writes the device summary into the control-panel block and publishes it.
    void publishDevices();
    // The control panel's side choice for one slot; 0 for an empty or unknown slot.
    int setDeviceSide(int slot, int side);

    int count() const { return count_; }
    Device* at(int slot) const;
    // Destroys every device (each sends its stop messages first).
    void destroyAll();

    // How long acceptDevice waits for a descriptor (tests shorten it).
    void setDescriptorWait(std::uint32_t ms) { descriptorWaitMs_ = ms; }

private:
    int freeSlot() const;

    std::array<std::unique_ptr<Device>, kSlots> slots_;
    int count_ = 0;
    int cursor_ = 0;
    std::uint32_t descriptorWaitMs_ = kDescriptorWaitMs;
};

// The program's device manager.
DeviceMgr& deviceMgr();
