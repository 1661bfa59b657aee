/*
 * Picks the profile that fits the loaded aircraft, builds it, and keeps the user's own choices in
 * numbered settings sections. LoadProfileList fills list_ from those sections, chooseProfileId
 * tries that list before title recognition and the simulator's loaded modules, and CreateProfile
 * turns the answer into a ready Aircraft. Lookups by id or name and title recognition ask the
 * profiles read from files before the built-in ones. Since list_ holds numeric ids, profile files
 * must be loaded before the list is read. StoreProfileChoice writes settings only, so its choice
 * counts after the next LoadProfileList.
 */
#include "interface/aircraft/AircraftMgr.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "interface/base/Log.h"
#include "interface/base/Settings.h"

namespace {

// Case counts, and an empty entry begins every title, because comparing zero characters gives
// equality. "ABC" matches the title "ABC 800", but the entry "ABC 800" does not match the title
// "ABC". Neither pointer may be null.
bool isPrefixOf(const char* entry, const char* title) {
    return std::strncmp(entry, title, std::strlen(entry)) == 0;
}

}  // namespace

// An id that neither registry knows, such as the -1 of chooseProfileId, becomes "Default", the
// same name LoadProfileList falls back on when a section has no class.
const char* AircraftMgr::className(int id) const {
    const ProfileKind* kind = findKind(id);
    return kind ? kind->name() : "Default";
}

const ProfileKind* AircraftMgr::findKind(int id) const {
    const ProfileKind* kind = users_.find(id);
    return kind ? kind : findProfileKind(id);
}

// A file's profile that carries a built-in's class name takes over the stored choices naming that
// class, because LoadProfileList resolves them here.
const ProfileKind* AircraftMgr::findKindByName(const char* name) const {
    const ProfileKind* kind = users_.findByName(name);
    return kind ? kind : findProfileKindByName(name);
}

UserProfiles::Outcome AircraftMgr::loadUserProfiles(const std::string& folder) {
    UserProfiles::Outcome outcome = users_.load(folder);
    for (const std::string& refusal : outcome.refusals) {
        writeLog("AircraftMgr", "Profile file refused: %s", refusal.c_str());
        // The sink is optional; without one a refusal is only logged.
        if (noticeSink_) noticeSink_("Profile file refused: " + refusal);
    }
    if (outcome.changed)
        for (const ProfileKind& kind : users_.kinds())
            writeLog("AircraftMgr", "Profile %s (id %d) from %s", kind.name(), kind.id,
                     users_.fileOf(kind.id)->fileName().c_str());
    return outcome;
}

const char* AircraftMgr::simulatorFolder(Simulator simulator) const {
    // When neither Prepar3D slot is installed, the answer is still whatever path the second one
    // holds.
    if (simulator == Simulator::Prepar3D && !folders_.installed(Simulator::Prepar3D))
        return folders_.path(Simulator::Prepar3DV2);
    return folders_.path(simulator);
}

// Sections are read from fltsim.0 up to the first without a title, so a gap in the numbering hides
// the sections after it. At most 31 choices are kept, n = 0 to 30, which leaves the last of the 32
// slots for the terminator.
void AircraftMgr::LoadProfileList() {
    int n = 0;
    for (; n < kProfileListSize - 1; ++n) {
        char section[32];
        std::snprintf(section, sizeof section, "fltsim.%d", n);
        ProfileEntry& entry = list_.entries[static_cast<std::size_t>(n)];
        char title[128];
        readSetting(section, "title", "", title, sizeof title);
        if (title[0] == '\0') break;
        std::memcpy(entry.title, title, sizeof title);
        char cls[64];
        readSetting(section, "class", "Default", cls, sizeof cls);
        if (const ProfileKind* kind = findKindByName(cls)) entry.profileId = static_cast<std::int8_t>(kind->id);
        char version[32];
        readSetting(section, "fsversion", "", version, sizeof version);
        entry.fsVersion = static_cast<std::int8_t>(decimalValue(version));
    }
    // n is now the number of choices read: three give count 4 with the terminator in slot 3, none
    // gives count 1. The slot must be cleared because an earlier, longer list may have left an
    // entry there.
    list_.count = n + 1;
    list_.entries[static_cast<std::size_t>(n)] = ProfileEntry{};
}

void AircraftMgr::StoreProfileChoice(Simulator simulator, const char* title, int profileId) {
    if (!title) return;
    const int fsVersion = simulatorGeneration(simulator);
    // Starts at the terminator's slot, which is the first free section: with count 3, entries 0
    // and 1 are in use and a new choice goes to fltsim.2. Before any load count is 0, and section
    // 0 is taken.
    int position = list_.count > 0 ? list_.count - 1 : 0;
    // The bound i + 1 leaves out the terminator, whose empty title would begin any title. The
    // first match is overwritten with the full title, so an entry "ABC" reused for "ABC 800" no
    // longer covers "ABC 900" after the next load.
    for (int i = 0; i + 1 < list_.count; ++i) {
        const ProfileEntry& e = list_.entries[static_cast<std::size_t>(i)];
        if (e.fsVersion == fsVersion && isPrefixOf(e.title, title)) {
            position = i;
            break;
        }
    }
    char section[32], version[16];
    std::snprintf(section, sizeof section, "fltsim.%d", position);
    std::snprintf(version, sizeof version, "%d", fsVersion);
    writeSetting(section, "title", title);
    // Stored by name and not by number, since a file's profile may get another id at a later load.
    writeSetting(section, "class", className(profileId));
    writeSetting(section, "fsversion", version);
}

// The title must not be null here; CreateProfile replaces a null one by "" before it calls.
int AircraftMgr::chooseProfileId(Simulator simulator, std::uintptr_t processHandle, const char* title) const {
    const int fsver = simulatorGeneration(simulator);
    // This bound takes in the terminator, unlike the one in StoreProfileChoice. With its empty
    // title and fsVersion 0 it answers id 0 for a simulator whose generation is 0.
    for (int i = 0; i < list_.count; ++i) {
        const ProfileEntry& e = list_.entries[static_cast<std::size_t>(i)];
        if (e.fsVersion == fsver && isPrefixOf(e.title, title)) return e.profileId;
    }
    for (const ProfileKind& kind : users_.kinds())
        if (recognisesTitle(*kind.data, simulator, title)) return kind.id;
    if (const ProfileKind* kind = findProfileKindByTitle(simulator, title)) return kind->id;
    // The add-ons found by their modules are 32-bit DLLs, which no 64-bit
    // simulator loads; X-Plane has no process here to look into.
    if (is64BitSimulator(simulator) || isNetworkSimulator(simulator)) {
        writeLog("AircraftMgr", "%s: no add-on modules to look for", simulatorShortName(simulator));
        return -1;
    }
    std::vector<SimModule> modules;
    // A failed listing is treated like a process without known modules: no profile is chosen.
    if (moduleAccess_.listSimModules(processHandle, modules) != 0) return -1;
    for (const SimModule& m : modules) {
        std::string name = m.baseName.substr(0, 260);
        // Only the module's name is lowered, so ProfileData::module must be written in lower case
        // to match. The cast to unsigned char is needed because std::tolower is undefined for
        // negative values other than EOF.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Modules form the outer loop, so the first listed module that any profile names decides.
        // A file's profile goes before a built-in one only within the same module.
        for (std::span<const ProfileKind> kinds : {users_.kinds(), profileKinds()})
            for (const ProfileKind& kind : kinds) {
                const ProfileData& data = *kind.data;
                if (!data.module || name != data.module) continue;
                // Generation 0 accepts any simulator; otherwise it must be equal, so a profile
                // made for 9 is passed over when fsver is 10. Two profiles can thus share one
                // module name.
                if (data.moduleGeneration != 0 && data.moduleGeneration != fsver) continue;
                return kind.id;
            }
    }
    return -1;
}

std::unique_ptr<Aircraft> AircraftMgr::CreateProfile(Simulator simulator, std::uintptr_t processHandle,
                                                     const char* title, DataSource* simulatorData,
                                                     ClientDataLink* clientDataLink) {
    if (!title) title = "";
    const int fsver = simulatorGeneration(simulator);
    const int id = chooseProfileId(simulator, processHandle, title);
    // Only the low 16 bits of the handle are logged: 0x12345 appears as 2345.
    writeLog("AircraftMgr", "fsver = %d, hproc=%hx, acft=%s, alias=%s, id=%d", fsver,
             static_cast<unsigned short>(processHandle), title, className(id), id);
    const ProfileKind* kind = findKind(id);
    // With nothing chosen, the profile of id 0 is built, yet profileId below stays -1, so the
    // caller can tell a fallback from a real choice of 0. A profile with id 0 must therefore
    // exist.
    if (!kind) kind = findKind(0);
    const DriverSettings settings = driverSettings_ ? driverSettings_() : DriverSettings{};
    std::unique_ptr<Aircraft> profile = kind->make(settings);
    // Looked up by kind->id and not by id, because the two differ after the fallback to profile 0.
    profile->dataOwner = users_.fileOf(kind->id);
    writeLog("AircraftMgr", "%s instance created", title);
    profile->processHandle = processHandle;
    profile->moduleAccess = moduleAccess_;
    profile->simulatorData = simulatorData;
    profile->clientDataLink = clientDataLink;
    profile->tellUser = noticeSink_;
    profile->setSimVersion(simulator);
    std::snprintf(profile->simFolder, sizeof profile->simFolder, "%s", simulatorFolder(simulator));
    profile->profileId = id;
    // Runs last, so that init finds the links, the simulator version, the folder and the id
    // already set. A new field that init reads must be filled in above this call.
    profile->init();
    return profile;
}
