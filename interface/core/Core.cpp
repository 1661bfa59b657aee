#include "interface/core/Core.h"

#include <algorithm>
#include <cstdio>

#include "interface/aircraft/Aircraft.h"
#include "interface/base/CrashDump.h"
#include "interface/base/Log.h"
#include "interface/base/Settings.h"
#include "interface/core/Configuration.h"
#include "interface/net/BroadcastListener.h"
#include "interface/net/SocketMgr.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/ProcessAccess.h"
#include "platform/Window.h"

namespace {
constexpr const char* kTag = "krinterface_core";
}  // namespace

Core::Core()
    : devices_([this] { devicesMayHaveChanged(); }, [this] { wakeUp(); }),
      clock_(platform::tickCount),
      discoveryPort_(BroadcastListener::kDiscoveryPort) {
    // Detection's wait between attempts runs on the core's clock.
    detector_.setClock([this] { return clock_(); });
    devices_.setSettingsSource(deviceSettings);
    findLink_ = [this] { return detector_.DetectSimulator(); };
    makeProfile_ = [this](FSComm& link) {
        return profiles_.CreateProfile(link.simulator, link.processHandle.get(), link.GetTitle(), &link,
                                       link.clientDataLink());
    };
    // SimConnect signals the loop when the simulator has sent something.
    detector_.setDataSignal(wake_.nativeHandle());
    detector_.setNoticeSink([this](const std::string& notice) { tray_.setNotice(notice); });
    profiles_.setNoticeSink([this](const std::string& notice) { tray_.setNotice(notice); });
    detector_.setSimulatorSink([this](std::optional<Simulator> simulator, bool publish) {
        panel_.block().setActiveSimulator(simulator);
        if (publish) panel_.publishPanel();
    });
}

Core::~Core() {
    outputBindings_.reset(0);
    devices_.destroyAll();
    stopDeviceListener();
    destroyProfileAndLink();
}

void Core::setVersion(int major, int minor, int build, int revision) {
    char text[40];
    std::snprintf(text, sizeof text, " Version %d.%d.%d.%d", major, minor, build, revision);
    versionText_ = text;
    devices_.setVersionText(text);
}

void Core::startCore() {
    detector_.setMemoryReader(platform::resolveMemoryReader());
    detector_.searchNetwork(settings().xplaneAddress);
    writeLog(kTag, "Initializing objects ...");
    // The vocabulary is constant data: nothing to build.
    writeLog(kTag, "Initializing KRTokens ...");
    writeLog(kTag, "Loading Aircraft profiles ...");
    profiles_.setSimulatorFolders(settings().simulatorFolders);
    profiles_.setDriverSettingsSource(driverSettings);
    // The users' profile files: read now, and again whenever the folder changes.
    platform::createFolder(UserProfiles::kFolder);
    publishUserProfiles(profiles_.loadUserProfiles(UserProfiles::kFolder));
    if (!profileWatch_.start(UserProfiles::kFolder, [this] {
            profileFilesChanged_ = true;
            wakeUp();
        }))
        writeLog(kTag, "The folder %s cannot be watched: profile files are read at start only", UserProfiles::kFolder);
    profiles_.LoadProfileList();
    writeLog(kTag, "Updating devices ...");
    krinterface_updatedevices();
    stopDeviceListener();  // a second start replaces the first listener
    listener_ = std::make_unique<SocketMgr>(settings().devicePort);
    listener_->setDiscoveryPort(discoveryPort_);
    listener_->onAccept = [this](platform::SocketHandle socket) { return handOffSocket(socket); };
    listener_->start();
}

int Core::handOffSocket(platform::SocketHandle socket) {
    devices_.admitConnection(socket);  // a socket it cannot take, it has closed
    return 1;
}

void Core::stopDeviceListener() { listener_.reset(); }

std::uint16_t Core::deviceListenerPort() const { return listener_ ? listener_->boundPort() : 0; }

void Core::removeGoneDevices() {
    while (std::unique_ptr<Device> gone = devices_.takeDisconnected()) {
        if (profile_) {
            ClearOutputMap(outputBindings_, *gone);
            writeLog(kTag, "krinterface_updatedevices:ClearOutputMap %s", gone->modelName);
        }
    }
}

void Core::krinterface_updatedevices() {
    // Gone devices first; the profile's bindings must not keep pointing at them.
    removeGoneDevices();
    int added = 0;
    // Devices whose identification has finished: connected and initialised on
    // their own thread (markConnected, initialize), so that none of them held this one.
    while (Device* device = devices_.acceptDevice()) {
        addDevice(*device);
        ++added;
    }
    if (!added) writeLog(kTag, "No Device Found");
}

void Core::addDevice(Device& device) {
    publishDevices();
    writeLog(kTag, "Device %s sw:%x.%.2x hw:%x.%.2x", device.displayName, device.swVersion >> 8,
             device.swVersion & 0xFF, device.hwVersion >> 8, device.hwVersion & 0xFF);
    device.refreshPending = true;
    fullRefresh_ = 1;
    loadDeviceMaps(device, "krinterface_updatedevices");
}

void Core::publishDevices() {
    PanelBlock& block = panel_.block();
    block.setDeviceCount(static_cast<std::uint8_t>(devices_.count()));
    for (int row = 0; row < static_cast<int>(PanelBlock::kRowCount); ++row) block.clearDeviceRow(row);
    for (int slot = 0; slot < DeviceMgr::kSlots; ++slot) {
        const Device* device = devices_.at(slot);
        if (!device) continue;
        block.setDeviceRow(slot, device->displayName, device->hwVersion, device->swVersion, device->side);
    }
    panel_.publishPanel();
}

void Core::publishInstalledSimulators() {
    for (Simulator sim : {Simulator::FS2004, Simulator::FSX})
        panel_.block().setSimulatorPath(sim, settings().simulatorPath(sim));
    panel_.publishPanel();
}

void Core::applyProfileChoice(int profile) {
    // Only the control panel's profile ids are requests.
    if (!link_ || !profile_ || !profiles_.findKind(profile) || profile == profile_->profileId) return;
    profiles_.StoreProfileChoice(link_->simulator, link_->GetTitle(), profile);
    profiles_.LoadProfileList();
    // The next cycles detect the simulator again, and the factory finds the choice.
    destroyProfileAndLink();
}

void Core::publishUserProfiles(const UserProfiles::Outcome& outcome) {
    ProfileListBlock& list = panel_.profileList();
    if (!outcome.refusals.empty()) list.setNotice("Profile file refused: " + outcome.refusals.back());
    else if (outcome.changed) list.setNotice({});
    std::vector<std::string> names;
    for (const ProfileKind& kind : profiles_.userProfiles().kinds())
        if (kind.id >= kProfileCount) names.push_back(kind.name());
    list.setNames(names);
    if (outcome.changed || !outcome.refusals.empty()) panel_.publishPanel();
}

void Core::reloadUserProfiles() {
    const UserProfiles::Outcome outcome = profiles_.loadUserProfiles(UserProfiles::kFolder);
    publishUserProfiles(outcome);
    if (!outcome.changed) return;
    profiles_.LoadProfileList();
    if (!link_ || !profile_) return;
    writeLog(kTag, "Profile files have changed ...");
    remakeProfile();
}

int Core::applySideChoice(int slot, int side) {
    // An empty or unknown slot changes nothing.
    if (!devices_.setDeviceSide(slot, side)) return 0;
    panel_.block().setDeviceSide(slot, static_cast<std::uint32_t>(side));
    panel_.publishPanel();
    return 1;
}

void Core::shutdownCore() {
    // The listener ends first: a connection it is handing over meanwhile would
    // arrive after the identifications were ended. It also ends before the
    // sockets library does, so that no thread is left inside it at exit.
    stopDeviceListener();
    profileWatch_.stop();
    // Each device turns its panel dark as it goes; the bindings go first.
    outputBindings_.reset(0);
    devices_.destroyAll();
    destroyProfileAndLink();
    panel_.closePanelMemory();
}

bool Core::runLoopPass() {
    if (takeDevicesChanged()) krinterface_updatedevices();
    // A connection still closing at the last update goes as soon as it has closed.
    else if (devices_.closesPending()) removeGoneDevices();
    if (pendingSideSlot_ >= 0) {
        applySideChoice(pendingSideSlot_, pendingSide_);
        pendingSideSlot_ = -1;
    }
    if (pendingProfile_ >= 0) {
        applyProfileChoice(pendingProfile_);
        pendingProfile_ = -1;
    }
    if (profileFilesChanged_.exchange(false)) {
        profileReloadDue_ = true;
        profileReloadAt_ = clock_() + kProfileSettleMs;
    }
    if (profileReloadDue_ && static_cast<std::int32_t>(clock_() - profileReloadAt_) >= 0) {
        profileReloadDue_ = false;
        reloadUserProfiles();
    }
    std::uint32_t status = coreStatus_;
    // A caught crash in a cycle ends the loop; the shutdown still runs.
    if (!runCoreGuarded([this, &status] { status = krinterface_process(); })) return false;
    coreStatus_ = status;
    if (status != shownStatus_) {
        shownStatus_ = status;
        tray_.setTrayIcon(status);
    }
    return true;
}

std::uint32_t Core::nextPassWaitMs() {
    // A device that just gave an input may hold more; a request from the window
    // procedure or a device update is work for the next pass.
    if (exitFlag_ || inputSeen_ || pendingProfile_ >= 0 || pendingSideSlot_ >= 0 || devicesChanged() ||
        profileFilesChanged_)
        return 0;
    std::uint32_t wait = std::min(kLongestWaitMs, devices_.msUntilNextDuty(clock_()));
    if (profileReloadDue_) {
        const auto left = static_cast<std::int32_t>(profileReloadAt_ - clock_());
        wait = std::min(wait, static_cast<std::uint32_t>(std::max(left, 0)));
    }
    if (!link_) {
        wait = std::min(wait, detector_.msUntilNextAttempt());
    } else {
        wait = std::min(wait, link_->pollIntervalMs());
        if (profile_) wait = std::min(wait, profile_->pollIntervalMs());
        // A terminal found to fit after the value pass gets its screen in the next one.
        if (profile_ && fullRefresh_) wait = std::min(wait, poll_interval::kEveryPass);
    }
    return wait;
}

void Core::runMainLoop(std::uintptr_t accelerators) {
    while (!exitFlag_) {
        if (platform::stopRequested()) {
            exitFlag_ = 1;
            break;
        }
        if (!runLoopPass()) break;
        const platform::PumpResult pumped = platform::pumpOneMessage(accelerators);
        if (pumped == platform::PumpResult::Quit) exitFlag_ = 1;
        // A dispatched message may have left a request: only a look then.
        const std::uint32_t wait = pumped == platform::PumpResult::Dispatched ? 0 : nextPassWaitMs();
        // Short waits need the fine timer resolution on Windows; while the loop
        // sleeps long it is given back, so that the system's tick stays coarse.
        const bool fine = wait > 0 && wait <= kFineWaitLimitMs;
        if (fine != fineTimer_) {
            platform::setFineTimerResolution(fine);
            fineTimer_ = fine;
        }
        platform::waitForMessageOrSignal(wake_, wait);
    }
    if (fineTimer_) platform::setFineTimerResolution(false);
    fineTimer_ = false;
}
