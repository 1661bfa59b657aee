#pragma once
// The device manager: turns each accepted connection into a device object of the
// kind its descriptor names, and keeps the devices in 16 slots, filled lowest
// free first; a device keeps its slot for its life. Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "interface/devices/Device.h"

class DeviceMgr {
public:
    static constexpr int kSlots = 16;
    static constexpr std::uint32_t kDescriptorWaitMs = 10000;
    // Sent, without terminator, to a device that finds every slot taken.
    static constexpr const char kNoRoom[] = "ERROR: MAX CONNECTIONS REACHED\n";

    // `connectionEnded` runs on a connection's reader thread when the device's
    // connection ends (the owner then runs a device update).
    explicit DeviceMgr(std::function<void()> connectionEnded = {});
    // Destroys every device left.
    ~DeviceMgr();
    DeviceMgr(const DeviceMgr&) = delete;
    DeviceMgr& operator=(const DeviceMgr&) = delete;

    // Takes an accepted connection (the caller has emptied its hand-off slot),
    // reads its descriptor and creates the device of its kind in a free slot.
    // Null for socket 0, and when the connection is refused (unknown or unsupported
    // kind, no descriptor within the wait, no free slot): it is then closed.
    Device* acceptDevice(platform::SocketHandle socket);
    // A new device of kind `kindId` in the lowest free slot; null for a kind
    // without a class or when every slot is taken.
    Device* createDevice(int kindId);
    // Places `device` in the lowest free slot; null (and the device destroyed)
    // when every slot is taken.
    Device* adoptDevice(std::unique_ptr<Device> device);
    // The first device whose connection has ended, taken out of its slot (the
    // caller clears its output bindings and lets it go); null when there is none.
    std::unique_ptr<Device> takeDisconnected();

    // The walk over the occupied slots in slot order.
    void rewind() { cursor_ = 0; }
    Device* next();

    // The control panel's side choice for one slot; 0 for an empty or unknown slot.
    int setDeviceSide(int slot, int side);

    int count() const { return count_; }
    Device* at(int slot) const;
    // Destroys every device (each sends its stop messages first).
    void destroyAll();

    // How long acceptDevice waits for a descriptor (tests shorten it).
    void setDescriptorWait(std::uint32_t ms) { descriptorWaitMs_ = ms; }
    // The program's version text (" Version a.b.c.d"), given to every new device.
    void setVersionText(const char* text) { versionText_ = text ? text : ""; }

private:
    int freeSlot() const;

    std::array<std::unique_ptr<Device>, kSlots> slots_;
    int count_ = 0;
    int cursor_ = 0;
    std::uint32_t descriptorWaitMs_ = kDescriptorWaitMs;
    std::function<void()> connectionEnded_;
    std::string versionText_;
};
