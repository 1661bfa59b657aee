/*
 * Holds the fixed table of aircraft profiles and answers lookups in it by id, class name and
 * aircraft title. An entry that needs add-on code also carries a factory function, which make()
 * calls for each new Aircraft; the others get a null driver. A lookup that finds nothing returns
 * null, except the CDU query, which returns None.
 */
#include "interface/aircraft/ProfileRegistry.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "interface/aircraft/BuiltInProfiles.h"
#include "interface/aircraft/a320/ASA320X.h"
#include "interface/aircraft/ifly/IFLY737.h"
#include "interface/aircraft/pmdg/PMDG777X.h"
#include "interface/aircraft/pmdg/PMDGNGX.h"
#include "interface/aircraft/pmdg/PmdgMsfsDriver.h"
#include "interface/aircraft/prosim/PROSIM737.h"

namespace {

// Takes the settings only to match the signature of ProfileKind::driver; T is built by its default
// constructor.
template <class T>
std::unique_ptr<AddOnDriver> driver(const DriverSettings&) {
    return std::make_unique<T>();
}

std::unique_ptr<AddOnDriver> prosimDriver(const DriverSettings& settings) {
    return std::make_unique<PROSIM737>(platform::loopbackAddress(ProsimSystemLink::kPort),
                                       platform::loopbackAddress(PROSIM737CDU::kPort), settings.servos);
}

// AddOn is a template argument, not a parameter, so each add-on gets its own plain function whose
// address fits the table.
template <const pmdg::MsfsAddOn& AddOn>
std::unique_ptr<AddOnDriver> pmdgMsfsDriver(const DriverSettings&) {
    return std::make_unique<PmdgMsfsDriver>(AddOn);
}

// By id; the ids and names are what settings files and the control panel hold.
// The Feelthere 737's data serves FS2004 and FSX: its module names the id by
// the simulator it is loaded into.
const ProfileKind kProfiles[] = {
    {0, &kDefaultProfile, CduFamily::None, nullptr},
    {1, &kPMDG737Profile, CduFamily::None, nullptr},
    {2, &kPMDGNGXProfile, CduFamily::Boeing737, driver<PMDGNGX>},
    {3, &kPIC737Profile, CduFamily::None, nullptr},
    {4, &kPIC737XProfile, CduFamily::None, nullptr},
    {5, &kPM737Profile, CduFamily::None, nullptr},
    {6, &kPROSIM737Profile, CduFamily::Boeing737, prosimDriver},
    {7, &kIFLY737Profile, CduFamily::Boeing737, driver<IFLY737>},
    {8, &kPICEJETProfile, CduFamily::None, nullptr},
    {9, &kPMDG777XProfile, CduFamily::Boeing777, driver<PMDG777X>},
    {10, &kASA320XProfile, CduFamily::AirbusA320, driver<ASA320X>},
    {11, &kAS737Profile, CduFamily::None, nullptr},
    {12, &kPMDG737MSFSProfile, CduFamily::Boeing737, pmdgMsfsDriver<kPMDG737MSFSAddOn>},
    {13, &kPMDG777MSFSProfile, CduFamily::Boeing777, pmdgMsfsDriver<kPMDG777MSFSAddOn>},
};
// findProfileKind indexes the table by id, so each entry must stand at the position equal to its
// id. This line checks only the count: keep the order when adding an entry, and raise
// kProfileCount with it.
static_assert(std::size(kProfiles) == kProfileCount);

}  // namespace

std::unique_ptr<Aircraft> ProfileKind::make(const DriverSettings& settings) const {
    // In this member, driver means the entry's function pointer, not the template above.
    return std::make_unique<Aircraft>(*data, driver ? driver(settings) : nullptr);
}

std::span<const ProfileKind> profileKinds() { return kProfiles; }

const ProfileKind* findProfileKind(int id) { return id >= 0 && id < kProfileCount ? &kProfiles[id] : nullptr; }

const ProfileKind* findProfileKindByName(const char* name) {
    if (!name) return nullptr;
    for (const ProfileKind& kind : kProfiles)
        if (std::strcmp(kind.name(), name) == 0) return &kind;
    return nullptr;
}

namespace {

bool containsIgnoringCase(std::string_view text, std::string_view part) {
    // std::tolower is undefined for negative values other than EOF, which a plain char above 127
    // can become, hence the cast.
    const auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
    return std::search(text.begin(), text.end(), part.begin(), part.end(),
                       [&](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

}  // namespace

bool recognisesTitle(const ProfileData& data, Simulator simulator, const char* title) {
    if (!title || !*title) return false;
    // An empty simulator list puts no limit on the simulator.
    if (!data.titleSimulators.empty() &&
        std::find(data.titleSimulators.begin(), data.titleSimulators.end(), simulator) == data.titleSimulators.end())
        return false;
    // An empty part would be found in any title, so it is skipped.
    for (const char* part : data.titles)
        if (part && *part && containsIgnoringCase(title, part)) return true;
    return false;
}

const ProfileKind* findProfileKindByTitle(Simulator simulator, const char* title) {
    // Table order decides when several profiles match one title: the lowest id wins.
    for (const ProfileKind& kind : kProfiles)
        if (recognisesTitle(*kind.data, simulator, title)) return &kind;
    return nullptr;
}

CduFamily profileCduFamily(int id) {
    const ProfileKind* kind = findProfileKind(id);
    return kind ? kind->cdu : CduFamily::None;
}
