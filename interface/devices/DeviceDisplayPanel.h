#pragma once
// The 737 EFIS display control panel (kind DSP737, first generation): 40
// switches and 6 knobs, no outputs. Its rules turn the hardware's selectors and
// buttons into what the aircraft expects: OFF positions, the STD and RST buttons
// with their knobs, long presses of MTRS and FPV, and the range and mode
// selectors as encoder steps. The first officer's panel (side 2) carries the
// EFIS2 ids.
#include <cstdint>

#include "interface/devices/USBHIDDevice.h"

class DeviceDisplayPanel : public USBHIDDevice {
public:
    // Switch and knob indexes the rules refer to.
    enum : int {
        kTfc = 7, kRangeFirst = 8, kRangeLast = 14, kCtr = 15, kModeFirst = 16, kModeLast = 19, kAdf1 = 20,
        kVor1 = 21, kAdf2 = 22, kVor2 = 23, kOff1 = 24, kOff2 = 25, kStd = 28, kMtrs = 29, kBaroIn = 30,
        kR640 = 31, kBaroHpa = 32, kRst = 36, kFpv = 37, kMinsBaro = 38, kMinsRadio = 39,
    };
    enum : int { kKnobBaro = 1, kKnobMins = 3, kKnobRange = 4, kKnobMode = 5 };
    static constexpr std::uint32_t kLongPressMs = 2000;
    // Panels from this hardware version on number their inputs differently.
    static constexpr std::uint16_t kRenumberedHardware = 0x0103;

    // The fixed baro and minimums modes come with `settings`.
    DeviceDisplayPanel();

    // Side 2: the first officer's ids.
    void afterIdentify() override;
    void pollInputs(const InputHandler& handler) override;

    // The clock that times MTRS and FPV presses (tests replace it; null: the system's).
    using TickSource = std::uint32_t (*)();
    void setTickSource(TickSource source);

private:
    void onSwitch(const InputHandler& handler, int index, int value);
    void onRotary(const InputHandler& handler, int index, int value);
    void stepSelector(const InputHandler& handler, int position, int& current, int& last, int knob);
    int switchState(int index) const;
    void setSwitchState(int index, int state);

    TickSource ticks_;
    // When MTRS or FPV went down (one press time serves both buttons).
    std::uint32_t pressedAt_ = 0;
    bool baroKnobUsed_ = false;
    bool minsKnobUsed_ = false;
    bool started_ = false;
    int rangeCurrent_ = 0, rangeLast_ = 0;
    int modeCurrent_ = 0, modeLast_ = 0;
};
