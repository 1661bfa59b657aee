#pragma once
// The 737 NAV radio panel (kind NRD737, second generation): transfer and test
// switches, the standby frequency knobs, and six value elements that carry the
// frequencies both ways (integer and decimal parts, and whole frequencies).
#include "interface/devices/WINUSBDevice.h"

class DeviceNavRadio : public WINUSBDevice {
public:
    DeviceNavRadio();
};
