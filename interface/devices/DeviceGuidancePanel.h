#pragma once
// The E-Jet guidance panel with both display controllers (kind GDP190, second
// generation): 72 switches and 11 knobs. From firmware 1.02 on the panel names
// the knob of a rotary message in its byte 2.
#include "interface/devices/WINUSBDevice.h"

class DeviceGuidancePanel : public WINUSBDevice {
public:
    DeviceGuidancePanel();
};
