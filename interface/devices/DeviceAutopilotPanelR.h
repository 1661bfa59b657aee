#pragma once
// The revised 737 autopilot panel (kind APL737R): the APL737 with the bank-angle
// selector as five switches and another switch order; positions without meaning
// are never reported.
#include "interface/devices/DeviceAutopilotPanel.h"

class DeviceAutopilotPanelR : public DeviceAutopilotPanel {
public:
    DeviceAutopilotPanelR();
};
