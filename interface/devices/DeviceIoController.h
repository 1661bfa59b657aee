#pragma once
// The I/O controller (kind IOC): ten axes, nine simulator commands and one lamp,
// over the text-line protocol.
#include "interface/devices/IPDevice.h"

class DeviceIoController : public IPDevice {
public:
    DeviceIoController();

    // Sets `connected` and sends the greeting screen.
    int markConnected() override;
    // The text and "\n".
    void sendText(int index, const char* text) override;
};
