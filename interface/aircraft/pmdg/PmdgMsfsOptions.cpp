/*
 * Finds a PMDG aircraft's options files and tells which of their SDK keys are not switched on. The
 * folders from msfsPackageRoots go into an OptionsSearch, findOptionsFiles turns that into paths,
 * and keysNotOn reads one path at a time. The functions share no state and only read.
 */
#include "interface/aircraft/pmdg/PmdgMsfsOptions.h"

#include <cstdlib>
#include <cstring>

#include "platform/Files.h"
#include "platform/PrivateProfile.h"

namespace pmdg {

std::vector<std::string> msfsPackageRoots() {
    struct Place {
        const char* base;
        const char* below;
    };
    // 2020: LocalState\packages (Store), Packages (Steam); 2024: LocalState\WASM\MSFS2024
    // (Store) and WASM\MSFS2024 (Steam), where its add-ons keep their work folders.
    static constexpr Place kPlaces[] = {
        {"LOCALAPPDATA", "Packages\\Microsoft.FlightSimulator_8wekyb3d8bbwe\\LocalState\\packages"},
        {"APPDATA", "Microsoft Flight Simulator\\Packages"},
        {"LOCALAPPDATA", "Packages\\Microsoft.Limitless_8wekyb3d8bbwe\\LocalState\\WASM\\MSFS2024"},
        {"APPDATA", "Microsoft Flight Simulator 2024\\WASM\\MSFS2024"},
    };
    std::vector<std::string> roots;
    for (const Place& place : kPlaces) {
        const char* base = std::getenv(place.base);
        // An unset or empty variable drops the place; otherwise the path would become a relative
        // one.
        if (!base || !*base) continue;
        std::string below = place.below;
        for (char& c : below)
            if (c == '\\') c = platform::pathSeparator();
        roots.push_back(platform::joinPath(base, below));
    }
    return roots;
}

std::vector<std::string> findOptionsFiles(const OptionsSearch& search) {
    std::vector<std::string> found;
    const std::size_t prefixLength = std::strlen(search.packagePrefix);
    for (const std::string& root : search.roots) {
        for (const std::string& package : platform::subfolders(root.c_str())) {
            // Only the start of the name is compared, and case matters: "pmdg-aircraft-73" also
            // accepts "pmdg-aircraft-737". A name shorter than the prefix does not match.
            if (package.compare(0, prefixLength, search.packagePrefix) != 0) continue;
            const std::string work = platform::joinPath(platform::joinPath(root, package), "work");
            for (const char* name : search.fileNames) {
                const std::string path = platform::joinPath(work, name);
                // The search goes on after a hit, so a package holding both an old and a current
                // file name gives two paths.
                if (platform::fileExists(path.c_str())) found.push_back(path);
            }
        }
    }
    return found;
}

std::vector<std::string> keysNotOn(const std::string& path, std::span<const char* const> keys) {
    std::vector<std::string> off;
    for (const char* key : keys) {
        char value[32];
        // The default "0" makes a missing key count as off.
        platform::getProfileString("SDK", key, "0", value, sizeof value, path.c_str());
        // Compared as a number, so "01" counts as on, while a word such as "true" converts to 0
        // and counts as off.
        if (std::strtol(value, nullptr, 10) != 1) off.push_back(key);
    }
    return off;
}

}  // namespace pmdg
