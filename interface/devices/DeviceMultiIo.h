#pragma once
// The multi I/O unit (kind IOX, second generation): a general-purpose board
// whose positions mean nothing until the user's profile file ".\profiles\iox.cfg"
// gives them tokens. One line per position: "<any number>,<type>,<index>,<token>"
// with type 1 rotary, 2 switch, 3 LED, 6 axis, 8 servo; lines beginning with "/"
// and empty lines are skipped; a later line for the same position wins.
#include "interface/devices/WINUSBDevice.h"

class DeviceMultiIo : public WINUSBDevice {
public:
    static constexpr int kLeds = 64, kSwitches = 64, kRotaries = 6, kServos = 6, kAxes = 6;
    static constexpr int kLineLength = 63;   // longer lines are read in pieces of 63
    static constexpr int kTokenNameLength = 31;

    // Reads the profile file from the working directory.
    DeviceMultiIo();

    // Path of the profile file below the working directory.
    static const char* profilePath();
    // Applies one line of the profile to `inventory`; 1 when it set an id.
    static int applyProfileLine(const char* line, Inventory& inventory);
    // Reads the profile at `path`; false when it cannot be opened.
    bool loadProfile(const char* path);
};
