#pragma once
// The settings file "./KRInterface.ini" and the values the start-up takes from
// it and from the system.
#include <array>
#include <cstdint>

inline constexpr const char* kSettingsFile = "./KRInterface.ini";

enum SimulatorIndex { SimFS2004 = 0, SimFSX = 1, SimP3D = 2, SimP3DV2 = 3, SimCount = 4 };

// Values held after start-up, program-wide. Set by this module unless said.
struct Settings {
    std::uint8_t loggingSwitch = 0;     // LOG; the tray can clear it
    std::uint8_t cduLineLogging = 0;    // FMTLOG
    std::uint8_t firewallPrompt = 1;    // CHECKFW
    std::uint8_t dumpSwitch = 1;        // MINIDUMP
    std::uint16_t devicePort = 9000;    // PORT
    std::uint16_t keepAliveTimer = 0, keepAliveRetries = 0, keepAliveRestart = 0;  // KEEPALIVE
    std::uint16_t nativeArchitecture = 0;
    std::uint32_t osMajor = 0, osMinor = 0, osBuild = 0;
    std::uint16_t servicePackMajor = 0, servicePackMinor = 0;
    std::array<std::array<char, 512>, SimCount> simulatorPaths{};
    std::array<std::uint32_t, SimCount> simulatorFound{};
};
Settings& settings();

inline constexpr std::array<const char*, SimCount> kSimulatorNames = {"FS9", "FSX", "P3D", "P3DV2"};

// Reads FMTLOG and LOG; returns the logging switch. Called before the log opens.
int readLogSwitches();
// The start-up configuration step; called after the log is open.
void readConfiguration();
// Writes LOG = "YES"/"NO" and sets the logging switch at once.
void setLogging(int on);
// Reads CHECKFW: anything but "NO" keeps the prompt on.
int readFirewallPrompt();
// Clears the prompt and writes CHECKFW = "NO".
void disableFirewallPrompt();
// Reads a text value under HKEY_LOCAL_MACHINE into `buffer` (at most `size` bytes).
bool readRegistryText(const char* key, const char* valueName, char* buffer, std::size_t size);

// Reads one setting of the settings file into `buffer` (`size` bytes with the
// terminator); `defaultValue` when absent.
void readSetting(const char* section, const char* key, const char* defaultValue, char* buffer,
                 std::size_t size);
bool writeSetting(const char* section, const char* key, const char* value);
// Decimal value of the leading digits; anything else reads as 0.
long decimalValue(const char* text);
