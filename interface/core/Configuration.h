#pragma once
// The start-up configuration: the logging switches, the system and the
// simulators found in the registry, the device port and keep-alive settings,
// the module installation, and the firewall prompt switch; and what the
// devices take from the settings.
#include <cstddef>

#include "interface/aircraft/DriverSettings.h"
#include "interface/base/Settings.h"
#include "interface/devices/DeviceSettings.h"

// Reads FMTLOG and LOG; returns the logging switch. Called before the log opens.
int readLogSwitches();
// The start-up configuration step; called after the log is open. True when it
// changed a simulator's add-on list: the program then ends as soon as its
// start-up is complete, for the user to restart it with the simulator.
bool readConfiguration();
// Writes LOG = "YES"/"NO" and sets the logging switch at once.
void setLogging(int on);
// Reads CHECKFW: anything but "NO" keeps the prompt on.
int readFirewallPrompt();
// Clears the prompt and writes CHECKFW = "NO".
void disableFirewallPrompt();
// What a new device of kind `kindId` takes from the settings: the keep-alive
// values and FMTLOG as the start-up read them; for a DSP737, its section of the
// settings file, read now.
DeviceSettings deviceSettings(int kindId);
// What a new profile's driver takes from the settings, read now: the IBD737
// board's servo ends (a value that is not a number reads as 0).
DriverSettings driverSettings();
// Reads a text value under HKEY_LOCAL_MACHINE into `buffer` (at most `size` bytes).
bool readRegistryText(const char* key, const char* valueName, char* buffer, std::size_t size);
