#pragma once
// The options file of a PMDG aircraft for Flight Simulator 2020/2024: the
// aircraft broadcasts its data and CDU screens only when keys of its [SDK]
// section are 1. The file lies in the aircraft package's "work" folder, below
// the simulator's package folders, which differ by simulator and store (and its
// name has differed between releases), so it is searched for. The add-on
// rewrites the file when the simulator exits: it is only read here, never
// written; the user is told what to set.
#include <span>
#include <string>
#include <vector>

namespace pmdg {

struct OptionsSearch {
    // Folders holding one folder per package (see msfsPackageRoots).
    std::vector<std::string> roots;
    // The aircraft's packages begin so ("pmdg-aircraft-73").
    const char* packagePrefix = "";
    // The names the file has had, the current first.
    std::span<const char* const> fileNames;
};

// The package folders of the simulators, as this user's folders place them:
// Flight Simulator 2020 from the Microsoft Store and from Steam, then 2024 from
// both. Only those whose base folder the environment names (LOCALAPPDATA,
// APPDATA); whether each exists is not checked here.
std::vector<std::string> msfsPackageRoots();

// Every options file found: <root>/<package>/work/<name>, by root, package and
// name order.
std::vector<std::string> findOptionsFiles(const OptionsSearch& search);

// The keys of section [SDK] of the file at `path` that are not 1.
std::vector<std::string> keysNotOn(const std::string& path, std::span<const char* const> keys);

}  // namespace pmdg
