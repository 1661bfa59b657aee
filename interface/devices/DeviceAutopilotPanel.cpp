/*
 * Describes the panel in constant tables, builds the inventory from them, and translates between
 * raw events or logic outputs and what the panel shows. A table row's place is the element index
 * used everywhere else, so reordering a table changes which element an event or output reaches.
 * Inputs go from readEvent through pollInputs to the handler. Logic outputs go through
 * setModeOutput, which keeps four flags that symbolCode combines into one symbol.
 */
#include "interface/devices/DeviceAutopilotPanel.h"

namespace {

constexpr std::uint16_t kRotaries[] = {
    tok::MCP_RCRS, tok::MCP_VSSEL, tok::MCP_ALTSEL, tok::MCP_HDGSEL, tok::MCP_IAS, tok::MCP_LCRS, tok::MCP_BANK,
};
// Rows 1 and 2, vertical speed and altitude, are the ones pollInputs scales by index; keep them
// there.
constexpr std::uint16_t kValues[] = {
    tok::MCP_VRCRS, tok::MCP_VVSSEL, tok::MCP_VALTSEL, tok::MCP_VHDGSEL, tok::MCP_VIAS, tok::MCP_VLCRS,
};
constexpr std::uint16_t kLeds[] = {
    tok::MCP_CMDB, tok::MCP_CWSB, tok::MCP_CMDA,   tok::MCP_CWSA,  tok::MCP_VS, tok::MCP_ALT,
    tok::MCP_LNAV, tok::MCP_VOR,  tok::MCP_APP,    tok::MCP_HDG,   tok::MCP_VNAV, tok::MCP_LVLCHG,
    tok::MCP_SPEED, tok::MCP_N1,  tok::MCP_RFD,    tok::MCP_LFD,   tok::MCP_AT,
};
// The order must match the cases in setModeOutput.
constexpr std::uint16_t kLogic[] = {
    tok::MCP_MACH, tok::MCP_NEGVS, tok::MCP_HIDEVS, tok::MCP_HIDEIAS, tok::ELEC_POWERED, tok::OPMODE_VALUE,
};

struct DisplayLayout {
    std::uint16_t id;
    std::int8_t digits;
    std::uint8_t leadingZeros;
    std::int8_t positions[kDisplayDigits];  // from the rightmost digit
};
// Rows 1 and 4 are the windows setModeOutput hides. Position 7 is left out because the symbol uses
// it. The altitude window skips 11: for 12000 the digits 0, 0, 0, 2, 1 go to positions 8, 9, 10,
// 12, 13. Unlisted trailing positions are zero, which is also a real position, but showNumber
// stops at digitCount and does not reach them.
constexpr DisplayLayout kDisplays[] = {
    {.id = tok::MCP_RCRS, .digits = 3, .leadingZeros = 1, .positions = {0, 1, 2}},
    {.id = tok::MCP_VSSEL, .digits = 4, .leadingZeros = 1, .positions = {3, 4, 5, 6}},
    {.id = tok::MCP_ALTSEL, .digits = 5, .leadingZeros = 0, .positions = {8, 9, 10, 12, 13}},
    {.id = tok::MCP_HDGSEL, .digits = 3, .leadingZeros = 1, .positions = {14, 15, 16}},
    {.id = tok::MCP_IAS, .digits = 3, .leadingZeros = 0, .positions = {17, 18, 19}},
    {.id = tok::MCP_LCRS, .digits = 3, .leadingZeros = 1, .positions = {21, 22, 23}},
};

// clang-format off
constexpr std::uint16_t kSwitches[] = {
    tok::MCP_CMDB, tok::MCP_CWSB, tok::MCP_CMDA, tok::MCP_CWSA, tok::MCP_VS, tok::MCP_ALT, tok::MCP_LNAV,
    tok::MCP_VOR, tok::MCP_APP, tok::MCP_HDG, tok::MCP_VNAV, tok::MCP_LVLCHG, tok::MCP_SPEED, tok::MCP_N1,
    tok::MCP_RFD, tok::MCP_LFD, tok::MCP_AT, tok::MCP_APDISC, tok::MCP_ALTINT, tok::MCP_SPDINT, tok::MCP_CO,
    tok::MCP_BANK, tok::MCP_AUX2, tok::MCP_TOGA,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
// clang-format on
static_assert(std::size(kSwitches) == 40);

}  // namespace

DeviceAutopilotPanel::DeviceAutopilotPanel() : DeviceAutopilotPanel("APL737", "APL 737", kSwitches, false) {}

// Shared with the derived panel, which passes its own names and switch table; the other tables are
// common to both.
DeviceAutopilotPanel::DeviceAutopilotPanel(const char* model, const char* displayName,
                                           std::span<const std::uint16_t> switches, bool dropUnmappedSwitches)
    : dropUnmapped_(dropUnmappedSwitches) {
    setModelName(model);
    setDisplayName(displayName);
    connected = 0;
    digitPositions = hidmsg::kDigitPositions;
    inventory.switches = Inventory::records<SwitchRecord>(switches);
    inventory.rotaries = Inventory::records<RotaryRecord>(kRotaries);
    inventory.values = Inventory::records<ValueRecord>(kValues);
    inventory.leds = Inventory::records<LedRecord>(kLeds);
    inventory.logics = Inventory::records<LogicRecord>(kLogic);
    for (const DisplayLayout& layout : kDisplays) {
        DisplayRecord display;
        display.id = layout.id;
        display.digitCount = layout.digits;
        display.leadingZeros = layout.leadingZeros;
        for (int i = 0; i < kDisplayDigits; ++i) display.positions[i] = layout.positions[i];
        display.enabled = 1;
        inventory.displays.push_back(display);
    }
}

void DeviceAutopilotPanel::pollInputs(const InputHandler& handler) {
    int type = 0, index = 0, value = 0;
    if (!readEvent(type, index, value) || !handler) return;
    // A raw altitude of 120 is handed on as 12000. Only value events are scaled, so rotary events
    // with the same indexes pass unchanged.
    if (type == kElementValue && (index == 1 || index == 2)) value *= 100;
    // The index is checked before the lookup, and an index outside the table still reaches the
    // handler.
    if (dropUnmapped_ && type == kElementSwitch && index >= 0 &&
        static_cast<std::size_t>(index) < inventory.switches.size() &&
        inventory.switches[static_cast<std::size_t>(index)].id == tok::NOT_MAPPED)
        return;
    handler(*this, type, index, value);
}

int DeviceAutopilotPanel::symbolCode() const {
    // A hidden vertical speed suppresses its minus sign, even though the negative flag stays set.
    const bool negativeShown = !vsHidden_ && negativeVs_;
    // Mach with the speed window visible gives 0, or 2 with the minus sign; otherwise the codes
    // are 1 and 4. With the initial flags the result is 1. Hiding the speed while mach and a
    // visible negative speed are set changes 2 to 4.
    if (!speedHidden_ && mach_) return negativeShown ? 2 : 0;
    return negativeShown ? 4 : 1;
}

void DeviceAutopilotPanel::updateSymbol() { setDigit(kSymbolPosition, symbolCode()); }

void DeviceAutopilotPanel::setModeOutput(int index, int value) {
    switch (index) {
    case 0:
        mach_ = value != 0;
        updateSymbol();
        break;
    case 1:
        negativeVs_ = value != 0;
        updateSymbol();
        break;
    case 2:
        vsHidden_ = value != 0;
        // The window is switched as well as the flag, since the flag by itself only affects the
        // symbol.
        setDisplayEnabled(1, value == 0);
        updateSymbol();
        break;
    case 3:
        speedHidden_ = value != 0;
        setDisplayEnabled(4, value == 0);
        updateSymbol();
        break;
    case 5:
        setChannel(2, value != 0);
        break;
    default:
        break;  // 4: the panel's power needs nothing
    }
}
