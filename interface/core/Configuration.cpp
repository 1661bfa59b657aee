/*
 * Fills the shared Settings from the system, the settings file and the registry, then has the
 * add-on module installed for the simulators it found. The log switches are read apart, by
 * readLogSwitches, which has to run before openLog because openLog does nothing while the logging
 * switch is 0. deviceSettings and driverSettings build a fresh copy at each call, partly from
 * values held since start-up and partly from the file.
 */
#include "interface/core/Configuration.h"

#include <cstdio>
#include <cstring>

#include "interface/base/Log.h"
#include "interface/core/ModuleInstaller.h"
#include "interface/devices/DeviceKinds.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/SystemInfo.h"

namespace {

// The comparison is exact and case-sensitive: "yes" is neither YES nor NO, so a switch tested with
// isYes stays off and one tested with isNo stays on.
bool isYes(const char* value) { return std::strcmp(value, "YES") == 0; }
bool isNo(const char* value) { return std::strcmp(value, "NO") == 0; }

const char* architectureName(std::uint16_t arch) {
    switch (arch) {
    case platform::ArchX64: return "x64";
    case platform::ArchArm: return "ARM";
    case platform::ArchIa64: return "IA64";
    case platform::ArchX86: return "x86";
    default: return "UNKNOWN";
    }
}

struct RegistryEntry {
    const char* key;
    const char* value;
};
// By simulatorIndex.
constexpr RegistryEntry kSimulatorKeys[kSimulatorCount] = {
    {"Microsoft\\microsoft games\\flight simulator\\9.0", "EXE Path"},
    {"Microsoft\\microsoft games\\flight simulator\\10.0", "SetupPath"},
    {"LockheedMartin\\Prepar3D", "SetupPath"},
    {"Lockheed Martin\\Prepar3D V2", "SetupPath"},
};

// A number the user wrote: only digits, at most `limit`. Anything else would
// read as some other number (a port of 0, a count cut to 16 bits).
bool plainNumber(const char* text, long limit, long& value) {
    // An empty text has to be refused here: the loop below would accept it and decimalValue would
    // make it 0.
    if (text[0] == '\0') return false;
    for (const char* p = text; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    // Set even when the limit is then exceeded: "70000" against 0xFFFF leaves 70000 in value and
    // returns false, so callers use value only after true.
    value = decimalValue(text);
    return value <= limit;
}

std::uint16_t readNumber16(const char* section, const char* key, const char* defaultValue) {
    char value[64];
    // An absent key yields the default text, which passes the check below, so only a value
    // actually written in the file can cause the log line.
    readSetting(section, key, defaultValue, value, sizeof value);
    long number = 0;
    if (plainNumber(value, 0xFFFF, number)) return static_cast<std::uint16_t>(number);
    writeLog("Config", "%s %s=%s is not a number from 0 to 65535, using %s", section, key, value, defaultValue);
    return static_cast<std::uint16_t>(decimalValue(defaultValue));
}

}  // namespace

int readLogSwitches() {
    char value[32];
    readSetting("SETUP", "FMTLOG", "NO", value, sizeof value);
    settings().cduLineLogging = isYes(value) ? 1 : 0;
    readSetting("SETUP", "LOG", "NO", value, sizeof value);
    settings().loggingSwitch = isYes(value) ? 1 : 0;
    return settings().loggingSwitch;
}

// Changes the stored setting and the switch, but neither opens nor closes the log. Trace marks and
// crash dumps follow the switch at once, while writeLog goes by whether openLog has run.
void setLogging(int on) {
    writeSetting("SETUP", "LOG", on ? "YES" : "NO");
    settings().loggingSwitch = on ? 1 : 0;
}

int readFirewallPrompt() {
    char value[32];
    readSetting("SETUP", "CHECKFW", "YES", value, sizeof value);
    // Anything but an exact "NO" keeps the prompt, the opposite of LOG, where anything but "YES"
    // means off.
    settings().firewallPrompt = isNo(value) ? 0 : 1;
    return settings().firewallPrompt;
}

void disableFirewallPrompt() {
    settings().firewallPrompt = 0;
    writeSetting("SETUP", "CHECKFW", "NO");
}

DeviceSettings deviceSettings(int kindId) {
    const Settings& s = settings();
    // The keep-alive values are those readConfiguration stored; until it has run they are 0.
    DeviceSettings d;
    d.keepAliveTimer = s.keepAliveTimer;
    d.keepAliveRetries = s.keepAliveRetries;
    d.keepAliveRestart = s.keepAliveRestart;
    d.cduLineLogging = s.cduLineLogging != 0;
    // Read for each panel that comes, so that an edit reaches the next panel
    // without a restart.
    if (kindId == kKindDSP737) {
        char value[32];
        readSetting("DSP737", "FIXED_BARO_MODE", "0", value, sizeof value);
        d.fixedBaroMode = static_cast<int>(decimalValue(value));
        readSetting("DSP737", "FIXED_MINS_MODE", "0", value, sizeof value);
        d.fixedMinsMode = static_cast<int>(decimalValue(value));
    }
    return d;
}

DriverSettings driverSettings() {
    // The defaults are text because they take the same way as a value from the file: "8500"
    // becomes 8500 through decimalValue.
    auto position = [](const char* key, const char* byDefault) {
        char value[32];
        readSetting("IBD737", key, byDefault, value, sizeof value);
        return static_cast<std::int32_t>(decimalValue(value));
    };
    DriverSettings d;
    d.servos.flapMin = position("FLAP_SERVO_MIN", "8500");
    d.servos.flapMax = position("FLAP_SERVO_MAX", "32500");
    d.servos.brakeMin = position("PRSBRK_SERVO_MIN", "8500");
    d.servos.brakeMax = position("PRSBRK_SERVO_MAX", "32500");
    d.servos.yawDamperMin = position("YD_SERVO_MIN", "8500");
    d.servos.yawDamperMax = position("YD_SERVO_MAX", "32500");
    return d;
}

bool readRegistryText(const char* key, const char* valueName, char* buffer, std::size_t size) {
    return platform::readMachineText(key, valueName, buffer, size);
}

bool readConfiguration() {
    Settings& s = settings();

    s.nativeArchitecture = platform::nativeArchitecture();
    writeLog("Config", "Processor architecture = %s", architectureName(s.nativeArchitecture));

    platform::OsVersion os = platform::osVersion();
    s.osMajor = os.major;
    s.osMinor = os.minor;
    s.osBuild = os.build;
    s.servicePackMajor = os.servicePackMajor;
    s.servicePackMinor = os.servicePackMinor;
    writeLog("Config", "OS Version = %d.%d.%d SP=%d.%d", static_cast<int>(os.major), static_cast<int>(os.minor),
             static_cast<int>(os.build), os.servicePackMajor, os.servicePackMinor);

    // Creates the file with one blank line when there is none. A failure to create it is passed
    // over, and the reads below then give their defaults.
    if (!platform::fileExists(kSettingsFile)) {
        if (std::FILE* f = std::fopen(kSettingsFile, "wb")) {
            std::fputs("\r\n", f);
            std::fclose(f);
        }
    }

    char value[64];
    readSetting("SETUP", "MINIDUMP", "YES", value, sizeof value);
    // Only ever clears the switch, which starts as 1 in Settings.
    if (isNo(value)) s.dumpSwitch = 0;

    readSetting("SETUP", "PORT", "", value, sizeof value);
    // The empty default tells a missing or blank PORT from a written one. Only then is 9000 stored
    // in the file; a wrong value is replaced in memory alone and the user's text stays.
    if (value[0] != '\0') {
        long port = 0;
        // "90a" and "65536" fail plainNumber; "0" passes it and needs the test of its own.
        if (!plainNumber(value, 0xFFFF, port) || port == 0) {
            // Anything else would listen on another port than the one written, or
            // on one the system picks.
            writeLog("Config", "PORT %s is not a port number from 1 to 65535, using 9000", value);
            port = 9000;
        }
        s.devicePort = static_cast<std::uint16_t>(port);
    } else {
        writeSetting("SETUP", "PORT", "9000");
        s.devicePort = 9000;
    }

    // Not written when absent: without it X-Plane is found by its beacon.
    char xplane[256];
    readSetting("SETUP", "XPLANE", "", xplane, sizeof xplane);
    s.xplaneAddress = xplane;

    s.keepAliveTimer = readNumber16("KEEPALIVE", "TIMER", "0");
    s.keepAliveRetries = readNumber16("KEEPALIVE", "RETRY", "0");
    s.keepAliveRestart = readNumber16("KEEPALIVE", "REBOOT", "0");

    // On 64-bit Windows the registry keeps the keys of 32-bit programs under Wow6432Node. For
    // index 1 on x64 the key becomes "SOFTWARE\Wow6432Node\Microsoft\microsoft games\flight
    // simulator\10.0".
    const bool wow64 = s.nativeArchitecture == platform::ArchIa64 || s.nativeArchitecture == platform::ArchX64;
    const char* base = wow64 ? "SOFTWARE\\Wow6432Node" : "SOFTWARE";
    SimulatorFolders& folders = s.simulatorFolders;
    for (int i = 0; i < kSimulatorCount; ++i) {
        char key[256];
        std::snprintf(key, sizeof key, "%s\\%s", base, kSimulatorKeys[i].key);
        folders.paths[i].fill('\0');
        folders.found[i] =
            readRegistryText(key, kSimulatorKeys[i].value, folders.paths[i].data(), folders.paths[i].size());
        // Whatever a failed read left in the buffer is wiped, so a simulator that was not found
        // has an empty path.
        if (!folders.found[i]) folders.paths[i].fill('\0');
    }

    readSetting("SETUP", "IGNOREKRDLL", "NO", value, sizeof value);
    const bool ignoreModule = isYes(value);
    if (ignoreModule) writeLog("Config", "Ignoring KRInterface.dll");

    // Has to run before the installation below: clearing found for a missing folder makes
    // simulatorInstalled false, so no module is installed there. The path itself is kept.
    for (int i = 0; i < kSimulatorCount; ++i) {
        if (!folders.found[i]) continue;
        const char* path = folders.paths[i].data();
        const bool exists = platform::folderExists(path);
        if (!exists) folders.found[i] = 0;
        writeLog("Config", "%s path = %s %s", simulatorShortName(static_cast<Simulator>(i)), path,
                 exists ? "[OK]" : "[ERROR]");
    }

    ModuleInstaller installer;
    if (!ignoreModule) {
        int changed = 0;
        // installModule is called only for installed simulators, and a single message follows
        // however many of them changed. FS2004 is not in this list; it gets ensureFSConnect below.
        for (Simulator sim : {Simulator::FSX, Simulator::Prepar3D, Simulator::Prepar3DV2})
            if (s.simulatorInstalled(sim) && installer.installModule(sim)) changed = 1;
        if (changed)
            platform::messageBox("Hi Captain, we finished to setup KRInterface at your system. You need to re-start "
                                 "your Flight Simulator and KRInterface in order to take effect",
                                 "KRInterface", platform::MbOk);
    }

    // Stands outside the ignoreModule test, so IGNOREKRDLL=YES does not skip it.
    if (s.simulatorInstalled(Simulator::FS2004)) installer.ensureFSConnect();
    // The result is the installer's request to exit, not success or failure of the reading.
    return installer.exitRequested();
}
