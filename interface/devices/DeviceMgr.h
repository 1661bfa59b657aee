#pragma once
// The device manager: turns each accepted connection into a device object of the
// kind its descriptor names, and keeps the devices in 16 slots, filled lowest
// free first; a device keeps its slot for its life.
//
// Identification never runs on the main thread, so that no peer can hold it: one
// watch thread waits for the descriptors of all accepted connections at once (up
// to 10 s each; interface/net/DescriptorWatch.h), so that connections that say
// nothing cost no thread each; the connection's reader, started when its
// descriptor came, finds the kind (the watch itself does, for a connection whose
// wait ended without one); a connection that is refused is told so and closed
// from there (it ends when the device has closed its side, at the latest a
// second later). For a known kind a thread of its own creates the device and starts it
// (markConnected and initialize: stored data, start messages). Only then does the
// main thread see the device, through acceptDevice. The slots and the devices in
// them are the main thread's.
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "interface/devices/Device.h"
#include "interface/net/DescriptorWatch.h"

class IPComm;

class DeviceMgr {
public:
    static constexpr int kSlots = 16;
    static constexpr std::uint32_t kDescriptorWaitMs = 10000;
    // Sent, without terminator, to a device that finds every slot taken.
    static constexpr const char kNoRoom[] = "ERROR: MAX CONNECTIONS REACHED\n";

    // `devicesChanged` runs on other threads when a connection ended or a device is
    // ready to be added (the owner then runs a device update); `inputArrived` when a
    // connection received something for its device.
    explicit DeviceMgr(std::function<void()> devicesChanged = {}, std::function<void()> inputArrived = {});
    // Ends the identifications under way, destroys every device left and stops
    // the descriptor watch.
    ~DeviceMgr();
    DeviceMgr(const DeviceMgr&) = delete;
    DeviceMgr& operator=(const DeviceMgr&) = delete;

    // Any thread (the listener's): takes an accepted connection and identifies its
    // device on a thread of its own. 0 for socket 0; also when no thread could be
    // had, after closing the socket.
    int admitConnection(platform::SocketHandle socket);
    // Main thread: the next device whose identification has finished, in the lowest
    // free slot, connected and initialised; null when none is ready. Refused
    // connections (unknown or unsupported kind, no descriptor within the wait, no
    // free slot) never come here.
    Device* acceptDevice();
    // Connections whose identification has not finished.
    int identificationsPending();
    // Ends the identifications under way at once (their connections are cut, their
    // devices not added) and waits for their threads.
    void stopIdentifications();

    // A new device of kind `kindId` in the lowest free slot; null for a kind
    // without a class or when every slot is taken.
    Device* createDevice(int kindId);
    // Places `device` in the lowest free slot; null (and the device destroyed)
    // when every slot is taken.
    Device* adoptDevice(std::unique_ptr<Device> device);
    // The first device whose connection has ended, taken out of its slot (the
    // caller clears its output bindings and lets it go); null when there is none.
    // A device whose connection is still being closed stays until that is done.
    std::unique_ptr<Device> takeDisconnected();
    // Whether the last takeDisconnected walk left a device whose connection was
    // still being closed: its end may come before the walk saw it, so the caller
    // walks again on its next pass.
    bool closesPending() const { return closesPending_; }
    // Main thread, after a device pass: how soon after `nowMs` (the caller's
    // clock) the devices have work that no signal announces (see
    // interface/base/PollInterval.h): a close still under way or input left in a
    // connection, every pass; else the nearest scheduled drop; else none.
    std::uint32_t msUntilNextDuty(std::uint32_t nowMs);

    // The walk over the occupied slots in slot order.
    void rewind() { cursor_ = 0; }
    Device* next();

    // The control panel's side choice for one slot; 0 for an empty or unknown slot.
    int setDeviceSide(int slot, int side);

    int count() const { return count_.load(); }
    Device* at(int slot) const;
    // Destroys every device (each sends its stop messages first), also those
    // identified and not yet taken, after ending the identifications under way.
    void destroyAll();

    // How long a connection may take to send its descriptor (tests shorten it).
    void setDescriptorWait(std::uint32_t ms) { descriptorWaitMs_.store(ms); }
    // The program's version text (" Version a.b.c.d"), given to every new device.
    void setVersionText(const char* text);
    // What a device of kind `kindId` takes from the settings, asked (on the
    // creating thread) for each device the manager creates; without a source,
    // the defaults.
    using SettingsSource = std::function<DeviceSettings(int kindId)>;
    void setSettingsSource(SettingsSource source);

private:
    // One accepted connection until its device is ready or it is refused and over.
    struct Arrival {
        std::mutex lock;
        bool stopped = false;          // the program stops: nothing more is started
        std::atomic<bool> done{false};  // the device's start has finished
        // The accepting thread is done with it (its reader started or not). Until
        // then it is never reaped: the connection's start uses it.
        std::atomic<bool> admitted{false};
        IPComm* connection = nullptr;  // while identification may use it; abort reaches it
        std::thread worker;            // the device's start, for a known kind
        std::unique_ptr<IPComm> comm;  // until the device takes it; goes first (its reader uses the rest)
    };

    // On the connection's reader once the descriptor came, or on the watch when
    // its wait ended without one.
    void descriptorCame(Arrival& arrival);
    // On the arrival's own thread: the device takes the connection and starts.
    void startDevice(Arrival& arrival, std::unique_ptr<Device> device);
    // Under the arrival's lock: the connection is told nothing more and closed.
    static void refuse(Arrival& arrival);
    // Nothing left but to be destroyed (which then waits for nobody).
    static bool finished(Arrival& arrival);
    // Keeps one slot for a device being identified; false when every slot is
    // taken or kept.
    bool reserveSlot();
    void releaseSlot();
    // Joins the threads of identifications that have finished.
    void reapArrivals();
    // A new device of kind `kindId` with its settings; null for a kind without a class.
    std::unique_ptr<Device> makeDevice(int kindId);
    int freeSlot() const;

    // Waits for the descriptors; goes last, when no connection is watched any more.
    DescriptorWatch watch_;
    std::array<std::unique_ptr<Device>, kSlots> slots_;
    std::atomic<int> count_{0};
    int cursor_ = 0;
    bool closesPending_ = false;
    std::atomic<std::uint32_t> descriptorWaitMs_{kDescriptorWaitMs};
    std::function<void()> devicesChanged_;
    std::function<void()> inputArrived_;

    // Shared with the identification threads.
    std::mutex intake_;
    std::list<std::unique_ptr<Arrival>> arrivals_;
    std::deque<std::unique_ptr<Device>> ready_;
    int reserved_ = 0;  // slots kept for devices being identified or ready
    std::string versionText_;
    SettingsSource settingsSource_;
};
