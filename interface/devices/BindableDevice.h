#pragma once
// What the input and output maps need of a device: its model name (for log
// lines), its inventory, and the calls that show an output value per element
// type. `Device` builds on this; the maps (MapBinding.h) see devices only
// through it.
//
// Output calls, as UpdateOutput makes them per element type:
//   3 led      setLedIfChanged(index, state)  -> setLed when the state changed
//   4 display  setDisplayValue(index, value)  -> showNumber when the value changed
//   5 blight   setBacklight(level)
//   7 logic    setModeOutput(index, value)
//   8 servo    setAuxOutput(index, value)
//   9 value    setAnalogIfChanged(index, value) -> setAnalog when it changed
//  10 data     sendText(index, text)
// The "IfChanged" helpers keep their state in the inventory records; the
// virtual primitives do nothing here and are what a device kind implements.
#include <cstdint>

#include "interface/devices/Inventory.h"

class BindableDevice {
public:
    BindableDevice() = default;
    virtual ~BindableDevice() = default;
    BindableDevice(const BindableDevice&) = delete;
    BindableDevice& operator=(const BindableDevice&) = delete;

    char modelName[16] = {};  // zero-terminated at 15 characters at most
    Inventory inventory;
    // Whether UpdateOutput serves the device. Held: nothing is sent to it (a
    // terminal not yet found to fit the profile, or refused). Refresh pending:
    // it just came, and the next full refresh sends it every output, unchanged
    // ones and the screen lines as they stand; the other devices get only what
    // changed.
    bool outputsHeld = false;
    bool refreshPending = false;

    // Primitives of the device kinds; all return 0 here.
    virtual int setLed(int index, int on);
    virtual int setBacklight(int level);
    virtual int setAnalog(int index, int value);
    virtual int setAuxOutput(int index, int value);
    // Shows `value` on numeric display `index` (the kinds draw the digits).
    virtual int showNumber(int index, int value);
    // Logic output `index` (type 7). Does nothing here.
    virtual void setModeOutput(int index, int value);
    // Data output `index` (type 10): one line of text, zero-terminated. Does
    // nothing here.
    virtual void sendText(int index, const char* text);

    // If LED `index`'s state differs from `state`, store it and call setLed.
    // Returns setLed's result, 0 when nothing was sent or there is no such LED.
    int setLedIfChanged(int index, std::int8_t state);
    // If display `index`'s last value differs, store it and call showNumber.
    int setDisplayValue(int index, std::int32_t value);
    // If value output `index`'s last value, truncated, differs from `value`, call
    // setAnalog and then store `value`.
    int setAnalogIfChanged(int index, std::int32_t value);

    int findInput(std::uint32_t id, int type) const { return inventory.findInput(id, type); }
    int findOutput(std::uint32_t id, int type) const { return inventory.findOutput(id, type); }
};
