#pragma once
// The A320 CDU terminal (kind FMTA320): 74 keys; side 1 is the second CDU.
#include "interface/devices/DeviceFmcTerminal.h"

class DeviceFmcTerminalA320 : public DeviceFmcTerminal {
public:
    DeviceFmcTerminalA320();
};
