#pragma once
// One core cycle and its steps: watch the simulator, rebuild the aircraft profile
// when the loaded aircraft changes, push changed simulator values to the device
// outputs and let every device report its inputs. The main thread owns the link
// and the profile that live here.
#include <cstdint>

class Aircraft;
class Device;
class FSComm;

// The current simulator link and aircraft profile; null when none.
FSComm* simulatorLink();
Aircraft* aircraftProfile();

// Tears down the link and the profile after the simulator went away: the panels
// go dark and lose their output bindings. Returns `status` without bit 0.
std::uint32_t dropSimulator(std::uint32_t status);
// Replaces the aircraft profile after the simulator reported a new title.
void changeAircraft();
// The value pass from simulator to device outputs.
void pushValues(FSComm& link, Aircraft& profile, int full);
// The value-change callback of every profile: rows the profile computes itself
// reach the devices at once.
void publishValue(int index, double value);
// Flushes and polls every connected device that fits the profile; the count served.
int serviceDevices();
// The input handler given to every device's pollInputs.
void ProcessInput(Device& device, int type, int index, int value);
// Loads both maps of the current profile for `device` (no profile: nothing).
void loadDeviceMaps(Device& device, const char* context);

// Destroys the profile and the link (shutdown, profile choice).
void destroyProfileAndLink();

// The integer part of a simulator value as sent to a device: toward zero, NaN 0,
// saturated at the 32-bit limits.
std::int32_t deviceValue(double value);
