/*
 * Turns the panel's raw switch and knob events into the events the handler expects. pollInputs
 * first reports the fixed settings, then reads one event, renumbers it for later hardware and
 * passes it to onSwitch or onRotary. Those two cooperate through the stored state of the STD and
 * RST buttons and the knob-used flags: the state tells a turn that the button is held, and the
 * flag tells the release that a turn took place. Selector positions become knob steps.
 * afterIdentify should run before events are served, because the side decides the element ids.
 */
#include "interface/devices/DeviceDisplayPanel.h"

#include "platform/Clock.h"

namespace {

// clang-format off
#define KR_EFIS_SWITCHES(P) \
    tok::P##_TERR, tok::P##_POS, tok::P##_DATA, tok::P##_ARPT, tok::P##_WPT, tok::P##_STA, tok::P##_WXR, \
    tok::P##_TFC, tok::P##_R5, tok::P##_R10, tok::P##_R20, tok::P##_R40, tok::P##_R80, tok::P##_R160, \
    tok::P##_R320, tok::P##_CTR, tok::P##_APP, tok::P##_VOR, tok::P##_MAP, tok::P##_PLN, tok::P##_ADF1, \
    tok::P##_VOR1, tok::P##_ADF2, tok::P##_VOR2, tok::P##_OFF1, tok::P##_OFF2, tok::NOT_MAPPED, tok::NOT_MAPPED, \
    tok::P##_STD, tok::P##_MTRS, tok::P##_BAROIN, tok::P##_R640, tok::P##_BAROHPA, tok::NOT_MAPPED, \
    tok::NOT_MAPPED, tok::NOT_MAPPED, tok::P##_RST, tok::P##_FPV, tok::P##_MINSBARO, tok::P##_MINSRADIO
#define KR_EFIS_KNOBS(P) \
    tok::P##_BAROTYPE, tok::P##_BARO, tok::P##_MINSTYPE, tok::P##_MINS, tok::P##_RNG, tok::P##_MODE
// clang-format on

constexpr std::uint16_t kSwitches1[] = {KR_EFIS_SWITCHES(EFIS1)};
// Both sides expand the same macro, so an index means the same element on either, and
// afterIdentify can swap ids row by row.
constexpr std::uint16_t kSwitches2[] = {KR_EFIS_SWITCHES(EFIS2)};
constexpr std::uint16_t kKnobs1[] = {KR_EFIS_KNOBS(EFIS1)};
constexpr std::uint16_t kKnobs2[] = {KR_EFIS_KNOBS(EFIS2)};
static_assert(std::size(kSwitches1) == 40 && std::size(kSwitches2) == 40);
// Ties the index constants in the class to the table's order; moving STD or MINSRADIO in the list
// stops the build.
static_assert(kSwitches1[DeviceDisplayPanel::kStd] == tok::EFIS1_STD &&
              kSwitches2[DeviceDisplayPanel::kMinsRadio] == tok::EFIS2_MINSRADIO);

// Switch numbering of the later hardware, translated to the indexes above.
constexpr int kRenumberedSwitch(int i) {
    // Translate a raw index exactly once: 25 becomes 28 (STD), but a second pass would turn 28
    // into 37 (FPV).
    switch (i) {
    case 15: return 31;
    case 25: return 28;
    case 27: return 36;
    case 28: return 37;
    case 36: return 7;
    case 37: return 15;
    default: return i;
    }
}
// Six raw knob indexes fold into two: 0, 2 and 4 become 1 (BARO), while 1, 3 and 5 become 3
// (MINS).
constexpr int kRenumberedKnob[] = {1, 3, 1, 3, 1, 3};

}  // namespace

// A null source restores the platform clock, so ticks_ can be called without a check.
void DeviceDisplayPanel::setTickSource(TickSource source) { ticks_ = source ? source : platform::tickCount; }

DeviceDisplayPanel::DeviceDisplayPanel() : ticks_(platform::tickCount) {
    setModelName("DSP737");
    setDisplayName("DSP Control 737");
    connected = 0;
    inventory.switches = Inventory::records<SwitchRecord>(kSwitches1);
    inventory.rotaries = Inventory::records<RotaryRecord>(kKnobs1);
}

void DeviceDisplayPanel::afterIdentify() {
    // The constructor has already filled in the first side's ids. Only ids are replaced here; the
    // other fields of the records stay.
    if (side != 2) return;
    for (std::size_t i = 0; i < inventory.switches.size() && i < std::size(kSwitches2); ++i)
        inventory.switches[i].id = kSwitches2[i];
    for (std::size_t i = 0; i < inventory.rotaries.size() && i < std::size(kKnobs2); ++i)
        inventory.rotaries[i].id = kKnobs2[i];
}

int DeviceDisplayPanel::switchState(int index) const {
    // The index is not checked; callers pass only the STD and RST indexes.
    return inventory.switches[static_cast<std::size_t>(index)].state;
}

void DeviceDisplayPanel::setSwitchState(int index, int state) {
    inventory.switches[static_cast<std::size_t>(index)].state = static_cast<std::int8_t>(state);
}

void DeviceDisplayPanel::pollInputs(const InputHandler& handler) {
    if (!handler) return;
    // Reported once, before the first read, and even if no event is waiting. Without a handler the
    // method returns earlier, so the report is still due later.
    if (!started_) {
        if (settings.fixedBaroMode == 1) handler(*this, kElementSwitch, kBaroHpa, 1);
        if (settings.fixedBaroMode == 2) handler(*this, kElementSwitch, kBaroIn, 1);
        if (settings.fixedMinsMode == 1) handler(*this, kElementSwitch, kMinsRadio, 1);
        if (settings.fixedMinsMode == 2) handler(*this, kElementSwitch, kMinsBaro, 1);
        started_ = true;
    }
    int type = 0, index = 0, value = 0;
    if (!readEvent(type, index, value)) return;
    if (type == kElementSwitch) {
        if (hwVersion >= kRenumberedHardware) {
            index = kRenumberedSwitch(index);
            // Here one contact stands for both units: BAROIN at 1 first reports BAROHPA as 0, then
            // onSwitch reports BAROIN itself. The minimums pair works the same way.
            if (index == kBaroIn) handler(*this, kElementSwitch, kBaroHpa, 1 - value);
            if (index == kMinsBaro) handler(*this, kElementSwitch, kMinsRadio, 1 - value);
        }
        onSwitch(handler, index, value);
    } else if (type == kElementRotary) {
        // Indexes outside the table pass through unchanged.
        if (hwVersion >= kRenumberedHardware && index >= 0 && index < static_cast<int>(std::size(kRenumberedKnob)))
            index = kRenumberedKnob[index];
        onRotary(handler, index, value);
    } else {
        handler(*this, type, index, value);
    }
}

void DeviceDisplayPanel::stepSelector(const InputHandler& handler, int position, int& current, int& last, int knob) {
    current = position;
    // A change gives a single step whatever its distance: from 2 to 5 sends one -1, and back to 2
    // sends one +1. An unchanged position sends nothing.
    if (current < last) handler(*this, kElementRotary, knob, 1);
    if (current > last) handler(*this, kElementRotary, knob, -1);
    last = current;
}

void DeviceDisplayPanel::onSwitch(const InputHandler& handler, int index, int value) {
    // The selector's OFF position is on when neither of its other positions is.
    if (index == kAdf1 || index == kVor1) handler(*this, kElementSwitch, kOff1, 1 - value);
    if (index == kAdf2 || index == kVor2) handler(*this, kElementSwitch, kOff2, 1 - value);

    // STD and RST: a press that turned the knob meanwhile was a unit change, not
    // a press of the button.
    auto knobButton = [&](bool& knobUsed) {
        // A press is only remembered, for onRotary to see. A plain release then sends 1 and 0
        // together; after a knob turn it sends just the 0 and clears the flag.
        if (value) {
            setSwitchState(index, 1);
            return;
        }
        if (knobUsed)
            knobUsed = false;
        else
            handler(*this, kElementSwitch, index, 1);
        handler(*this, kElementSwitch, index, 0);
        setSwitchState(index, 0);
    };
    // With a fixed mode the knob cannot change the unit, so the button falls through and is
    // reported as an ordinary switch.
    if (index == kStd && !settings.fixedBaroMode) return knobButton(baroKnobUsed_);
    if (index == kRst && !settings.fixedMinsMode) return knobButton(minsKnobUsed_);

    // MTRS and FPV: held over 2 s they stand for TFC and CTR.
    auto longPress = [&](int longIndex) {
        if (value) {
            pressedAt_ = ticks_();
            return;
        }
        // The choice needs the release time, so nothing is reported while the button is down.
        // Exactly kLongPressMs still counts as short.
        const int reported = ticks_() - pressedAt_ > kLongPressMs ? longIndex : index;
        handler(*this, kElementSwitch, reported, 1);
        handler(*this, kElementSwitch, reported, 0);
    };
    if (index == kMtrs) return longPress(kTfc);
    if (index == kFpv) return longPress(kCtr);

    // R640 lies apart from the other range indexes in the table, so its step is made here.
    // Arriving from position 6 sends one -1 and records 7; a later return to 6 then gives +1
    // through stepSelector.
    if (index == kR640 && rangeLast_ == 6) {
        handler(*this, kElementRotary, kKnobRange, -1);
        rangeCurrent_ = rangeLast_ = 7;
    }
    // A contact that opens passes the current position, so only the closing contact moves the
    // selector.
    if (index >= kRangeFirst && index <= kRangeLast)
        stepSelector(handler, value ? index - kRangeFirst : rangeCurrent_, rangeCurrent_, rangeLast_, kKnobRange);
    if (index >= kModeFirst && index <= kModeLast)
        stepSelector(handler, value ? index - kModeFirst : modeCurrent_, modeCurrent_, modeLast_, kKnobMode);
    // Selector contacts are reported as switches too, after any knob step.
    handler(*this, kElementSwitch, index, value);
}

void DeviceDisplayPanel::onRotary(const InputHandler& handler, int index, int value) {
    // Turning the knob while its button is held switches the unit or reference.
    if (index == kKnobBaro && !settings.fixedBaroMode && switchState(kStd) == 1) {
        // Makes the button's release skip its press report.
        baroKnobUsed_ = true;
        if (value > 0) {
            // The old unit goes off before the new one comes on, so the handler is not told that
            // both are on.
            handler(*this, kElementSwitch, kBaroIn, 0);
            handler(*this, kElementSwitch, kBaroHpa, 1);
        } else {
            handler(*this, kElementSwitch, kBaroHpa, 0);
            handler(*this, kElementSwitch, kBaroIn, 1);
        }
        // The turn is used up by the unit change and is not passed on as a rotary event.
        return;
    }
    if (index == kKnobMins && !settings.fixedMinsMode && switchState(kRst) == 1) {
        minsKnobUsed_ = true;
        // Direction matters: a positive turn selects MINSBARO, any other MINSRADIO.
        if (value > 0) {
            handler(*this, kElementSwitch, kMinsRadio, 0);
            handler(*this, kElementSwitch, kMinsBaro, 1);
        } else {
            handler(*this, kElementSwitch, kMinsBaro, 0);
            handler(*this, kElementSwitch, kMinsRadio, 1);
        }
        return;
    }
    handler(*this, kElementRotary, index, value);
}
