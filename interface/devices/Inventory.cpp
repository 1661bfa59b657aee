/*
 * Finds elements by token id or by index across the typed record arrays. findInput and findOutput
 * turn an id and a type into an index, and inputBindings turns an index into the pointer through
 * which a map's rows are stored. The local templates hold the search, the range check and the
 * clearing once for the differently typed arrays.
 */
#include "interface/devices/Inventory.h"

namespace {
// With a repeated id the lowest index wins. The record's 16-bit id is widened for the comparison,
// so 0x10005 does not match id 5. Id 0 would match the first unmapped record, so a caller has to
// skip token 0 before searching.
template <class R>
int findId(const std::vector<R>& records, std::uint32_t id) {
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].id == id) return static_cast<int>(i);
    return -1;
}

// Serves both the const and the mutable inventory.
template <class Records>
auto bindingsAt(Records& records, int index) -> decltype(&records[0].bindings) {
    // Lets a caller pass a failed search's -1 straight in and get null back.
    if (index < 0 || static_cast<std::size_t>(index) >= records.size()) return nullptr;
    return &records[static_cast<std::size_t>(index)].bindings;
}

// A const inventory gives pointers to const bindings. They point into the vectors and dangle once
// the array is resized.
template <class Self>
auto bindingsOf(Self& inventory, int type, int index) -> decltype(bindingsAt(inventory.switches, index)) {
    switch (type) {
    case kElementRotary: return bindingsAt(inventory.rotaries, index);
    case kElementSwitch: return bindingsAt(inventory.switches, index);
    case kElementAxis: return bindingsAt(inventory.axes, index);
    case kElementValue: return bindingsAt(inventory.values, index);
    default: return nullptr;
    }
}

template <class R>
void clearAll(std::vector<R>& records) {
    for (R& r : records) r.bindings.clear();
}
}  // namespace

int Inventory::findInput(std::uint32_t id, int type) const {
    switch (type) {
    case kElementRotary: return findId(rotaries, id);
    case kElementSwitch: return findId(switches, id);
    case kElementAxis: return findId(axes, id);
    case kElementValue: return findId(values, id);
    default: return -1;
    }
}

int Inventory::findOutput(std::uint32_t id, int type) const {
    switch (type) {
    case kElementLed: return findId(leds, id);
    case kElementDisplay: return findId(displays, id);
    case kElementBacklight: return id == kBacklightId ? 0 : -1;
    case kElementLogic: return findId(logics, id);
    case kElementServo: return findId(servos, id);
    case kElementValue: return findId(values, id);
    case kElementData: return findId(data, id);
    default: return -1;
    }
}

int Inventory::count(int type) const {
    switch (type) {
    case kElementRotary: return static_cast<int>(rotaries.size());
    case kElementSwitch: return static_cast<int>(switches.size());
    case kElementLed: return static_cast<int>(leds.size());
    case kElementDisplay: return static_cast<int>(displays.size());
    case kElementBacklight: return 1;
    case kElementAxis: return static_cast<int>(axes.size());
    case kElementLogic: return static_cast<int>(logics.size());
    case kElementServo: return static_cast<int>(servos.size());
    case kElementValue: return static_cast<int>(values.size());
    case kElementData: return static_cast<int>(data.size());
    default: return 0;
    }
}

InputBindings* Inventory::inputBindings(int type, int index) { return bindingsOf(*this, type, index); }

const InputBindings* Inventory::inputBindings(int type, int index) const { return bindingsOf(*this, type, index); }

// Only the bindings go; the states and last values in the records stay.
void Inventory::clearInputBindings() {
    clearAll(rotaries);
    clearAll(switches);
    clearAll(axes);
    clearAll(values);
}
