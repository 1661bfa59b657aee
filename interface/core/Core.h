#pragma once
// The core of KRInterface: the one object that owns what the main loop drives
// (the simulator link, the aircraft profile and its output bindings, the device
// manager, the device listener, the control-panel memory, the tray entry and the
// requests left for the loop) and runs the loop, its core cycle and the device
// updates. The main thread owns it; the listener thread hands connections over
// through handOffSocket, the device manager's identification threads and the
// connections' reader threads raise the devices-changed flag, and the readers
// wake the loop when input came.
//
// The loop sleeps until there is work: between passes it waits for the wake-up
// signal (device input, a connection arriving or ending, the simulator's data
// through SimConnect), a window message, or the nearest periodic duty (the
// link's polled sources and still-there check, the next detection, the
// profile's poll, a scheduled drop), whichever comes first. Every pass runs
// every duty, in order.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "interface/aircraft/AircraftMgr.h"
#include "interface/base/PollInterval.h"
#include "interface/devices/DeviceMgr.h"
#include "interface/devices/MapBinding.h"
#include "interface/panelblock/PanelMemory.h"
#include "interface/core/TrayIcon.h"
#include "interface/simlink/FSComm.h"
#include "interface/simlink/SimulatorDetector.h"
#include "platform/FolderWatch.h"
#include "platform/Sockets.h"
#include "platform/Wake.h"

class Aircraft;
class Device;
class SocketMgr;

class Core {
public:
    // Where links and profiles come from: detection and the profile factory,
    // unless a test gives its own.
    using LinkFinder = std::function<std::unique_ptr<FSComm>()>;
    using ProfileMaker = std::function<std::unique_ptr<Aircraft>(FSComm& link)>;
    // Milliseconds since an arbitrary start, wrapping at 2^32: the time the
    // core's deadlines (detection's next attempt, a refused terminal's drop, the
    // loop's wait for them) are reckoned in.
    using Clock = std::function<std::uint32_t()>;

    Core();
    // Destroys devices, profile and link, and stops the listener.
    ~Core();
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    void setLinkFinder(LinkFinder finder) { findLink_ = std::move(finder); }
    void setProfileMaker(ProfileMaker maker) { makeProfile_ = std::move(maker); }
    // The system's tick count unless a test gives its own.
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // Start-up of the core objects, once the start-up configuration is read: the
    // process-memory reader, the vocabulary, the simulator folders and the
    // profile list, a first device update, and last the device listener on
    // settings().devicePort with its discovery responder.
    void startCore();
    // The longest wait between two passes: a stop request (Ctrl+C on the
    // console) is seen within it.
    static constexpr std::uint32_t kLongestWaitMs = 1000;
    // Waits up to this long run with the system's fine timer resolution (Windows
    // otherwise sleeps whole 15.6 ms ticks); longer ones, and idle, without it.
    static constexpr std::uint32_t kFineWaitLimitMs = 15;
    // A refused CDU terminal keeps its connection this long after the refusal text.
    static constexpr std::uint32_t kRefusalDropMs = 1000;
    // The profile files are read this long after the folder last changed: an
    // editor's save may take several steps.
    static constexpr std::uint32_t kProfileSettleMs = 200;

    // Runs the loop until the exit flag is set.
    void runMainLoop(std::uintptr_t accelerators);
    // Destroys devices, profile and link, stops the listener and closes the
    // control-panel memory.
    void shutdownCore();

    // One pass of the loop without its message and its sleep: the device update,
    // the control panel's requests, the core cycle and the tray status. False
    // when a crash was caught in the cycle (the loop then ends).
    bool runLoopPass();
    // How long the loop may wait after this pass: 0 when work is left (a request,
    // an input just delivered, devices changed), else the time to the nearest
    // periodic duty, at most kLongestWaitMs.
    std::uint32_t nextPassWaitMs();
    // One core cycle; returns the core status.
    std::uint32_t krinterface_process();
    // Removes disconnected devices and adds newly connected ones.
    void krinterface_updatedevices();
    // Applies a profile chosen in the control panel.
    void applyProfileChoice(int profile);
    // Applies a side chosen in the control panel for one device slot: the device
    // and its row in the control-panel block. 0 for an empty or unknown slot.
    int applySideChoice(int slot, int side);

    // Steps of the cycle.
    // Tears down the link and the profile after the simulator went away: the panels
    // go dark and lose their output bindings. Returns `status` without bit 0.
    std::uint32_t dropSimulator(std::uint32_t status);
    // Replaces the aircraft profile after the simulator reported a new title.
    void changeAircraft();
    // Makes the aircraft's profile anew on the same link and binds the devices
    // to it (a new title, profile files changed).
    void remakeProfile();
    // Reads the profile files again; when the profiles changed, the control
    // panel lists them anew and the aircraft's profile is made again, the
    // devices staying connected. A refused file changes nothing.
    void reloadUserProfiles();
    // Lists the profiles read from files in the control panel, with the notice
    // of the last file refused (cleared once the files load without one).
    void publishUserProfiles(const UserProfiles::Outcome& outcome);
    // The value pass from simulator to device outputs: after the profile's poll,
    // the terminals whose outputs are held are checked against the profile, then
    // every changed value goes to every bound device. With `full` (or when a
    // terminal was just found to fit), the devices whose refresh is pending also
    // get every value unchanged, and their refresh is done. False when the link
    // had nothing to read (the pass did not run).
    bool pushValues(FSComm& link, Aircraft& profile, int full);
    // The value-change callback of every profile: rows the profile computes itself
    // reach the devices at once.
    void publishValue(int index, double value);
    // Flushes and polls every connected device that fits the profile; the count served.
    int serviceDevices();
    // The input handler given to every device's pollInputs.
    void ProcessInput(Device& device, int type, int index, int value);
    // True when `device` may be served with `profile`; otherwise sends the
    // reason's text once and drops the device's connection kRefusalDropMs later,
    // without waiting for it: every pass until then finds the device unfit, and
    // the pass that finds the time come drops it (the next device update removes
    // it).
    bool checkDeviceFits(Aircraft& profile, Device& device);
    // Loads both maps of the current profile for `device` (no profile: nothing);
    // a device that may be refused has its outputs held until it is found to fit.
    void loadDeviceMaps(Device& device, const char* context);
    // A device whose identification finished joins: the control panel shows it,
    // and it gets the maps and, in the next value pass, every output.
    void addDevice(Device& device);
    // Destroys the profile and the link (shutdown, profile choice).
    void destroyProfileAndLink();
    // Writes the device summary into the control-panel block and publishes it.
    void publishDevices();
    // Takes the devices whose connection has ended out of their slots and clears
    // the profile's bindings to them.
    void removeGoneDevices();
    // Writes the installation folders found at start-up (those with a place in
    // the control-panel block) into the block and publishes it.
    void publishInstalledSimulators();

    // The device listener's onAccept, on the listener's thread: hands the socket to
    // the device manager, which identifies the device on a thread of its own and
    // raises devicesChanged once it is ready; returns 1 (it never refuses).
    int handOffSocket(platform::SocketHandle socket);
    // Stops the device listener and its discovery responder and waits for both
    // threads.
    void stopDeviceListener();
    // The TCP port the listener bound; 0 before it listens and when it failed.
    std::uint16_t deviceListenerPort() const;
    // The UDP port of the discovery responder that the next startCore starts:
    // 12080 unless a test chooses another (0: the system's choice).
    void setDiscoveryPort(std::uint16_t port) { discoveryPort_ = port; }

    // Requests that the window procedure leaves for the loop (main thread).
    void requestProfile(int profile) { pendingProfile_ = profile; }
    void requestSide(int slot, int side) {
        pendingSideSlot_ = slot;
        pendingSide_ = side;
    }
    void requestExit() { exitFlag_ = 1; }
    // Any thread: devices may have come or gone.
    void devicesMayHaveChanged() {
        devicesChanged_.store(1);
        wake_.raise();
    }
    // Any thread: the loop has work; its wait ends.
    void wakeUp() { wake_.raise(); }
    // The loop's wake-up signal (the simulator link hands it to SimConnect).
    platform::WakeSignal& wakeSignal() { return wake_; }

    // Builds the version text " Version a.b.c.d" and gives it to the devices.
    void setVersion(int major, int minor, int build, int revision);
    const char* versionText() const { return versionText_.c_str(); }

    FSComm* simulatorLink() const { return link_.get(); }
    Aircraft* aircraftProfile() const { return profile_.get(); }
    const OutputBindings& outputBindings() const { return outputBindings_; }
    DeviceMgr& devices() { return devices_; }
    AircraftMgr& profiles() { return profiles_; }
    SimulatorDetector& detector() { return detector_; }
    PanelMemory& panel() { return panel_; }
    TrayIcon& tray() { return tray_; }

    std::uint32_t coreStatus() const { return coreStatus_; }
    std::uint32_t shownStatus() const { return shownStatus_; }
    bool exitRequested() const { return exitFlag_ != 0; }
    int pendingProfile() const { return pendingProfile_; }
    int pendingSideSlot() const { return pendingSideSlot_; }
    int pendingSide() const { return pendingSide_; }
    bool devicesChanged() const { return devicesChanged_.load() != 0; }
    // The devices-changed flag, cleared.
    bool takeDevicesChanged() { return devicesChanged_.exchange(0) != 0; }
    int fullRefresh() const { return fullRefresh_; }
    // Whether the last device pass delivered an input (the loop then looks again at once).
    bool inputSeen() const { return inputSeen_; }

private:
    // Before everything that raises it from other threads.
    platform::WakeSignal wake_;
    PanelMemory panel_;
    TrayIcon tray_;
    SimulatorDetector detector_;
    AircraftMgr profiles_;
    DeviceMgr devices_;
    std::unique_ptr<FSComm> link_;
    std::unique_ptr<Aircraft> profile_;
    // The devices bound to the profile's output rows; reset with the profile.
    OutputBindings outputBindings_;
    std::unique_ptr<SocketMgr> listener_;
    LinkFinder findLink_;
    ProfileMaker makeProfile_;
    Clock clock_;

    std::uint32_t coreStatus_ = 0;   // bit 0 simulator linked, bit 1 devices served
    std::uint32_t shownStatus_ = 0;  // last status shown in the tray
    std::atomic<int> devicesChanged_{0};  // set from any thread
    bool inputSeen_ = false;              // an input came in the last device pass
    std::uint16_t discoveryPort_;
    int exitFlag_ = 0;
    int pendingProfile_ = -1;                     // profile id from the control panel
    int pendingSideSlot_ = -1, pendingSide_ = 0;  // side request from the control panel
    int fullRefresh_ = 0;  // the next value pass sends every output to the devices whose refresh is pending
    std::string versionText_;                     // " Version a.b.c.d"
    bool fineTimer_ = false;                      // the fine timer resolution is asked for
    std::atomic<bool> profileFilesChanged_{false};  // set by the folder watch's thread
    bool profileReloadDue_ = false;
    std::uint32_t profileReloadAt_ = 0;  // on clock_
    // Last: its thread, which raises the flag above and the wake-up signal, ends first.
    platform::FolderWatch profileWatch_;
};

// The integer part of a simulator value as sent to a device: toward zero, NaN 0,
// saturated at the 32-bit limits.
std::int32_t deviceValue(double value);
