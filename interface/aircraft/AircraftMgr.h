#pragma once
// The profile manager: the user's profile choices stored in the settings file
// (sections "fltsim.N") and the factory that picks and creates the profile for
// the loaded aircraft.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "interface/aircraft/Aircraft.h"
#include "interface/aircraft/DriverSettings.h"
#include "interface/aircraft/ProfileRegistry.h"
#include "interface/aircraft/UserProfiles.h"
#include "interface/base/Simulator.h"
#include "interface/base/SimulatorFolders.h"

struct ProfileEntry {
    char title[128] = {};  // an aircraft title or the beginning of titles
    std::int8_t fsVersion = 0;  // 9 Flight Simulator 2004, 10 FSX and Prepar3D
    std::int8_t profileId = 0;
};

inline constexpr int kProfileListSize = 32;  // the last used entry is an empty terminator

struct ProfileList {
    std::array<ProfileEntry, kProfileListSize> entries{};
    int count = 0;  // including the terminator
};

class AircraftMgr {
public:
    const ProfileList& profileList() const { return list_; }

    // How new profiles look into the simulator's process (tests give their own).
    void setModuleAccess(ModuleAccess access) { moduleAccess_ = std::move(access); }
    // The installation folders found at start-up (the core gives them once it knows them).
    void setSimulatorFolders(const SimulatorFolders& folders) { folders_ = folders; }
    // Where a new profile's driver takes its settings from (the core's reader;
    // without one, the defaults).
    void setDriverSettingsSource(std::function<DriverSettings()> source) { driverSettings_ = std::move(source); }
    // Where new profiles tell the user what needs their hand (the core's tray notice).
    void setNoticeSink(std::function<void(const std::string&)> sink) { noticeSink_ = std::move(sink); }
    // Where new profiles find the detected simulator's files: its installation
    // folder; for Prepar3D the first version's when it is installed, else the
    // second's. "" when the registry named none.
    const char* simulatorFolder(Simulator simulator) const;

    // Reads the profile files of `folder` (UserProfiles) again, logs each file
    // refused and tells the user of it. When the profiles changed, a file's
    // profile may have another id: the caller reads the list again.
    UserProfiles::Outcome loadUserProfiles(const std::string& folder);
    const UserProfiles& userProfiles() const { return users_; }
    // The profile of `id` (a file's before a built-in's); null for none.
    const ProfileKind* findKind(int id) const;
    // The profile whose class name is `name` (a file's before a built-in's); null for none.
    const ProfileKind* findKindByName(const char* name) const;

    // Reads the list from the settings file.
    void LoadProfileList();
    // Writes one choice: narrows the first entry whose title begins the given
    // title, or adds a section after the last.
    void StoreProfileChoice(Simulator simulator, const char* title, int profileId);
    // The factory: the list first, then titles, then the module scan; never returns null. The
    // profile carries the id chosen (-1 none) for the caller to publish;
    // `simulatorData` is the link's data sources and `clientDataLink` its
    // SimConnect client data, for profiles that talk to their add-on themselves.
    std::unique_ptr<Aircraft> CreateProfile(Simulator simulator, std::uintptr_t processHandle, const char* title,
                                            DataSource* simulatorData = nullptr,
                                            ClientDataLink* clientDataLink = nullptr);

    // The id the list, the titles the profiles recognise and the module scan
    // choose, in that order, a file's profile before a built-in one that
    // recognises the same; -1 for none (the factory's first steps).
    int chooseProfileId(Simulator simulator, std::uintptr_t processHandle, const char* title) const;

private:
    const char* className(int id) const;

    ProfileList list_;
    UserProfiles users_;
    ModuleAccess moduleAccess_;
    SimulatorFolders folders_;
    std::function<DriverSettings()> driverSettings_;
    std::function<void(const std::string&)> noticeSink_;
};
