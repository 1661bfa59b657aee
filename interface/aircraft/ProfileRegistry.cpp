#include "interface/aircraft/ProfileRegistry.h"

#include <cstring>

#include "interface/aircraft/AS737.h"
#include "interface/aircraft/a320/ASA320X.h"
#include "interface/aircraft/Default.h"
#include "interface/aircraft/ifly/IFLY737.h"
#include "interface/aircraft/PIC737.h"
#include "interface/aircraft/PICEJET.h"
#include "interface/aircraft/PM737.h"
#include "interface/aircraft/PMDG737.h"
#include "interface/aircraft/pmdg/PMDG777X.h"
#include "interface/aircraft/pmdg/PMDGNGX.h"
#include "interface/aircraft/prosim/PROSIM737.h"

namespace {

template <class T>
std::unique_ptr<Aircraft> make() {
    return std::make_unique<T>();
}

// By id; the ids and names are what settings files and the control panel hold.
// The PIC 737 is one class for FS2004 and FSX: its module names the id by the
// simulator it is loaded into.
const ProfileKind kProfiles[] = {
    {0, "Default", nullptr, 0, CduFamily::None, make<Default>},
    {1, "PMDG737", "pmdg_737ng_main.gau", 0, CduFamily::None, make<PMDG737>},
    {2, "PMDG737NGX", "pmdg_737ngx.dll", 0, CduFamily::Boeing737, make<PMDGNGX>},
    {3, "PIC737", "b733main.gau", 9, CduFamily::None, make<PIC737>},
    {4, "PIC737X", "b733main.gau", 10, CduFamily::None, make<PIC737>},
    {5, "PM737", nullptr, 0, CduFamily::None, make<PM737>},
    {6, "PROSIM737", nullptr, 0, CduFamily::Boeing737, make<PROSIM737>},
    {7, "IFLY737", "ifly737-throttle.gau", 0, CduFamily::Boeing737, make<IFLY737>},
    {8, "PICEJET", "ejet.gau", 0, CduFamily::None, make<PICEJET>},
    {9, "PMDG777X", "pmdg_777x.dll", 0, CduFamily::Boeing777, make<PMDG777X>},
    {10, "ASA320X", "fmgs.dll", 0, CduFamily::AirbusA320, make<ASA320X>},
    {11, "AS737", nullptr, 0, CduFamily::None, make<AS737>},
};
static_assert(std::size(kProfiles) == kProfileCount);

}  // namespace

std::span<const ProfileKind> profileKinds() { return kProfiles; }

const ProfileKind* findProfileKind(int id) { return id >= 0 && id < kProfileCount ? &kProfiles[id] : nullptr; }

const ProfileKind* findProfileKindByName(const char* name) {
    if (!name) return nullptr;
    for (const ProfileKind& kind : kProfiles)
        if (std::strcmp(kind.name, name) == 0) return &kind;
    return nullptr;
}

CduFamily profileCduFamily(int id) {
    const ProfileKind* kind = findProfileKind(id);
    return kind ? kind->cdu : CduFamily::None;
}
