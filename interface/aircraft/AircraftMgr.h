#pragma once
// The profile manager: the user's profile choices stored in the settings file
// (sections "fltsim.N") and the factory that picks and creates the profile for
// the loaded aircraft.
#include <array>
#include <cstdint>
#include <memory>

#include "interface/aircraft/Aircraft.h"

inline constexpr int kProfileCount = 12;
// Class names by profile id, as the list stores them and the panel shows them.
extern const char kProfileClassNames[kProfileCount][12];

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
const ProfileList& profileList();

// Reads the list from the settings file.
void LoadProfileList();
// Writes one choice: narrows the first entry whose title begins the given
// title, or adds a section after the last.
void StoreProfileChoice(int fsVersion, const char* title, int profileId);
// The factory: the list first, then the module scan; never returns null.
std::unique_ptr<Aircraft> CreateProfile(int simIndex, std::uintptr_t processHandle, const char* title);

// The id the list and the module scan choose, -1 for none (the factory's first steps).
int chooseProfileId(int simIndex, std::uintptr_t processHandle, const char* title);
