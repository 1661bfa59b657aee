#pragma once
// The settings file "./KRInterface.ini" and the values the start-up takes from
// it and from the system. The start-up writes the values (core/Configuration.h)
// and the core hands each subsystem what it takes from them; a subsystem reads
// or writes only settings of a section of its own.
#include <cstddef>
#include <cstdint>
#include <string>

#include "interface/base/SimulatorFolders.h"

inline constexpr const char* kSettingsFile = "./KRInterface.ini";

// Values held after start-up, program-wide.
struct Settings {
    std::uint8_t loggingSwitch = 0;     // LOG; the tray can clear it
    std::uint8_t cduLineLogging = 0;    // FMTLOG
    std::uint8_t firewallPrompt = 1;    // CHECKFW
    std::uint8_t dumpSwitch = 1;        // MINIDUMP
    std::uint16_t devicePort = 9000;    // PORT
    std::string xplaneAddress;          // XPLANE: "host" or "host:port"; empty: by its beacon
    std::uint16_t keepAliveTimer = 0, keepAliveRetries = 0, keepAliveRestart = 0;  // KEEPALIVE
    std::uint16_t nativeArchitecture = 0;
    std::uint32_t osMajor = 0, osMinor = 0, osBuild = 0;
    std::uint16_t servicePackMajor = 0, servicePackMinor = 0;
    SimulatorFolders simulatorFolders;  // from the registry

    const char* simulatorPath(Simulator s) const { return simulatorFolders.path(s); }
    bool simulatorInstalled(Simulator s) const { return simulatorFolders.installed(s); }
};
Settings& settings();

// Reads one setting of the settings file into `buffer` (`size` bytes with the
// terminator); `defaultValue` when absent.
void readSetting(const char* section, const char* key, const char* defaultValue, char* buffer,
                 std::size_t size);
bool writeSetting(const char* section, const char* key, const char* value);
// Decimal value of the leading digits; anything else reads as 0.
long decimalValue(const char* text);
