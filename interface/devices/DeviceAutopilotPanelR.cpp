/*
 * Defines this variant's switch order and hands it to the DeviceAutopilotPanel constructor, which
 * builds everything else from the shared tables.
 */
#include "interface/devices/DeviceAutopilotPanelR.h"

namespace {
// clang-format off
constexpr std::uint16_t kSwitches[] = {
    tok::MCP_CMDB, tok::MCP_CWSB, tok::MCP_CMDA, tok::MCP_CWSA, tok::MCP_VS, tok::MCP_ALT, tok::MCP_LNAV,
    tok::MCP_VOR, tok::MCP_APP, tok::MCP_HDG, tok::MCP_VNAV, tok::MCP_LVLCHG, tok::MCP_SPEED, tok::MCP_N1,
    tok::MCP_ALTINT, tok::MCP_SPDINT,
    0, 0, 0, 0, 0, 0,
    tok::MCP_AUX2, tok::MCP_TOGA,
    0, 0, 0, 0, 0, 0,
    tok::MCP_CO, tok::MCP_APDISC, tok::MCP_BANK10, tok::MCP_BANK15, tok::MCP_BANK20, tok::MCP_BANK25,
    tok::MCP_BANK30, tok::MCP_RFD, tok::MCP_LFD, tok::MCP_AT,
};
// clang-format on
static_assert(std::size(kSwitches) == 40);
}  // namespace

// The final argument makes the inherited pollInputs discard events of switches whose id is
// tok::NOT_MAPPED.
DeviceAutopilotPanelR::DeviceAutopilotPanelR() : DeviceAutopilotPanel("APL737R", "APL 737R", kSwitches, true) {}
