#pragma once
// The 737 main instrument panel board (kind IBD737, second generation): 64
// lamps, 76 switches and three servo gauges (yaw damper, flaps, pressure
// brake). Switches 64..72 are not wired: each stands for the rest position of a
// selector and is on exactly when none of its group's switches is.
#include "interface/devices/WINUSBDevice.h"

class DeviceInstrumentBoard : public WINUSBDevice {
public:
    struct VirtualSwitch {
        int index;        // the virtual switch
        int first, last;  // its group
    };
    static const VirtualSwitch kVirtualSwitches[9];

    DeviceInstrumentBoard();

    // Reports the event, then every virtual switch whose group holds the switch
    // that moved.
    void pollInputs(const InputHandler& handler) override;
    // Moves servo `index` to `position` with the value command on the servo's
    // channel (the board has no value outputs of its own to share them with).
    int setAuxOutput(int index, int position) override;
};
