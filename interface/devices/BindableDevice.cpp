/*
 * Supplies do-nothing output primitives and puts a change filter in front of three of them. A
 * filter checks the index, compares the new value with the one kept in the inventory record, and
 * calls the virtual primitive only on a difference. Device kinds override the primitives, while
 * callers that want repeats suppressed go through the filters.
 */
#include "interface/devices/BindableDevice.h"

#include "interface/tokens/OutputDecoding.h"

int BindableDevice::setLed(int, int) { return 0; }
int BindableDevice::setBacklight(int) { return 0; }
int BindableDevice::setAnalog(int, int) { return 0; }
int BindableDevice::setAuxOutput(int, int) { return 0; }
int BindableDevice::showNumber(int, int) { return 0; }
void BindableDevice::setModeOutput(int, int) {}
void BindableDevice::sendText(int, const char*) {}

int BindableDevice::setLedIfChanged(int index, std::int8_t state) {
    if (index < 0 || static_cast<std::size_t>(index) >= inventory.leds.size()) return 0;
    LedRecord& led = inventory.leds[static_cast<std::size_t>(index)];
    // A negative state is converted before it is compared and kept: -1 becomes 255, while setLed
    // still receives -1.
    const auto stored = static_cast<std::uint8_t>(state);
    if (led.state == stored) return 0;
    led.state = stored;
    return setLed(index, state);
}

int BindableDevice::setDisplayValue(int index, std::int32_t value) {
    if (index < 0 || static_cast<std::size_t>(index) >= inventory.displays.size()) return 0;
    DisplayRecord& display = inventory.displays[static_cast<std::size_t>(index)];
    if (display.lastValue == value) return 0;
    display.lastValue = value;
    return showNumber(index, value);
}

int BindableDevice::setAnalogIfChanged(int index, std::int32_t value) {
    if (index < 0 || static_cast<std::size_t>(index) >= inventory.values.size()) return 0;
    ValueRecord& record = inventory.values[static_cast<std::size_t>(index)];
    // The fraction is ignored: a record holding 12.7 counts as 12, so a new 12 sends nothing.
    if (truncateToInt32(record.lastValue) == value) return 0;
    const int result = setAnalog(index, value);
    record.lastValue = static_cast<float>(value);
    return result;
}
