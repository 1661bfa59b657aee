/*
 * Describes the panel's inputs as two id tables, which the constructor turns into inventory
 * records; reading them is left to the base class. An id's place in its table is the index of its
 * switch or knob, so entries must not be moved or dropped. The two display controllers repeat one
 * switch layout.
 */
#include "interface/devices/DeviceGuidancePanel.h"

namespace {
constexpr std::uint16_t kRotaries[] = {
    tok::GP_RCRS,  tok::GP_VSSEL,      tok::GP_FPASEL,     tok::GP_ALTSEL,       tok::GP_SPEEDSEL, tok::GP_HDGSEL,
    tok::GP_LCRS,  tok::DCR_MINIMUNS,  tok::DCR_BAROSET,   tok::DCL_MINIMUNS,    tok::DCL_BAROSET,
};
// Holds the place of an index without a function, so that the ids after it keep theirs. DCR_FMS
// stands at 40 and DCL_FMS at 56: each DCL switch lies 16 above its DCR twin.
constexpr std::uint16_t N = tok::NOT_MAPPED;
// clang-format off
constexpr std::uint16_t kSwitches[] = {
    tok::GP_RFD, tok::GP_VS, tok::GP_FPA, tok::GP_ALT, tok::GP_VNAV, tok::GP_FLCH, tok::GP_AT, tok::GP_AP,
    tok::GP_YD, tok::GP_SRC, tok::GP_HDG, tok::GP_NAV, tok::GP_APP, tok::GP_BANK, tok::GP_LFD, tok::GP_RCRSPUSH,
    N, N, N, N, N, N,
    tok::GP_ALTSELPUSH, N, N,
    tok::GP_SPEEDPUSH, N, N,
    tok::GP_HDGSELPUSH, N, N,
    tok::GP_LCRSPUSH, N, N,
    tok::GP_SPEEDFMS, tok::GP_SPEEDMAN, N, N, N, N,
    tok::DCR_FMS, tok::DCR_VL, tok::DCR_WX, tok::DCR_PREV, tok::DCR_FPR, tok::DCR_HSI, tok::DCR_BRG1, tok::DCR_BRG2,
    N, N,
    tok::DCR_BAROSTD, tok::DCR_MINBARO, tok::DCR_BAROHPA, tok::DCR_MINRA, tok::DCR_BAROIN, N,
    tok::DCL_FMS, tok::DCL_VL, tok::DCL_WX, tok::DCL_PREV, tok::DCL_FPR, tok::DCL_HSI, tok::DCL_BRG1, tok::DCL_BRG2,
    N, N,
    tok::DCL_BAROSTD, tok::DCL_MINBARO, tok::DCL_BAROHPA, tok::DCL_MINRA, tok::DCL_BAROIN, N,
};
// clang-format on
static_assert(std::size(kSwitches) == 72 && std::size(kRotaries) == 11);
}  // namespace

DeviceGuidancePanel::DeviceGuidancePanel() {
    setModelName("GDP190");
    setDisplayName("Guidance Panel E190");
    connected = 0;
    inventory.switches = Inventory::records<SwitchRecord>(kSwitches);
    inventory.rotaries = Inventory::records<RotaryRecord>(kRotaries);
}
