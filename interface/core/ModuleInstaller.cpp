/*
 * Copies the interface module into a simulator's Modules folder and enters it in that simulator's
 * add-on list. installModule runs updateModuleFile first and registerModule only when the module
 * is in place, so the list gets no entry for an absent file. A DLLXML setting for each simulator
 * remembers a finished registration and skips the list from then on. Shipped files are looked up
 * relative to the current directory, which must therefore be the installation folder.
 * ensureFSConnect stands apart and serves FS2004, which installModule turns away.
 */
#include "interface/core/ModuleInstaller.h"

#include <cstdio>
#include <cstring>

#include "interface/base/Log.h"
#include "interface/core/AddOnList.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/ProcessAccess.h"

namespace {

constexpr const char* kModuleFile = "KRInterface.dll";
constexpr const char* kCannotInstall = "Not able to install KRInterface.dll \n\nPlease check Kestrova support web page";

using platform::joinPath;

// The shipped files: "Modules" below the installation folder, the current directory.
std::string shippedFolder() { return joinPath(".", "Modules"); }
std::string shippedFile(const char* name) { return joinPath(shippedFolder(), name); }

// The folder of a simulator's add-on list below the roaming application data.
std::string addOnListFolder(const std::string& roaming, Simulator simulator) {
    switch (simulator) {
    case Simulator::FSX: return joinPath(joinPath(roaming, "Microsoft"), "FSX");
    case Simulator::Prepar3D: return joinPath(joinPath(roaming, "Lockheed Martin"), "Prepar3D");
    case Simulator::Prepar3DV2: return joinPath(joinPath(roaming, "Lockheed Martin"), "Prepar3D V2");
    case Simulator::FS2004: break;
    // Never installed into: the registry's keys do not name them.
    case Simulator::Prepar3D64:
    case Simulator::MSFS2020:
    case Simulator::MSFS2024:
    case Simulator::XPlane: break;
    }
    return {};
}

// The user's roaming application data: "AppData\Roaming" from system version 6
// on, "Application Data" before.
std::string roamingFolder(const std::string& profile, std::uint32_t osMajor) {
    if (osMajor >= 6) return joinPath(joinPath(profile, "AppData"), "Roaming");
    return joinPath(profile, "Application Data");
}

bool readWholeFile(const std::string& path, std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    // On this path the caller's text is left unchanged.
    if (!f) return false;
    text.clear();
    char buffer[8192];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    // fread returns 0 at the end of the file as well as on an error, so only ferror tells them
    // apart, and it has to be asked before the file is closed.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// A file's version; a missing file or one without a version counts as 0.0.0.0.
platform::ProgramVersion versionOf(const std::string& file) {
    platform::ProgramVersion version;
    platform::readFileVersion(file.c_str(), version);
    return version;
}

void warn(const char* text) { platform::messageBox(text, "KRInterface", platform::MbOk | platform::MbIconWarning); }

}  // namespace

bool moduleIsNewer(const platform::ProgramVersion& shipped, const platform::ProgramVersion& installed) {
    if (shipped.major != installed.major) return shipped.major > installed.major;
    if (shipped.minor != installed.minor) return shipped.minor > installed.minor;
    return shipped.build > installed.build;
}

// Returns 1 only when this call completed the registration; 0 covers a failure as well as a
// simulator that was already registered.
int ModuleInstaller::installModule(Simulator simulator) {
    if (simulator == Simulator::FS2004) return 0;
    bool moduleAvailable = false;
    // Two separate answers: false means the copy failed, while moduleAvailable false means the
    // module is neither shipped nor installed.
    if (!updateModuleFile(simulator, moduleAvailable) || !moduleAvailable) return 0;
    return registerModule(simulator);
}

bool ModuleInstaller::updateModuleFile(Simulator simulator, bool& moduleAvailable) {
    const std::string source = shippedFile(kModuleFile);
    const std::string folder = joinPath(settings().simulatorPath(simulator), "Modules");
    const std::string target = joinPath(folder, kModuleFile);
    const bool installed = platform::fileExists(target.c_str());

    if (!platform::fileExists(source.c_str())) {
        // Not shipped with this installation: the simulator keeps what it has,
        // and a simulator without the module gets no add-on entry for it.
        writeLog("Config", "No KRInterface.dll in %s, nothing to copy to %s", shippedFolder().c_str(), folder.c_str());
        moduleAvailable = installed;
        return true;
    }
    moduleAvailable = true;

    const platform::ProgramVersion from = installed ? versionOf(target) : platform::ProgramVersion{};
    const platform::ProgramVersion to = versionOf(source);
    if (installed && !moduleIsNewer(to, from)) return true;

    writeLog("Config", "KRInterface.dll update from:%d.%d.%d.%d to %d.%d.%d.%d", from.major, from.minor, from.build,
             from.revision, to.major, to.minor, to.build, to.revision);
    // The result is not looked at: if the folder cannot be made, the copy below fails and reports
    // it.
    platform::createFolder(folder.c_str());
    if (!platform::copyFile(source.c_str(), target.c_str(), false)) {
        // Read directly after the copy, before logging or a dialog can change the system's last
        // error.
        const std::uint32_t error = platform::lastFileError();
        writeLog("Config", "Not able to copy KRInterface.dll, error %d", static_cast<int>(error));
        char text[1024];
        std::snprintf(text, sizeof text,
                      "Not able to copy KRInterface.dll to \n %s \n\nPlease make sure Flight Simulator is not running "
                      "and run KRInterface again or copy this file manually, it is available on Modules folder under "
                      "the KRInterface installation folder. \t\t\t\t\n\n Error: %x",
                      folder.c_str(), static_cast<unsigned>(error));
        warn(text);
        // Stops installModule before the registration, even when an older module is still in
        // place.
        return false;
    }
    writeLog("Config", "KRInterface.dll updated");
    return true;
}

int ModuleInstaller::registerModule(Simulator simulator) {
    const char* section = simulatorShortName(simulator);
    char value[32];
    readSetting(section, "DLLXML", "NO", value, sizeof value);
    // Once this setting is YES the list is not opened again.
    if (std::strcmp(value, "YES") == 0) return 0;

    std::string profile;
    if (!platform::userProfileFolder(profile) || profile.size() > 511) return 0;
    const std::string list =
        joinPath(addOnListFolder(roamingFolder(profile, settings().osMajor), simulator), "dll.xml");

    // An existing list is edited so that its other entries survive; where there is none, the
    // shipped dll.xml is copied as a whole.
    if (platform::fileExists(list.c_str())) {
        std::string text;
        if (!readWholeFile(list, text)) {
            warn("Unable to open dll.xml \nPlease check your FSX installation.");
            return 0;
        }
        // A list that already names the module is left as it is, and only the setting is written.
        if (!addOnListNamesModule(text)) {
            if (!addModuleEntry(text)) {
                // Rewriting it would change nothing but claim success.
                writeLog("Config", "No %s in %s, KRInterface.dll not added for %s", kAddOnListEnd, list.c_str(),
                         section);
                warn(kCannotInstall);
                return 0;
            }
            if (!rewriteAddOnList(list, text)) {
                warn(kCannotInstall);
                return 0;
            }
            // Set only when an existing list was rewritten, not when a new one was copied.
            exitRequested_ = true;
        }
    } else if (!platform::copyFile(shippedFile("dll.xml").c_str(), list.c_str(), true)) {
        const std::uint32_t error = platform::lastFileError();
        char text[1024];
        std::snprintf(text, sizeof text,
                      "Not able to create dll.xml for %s, please check Kestrova support web page. \n\n Error: %x",
                      section, static_cast<unsigned>(error));
        writeLog("Config", "Not able to create dll.xml for %s on %s, error %d", section, list.c_str(),
                 static_cast<int>(error));
        warn(text);
        return 0;
    }

    // Reached only once the list is in order. The failures above have returned before this, so the
    // next run tries again.
    writeSetting(section, "DLLXML", "YES");
    return 1;
}

bool ModuleInstaller::rewriteAddOnList(const std::string& list, const std::string& text) {
    // The backup first; then the new text goes to a file of its own and takes
    // the list's place in one step, so that a failed write leaves the list as
    // it was.
    const std::string backup = list + ".krinterface.bak";
    // Lies beside the list and so on the same volume, which replacing a file in one step depends
    // on.
    const std::string temporary = list + ".krinterface.tmp";
    // Overwrites an earlier backup, so the backup holds the list as it was before the latest
    // rewrite.
    if (!platform::copyFile(list.c_str(), backup.c_str(), false)) {
        writeLog("Config", "Not able to copy %s to %s, error %d", list.c_str(), backup.c_str(),
                 static_cast<int>(platform::lastFileError()));
        return false;
    }
    // The list is replaced only after the temporary file has been written in full.
    if (!platform::writeFileDurably(temporary.c_str(), text) ||
        !platform::replaceFile(temporary.c_str(), list.c_str())) {
        writeLog("Config", "Not able to rewrite %s, error %d", list.c_str(),
                 static_cast<int>(platform::lastFileError()));
        // Removed after the error was logged, since the removal could change the last error. The
        // backup stays.
        platform::removeFile(temporary.c_str());
        return false;
    }
    return true;
}

void ModuleInstaller::ensureFSConnect() {
    const std::string target =
        joinPath(joinPath(settings().simulatorPath(Simulator::FS2004), "Modules"), "FSConnect.dll");
    // An existing copy is kept whatever its version, unlike the module, which is compared and
    // updated.
    if (platform::fileExists(target.c_str())) return;
    platform::copyFile(shippedFile("FSConnect.dll").c_str(), target.c_str(), true);
}
