#pragma once
// The 777 CDU terminal (kind FMT7): 69 keys; side 1 is the second CDU, side 2 the third.
#include "interface/devices/DeviceFmcTerminal.h"

class DeviceFmcTerminal777 : public DeviceFmcTerminal {
public:
    DeviceFmcTerminal777();
};
