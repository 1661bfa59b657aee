/*
 * Describes a NAV radio panel by three token tables, from which the constructor builds the switch,
 * rotary and value records of the inventory; a change to the panel's elements is therefore made in
 * the tables.
 */
#include "interface/devices/DeviceNavRadio.h"

namespace {
constexpr std::uint16_t kSwitches[] = {tok::NAV1_TRF, tok::NAV1_TEST, tok::NAV2_TRF, tok::NAV2_TEST};
constexpr std::uint16_t kRotaries[] = {tok::NAV_ROTSTBYDEC, tok::NAV_ROTSTBYINT};
constexpr std::uint16_t kValues[] = {
    tok::NAV1_STBYINT, tok::NAV1_STBYDEC, tok::NAV1_ACTVINT, tok::NAV1_ACTVDEC, tok::NAV1_STBYFREQ, tok::NAV1_ACTVFREQ,
};
}  // namespace

DeviceNavRadio::DeviceNavRadio() {
    setModelName("NRD737");
    setDisplayName("NRD 737");
    connected = 0;
    inventory.switches = Inventory::records<SwitchRecord>(kSwitches);
    inventory.rotaries = Inventory::records<RotaryRecord>(kRotaries);
    inventory.values = Inventory::records<ValueRecord>(kValues);
}
