#pragma once
// The 737 CDU terminal (kind FMT): 69 keys; side 1 is the second CDU.
#include "interface/devices/DeviceFmcTerminal.h"

class DeviceFmcTerminal737 : public DeviceFmcTerminal {
public:
    DeviceFmcTerminal737();
};
