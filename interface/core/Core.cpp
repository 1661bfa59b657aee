#include "interface/core/Core.h"

#include <memory>

#include "interface/aircraft/AircraftMgr.h"
#include "interface/core/CoreCycle.h"
#include "interface/core/CrashDump.h"
#include "interface/core/Log.h"
#include "interface/core/PanelMemory.h"
#include "interface/core/Settings.h"
#include "interface/core/SimulatorLink.h"
#include "interface/core/TrayIcon.h"
#include "interface/devices/DeviceMgr.h"
#include "interface/devices/MapBinding.h"
#include "interface/net/SocketMgr.h"
#include "interface/simlink/FSComm.h"
#include "platform/Clock.h"
#include "platform/Process.h"
#include "platform/Window.h"

namespace {
CoreState& g_core = core();
std::unique_ptr<SocketMgr> g_listener;
// Raised while the listener is being stopped, so that a hand-off waiting for the
// main thread gives up.
std::atomic<bool> g_listenerStopping{false};
std::uint16_t g_discoveryPort = BroadcastListener::kDiscoveryPort;
}  // namespace


void startCore() {
    startSimulatorLink();
    writeLog("krinterface_core", "Initializing objects ...");
    // The vocabulary is constant data: nothing to build. The maps log through the
    // program's log from here on.
    writeLog("krinterface_core", "Initializing KRTokens ...");
    setMapBindingLog(writeLog);
    writeLog("krinterface_core", "Loading Aircraft profiles ...");
    LoadProfileList();
    writeLog("krinterface_core", "Updating devices ...");
    krinterface_updatedevices();
    stopDeviceListener();  // a second start replaces the first listener
    g_listener = std::make_unique<SocketMgr>(settings().devicePort);
    g_listener->setDiscoveryPort(g_discoveryPort);
    g_listener->onAccept = handOffSocket;
    g_listener->start();
}

int handOffSocket(platform::SocketHandle socket) {
    while (g_core.handOffSlot.load() != 0) {
        if (g_listenerStopping.load()) {
            platform::closeSocket(socket);
            return 1;
        }
        platform::sleepMs(1);
    }
    // The socket is in the slot before the flag is seen set.
    g_core.handOffSlot.store(socket);
    g_core.devicesChanged.store(1);
    return 1;
}

platform::SocketHandle takeHandedOffSocket() { return g_core.handOffSlot.exchange(0); }

void stopDeviceListener() {
    g_listenerStopping.store(true);
    g_listener.reset();
    g_listenerStopping.store(false);
    if (platform::SocketHandle left = takeHandedOffSocket()) platform::closeSocket(left);
}

std::uint16_t deviceListenerPort() { return g_listener ? g_listener->boundPort() : 0; }

void setDiscoveryPort(std::uint16_t port) { g_discoveryPort = port; }

void krinterface_updatedevices() {
    DeviceMgr& devices = deviceMgr();
    // Gone devices first; the profile's rows must not keep pointing at them.
    while (std::unique_ptr<Device> gone = devices.takeDisconnected()) {
        if (Aircraft* profile = aircraftProfile()) {
            ClearOutputMap(profile->outputTable, profile->outputCount, *gone);
            writeLog("krinterface_core", "krinterface_updatedevices:ClearOutputMap %s", gone->modelName);
        }
    }
    int added = 0;
    while (Device* device = devices.acceptDevice()) {
        device->markConnected();
        device->initialize();
        devices.publishDevices();
        writeLog("krinterface_core", "Device %s sw:%x.%.2x hw:%x.%.2x", device->displayName, device->swVersion >> 8,
                 device->swVersion & 0xFF, device->hwVersion >> 8, device->hwVersion & 0xFF);
        ++added;
        g_core.fullRefresh = 1;
        loadDeviceMaps(*device, "krinterface_updatedevices");
    }
    if (!added) writeLog("krinterface_core", "No Device Found");
}

void applyProfileChoice(int profile) {
    FSComm* link = simulatorLink();
    Aircraft* current = aircraftProfile();
    // Only the control panel's profile ids are requests.
    if (!link || !current || profile < 0 || profile >= kProfileCount || profile == current->profileId) return;
    StoreProfileChoice(link->simIndex == 0 ? 9 : 10, link->GetTitle(), profile);
    LoadProfileList();
    // The next cycles detect the simulator again, and the factory finds the choice.
    destroyProfileAndLink();
}

// An empty or unknown slot changes nothing.
void applySideChoice(int slot, int side) { deviceMgr().setDeviceSide(slot, side); }

void shutdownCore() {
    // Each device turns its panel dark as it goes.
    deviceMgr().destroyAll();
    // The listener ends before the sockets library does, so that no thread is left
    // inside it at exit.
    stopDeviceListener();
    destroyProfileAndLink();
    closePanelMemory();
}

void runMainLoop(std::uintptr_t accelerators) {
    platform::setFineTimerResolution(true);
    while (!g_core.exitFlag) {
        if (platform::stopRequested()) {
            g_core.exitFlag = 1;
            break;
        }
        if (g_core.devicesChanged.exchange(0)) krinterface_updatedevices();
        if (g_core.pendingSideSlot >= 0) {
            applySideChoice(g_core.pendingSideSlot, g_core.pendingSide);
            g_core.pendingSideSlot = -1;
        }
        if (g_core.pendingProfile >= 0) {
            applyProfileChoice(g_core.pendingProfile);
            g_core.pendingProfile = -1;
        }
        std::uint32_t status = g_core.coreStatus;
        // A caught crash in a cycle ends the loop; the shutdown still runs.
        if (!runCoreGuarded([&status] { status = krinterface_process(); })) break;
        g_core.coreStatus = status;
        if (status != g_core.shownStatus) {
            g_core.shownStatus = status;
            setTrayIcon(status);
        }
        if (platform::pumpOneMessage(accelerators) == platform::PumpResult::Quit) g_core.exitFlag = 1;
        platform::sleepMs(1);
    }
    platform::setFineTimerResolution(false);
}
