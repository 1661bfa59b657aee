#include "interface/aircraft/Default.h"

#include "interface/aircraft/CommonRows.h"

namespace {

// After the common block. Rows for the same token and position later in the
// table replace earlier ones when maps are loaded: the left display
// controller's baro rows stand twice.
constexpr InputRow kOwnInputs[] = {
    {.actionKind = kActionSimEvent, .token = tok::MCP_RCRS, .position = 0, .event = {.controlNumber = 65664}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_RCRS, .position = 1, .event = {.controlNumber = 65665}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_VSSEL, .position = 0, .event = {.controlNumber = 65895}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_VSSEL, .position = 1, .event = {.controlNumber = 65894}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_ALTSEL, .position = 0, .event = {.controlNumber = 65893}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_ALTSEL, .position = 1, .event = {.controlNumber = 65892}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_HDGSEL, .position = 0, .event = {.controlNumber = 65880}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_HDGSEL, .position = 1, .event = {.controlNumber = 65879}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_IAS, .position = 0, .event = {.controlNumber = 65897}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_IAS, .position = 1, .event = {.controlNumber = 65896}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_LCRS, .position = 0, .event = {.controlNumber = 65662}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_LCRS, .position = 1, .event = {.controlNumber = 65663}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_CMDB, .position = 0, .event = {.controlNumber = 65793}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_CMDA, .position = 0, .event = {.controlNumber = 65580}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_VS, .position = 0, .event = {.controlNumber = 66099}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_ALT, .position = 0, .event = {.controlNumber = 65726}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_VOR, .position = 0, .event = {.controlNumber = 65729}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_APP, .position = 0, .event = {.controlNumber = 65724}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_HDG, .position = 0, .event = {.controlNumber = 65725}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_SPEED, .position = 0, .event = {.controlNumber = 65859}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_LFD, .position = 0, .event = {.controlNumber = 66288}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_LFD, .position = 1, .event = {.controlNumber = 66288}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_AT, .position = 0, .event = {.controlNumber = 65860}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_AT, .position = 1, .event = {.controlNumber = 65860}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_CWSB, .position = 0, .event = {.controlNumber = 66649}},
    {.actionKind = kActionSimEvent, .token = tok::MCP_CWSA, .position = 0, .event = {.controlNumber = 66502}},
    {.actionKind = kActionSimEvent, .token = tok::DCL_BAROSET, .position = 0, .event = {.controlNumber = 65884}},
    {.actionKind = kActionSimEvent, .token = tok::DCL_BAROSET, .position = 1, .event = {.controlNumber = 65883}},
    {.actionKind = kActionSimEvent, .token = tok::GP_RCRS, .position = 0, .event = {.controlNumber = 65664}},
    {.actionKind = kActionSimEvent, .token = tok::GP_RCRS, .position = 1, .event = {.controlNumber = 65665}},
    {.actionKind = kActionSimEvent, .token = tok::GP_VSSEL, .position = 0, .event = {.controlNumber = 65895}},
    {.actionKind = kActionSimEvent, .token = tok::GP_VSSEL, .position = 1, .event = {.controlNumber = 65894}},
    {.actionKind = kActionSimEvent, .token = tok::GP_ALTSEL, .position = 0, .event = {.controlNumber = 65893}},
    {.actionKind = kActionSimEvent, .token = tok::GP_ALTSEL, .position = 1, .event = {.controlNumber = 65892}},
    {.actionKind = kActionSimEvent, .token = tok::GP_HDGSEL, .position = 0, .event = {.controlNumber = 65880}},
    {.actionKind = kActionSimEvent, .token = tok::GP_HDGSEL, .position = 1, .event = {.controlNumber = 65879}},
    {.actionKind = kActionSimEvent, .token = tok::GP_SPEEDSEL, .position = 0, .event = {.controlNumber = 65897}},
    {.actionKind = kActionSimEvent, .token = tok::GP_SPEEDSEL, .position = 1, .event = {.controlNumber = 65896}},
    {.actionKind = kActionSimEvent, .token = tok::GP_LCRS, .position = 0, .event = {.controlNumber = 65662}},
    {.actionKind = kActionSimEvent, .token = tok::GP_LCRS, .position = 1, .event = {.controlNumber = 65663}},
    {.actionKind = kActionSimEvent, .token = tok::DCR_BAROSET, .position = 0, .event = {.controlNumber = 65884}},
    {.actionKind = kActionSimEvent, .token = tok::DCR_BAROSET, .position = 1, .event = {.controlNumber = 65883}},
    {.actionKind = kActionSimEvent, .token = tok::DCR_BAROSTD, .position = 0, .event = {.controlNumber = 65584}},
    {.actionKind = kActionSimEvent, .token = tok::DCL_BAROSET, .position = 0, .event = {.controlNumber = 65884}},
    {.actionKind = kActionSimEvent, .token = tok::DCL_BAROSET, .position = 1, .event = {.controlNumber = 65883}},
    {.actionKind = kActionSimEvent, .token = tok::DCL_BAROSTD, .position = 0, .event = {.controlNumber = 65584}},
    {.actionKind = kActionSimEvent, .token = tok::GP_YD, .position = 0, .event = {.controlNumber = 65793}},
    {.actionKind = kActionSimEvent, .token = tok::GP_AP, .position = 0, .event = {.controlNumber = 65580}},
    {.actionKind = kActionSimEvent, .token = tok::GP_VS, .position = 0, .event = {.controlNumber = 66099}},
    {.actionKind = kActionSimEvent, .token = tok::GP_ALT, .position = 0, .event = {.controlNumber = 65726}},
    {.actionKind = kActionSimEvent, .token = tok::GP_NAV, .position = 0, .event = {.controlNumber = 65729}},
    {.actionKind = kActionSimEvent, .token = tok::GP_APP, .position = 0, .event = {.controlNumber = 65724}},
    {.actionKind = kActionSimEvent, .token = tok::GP_HDG, .position = 0, .event = {.controlNumber = 65725}},
    {.actionKind = kActionSimEvent, .token = tok::GP_SPEEDPUSH, .position = 0, .event = {.controlNumber = 65859}},
    {.actionKind = kActionSimEvent, .token = tok::GP_RFD, .position = 0, .event = {.controlNumber = 66288}},
    {.actionKind = kActionSimEvent, .token = tok::GP_LFD, .position = 0, .event = {.controlNumber = 66288}},
    {.actionKind = kActionSimEvent, .token = tok::GP_AT, .position = 0, .event = {.controlNumber = 65860}},
    {.actionKind = kActionSimEvent, .token = tok::GP_BANK, .position = 0, .event = {.controlNumber = 66649}},
    {.actionKind = kActionSimEvent, .token = tok::GP_SRC, .position = 0, .event = {.controlNumber = 66502}},
};

// After the common block. Source kind 1 rows name simulator variables by
// number; kind 0 rows are computed here (the vertical-speed window).
constexpr OutputRow kOwnOutputs[] = {
    {.sourceKind = kSourceSimVariable, .token = tok::MIP_LIGHT, .address = 10, .flags = 0x02, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_RCRS, .address = 54, .flags = 0x02, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_VSSEL, .address = 120, .flags = 0x40, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_ALTSEL, .address = 109, .flags = 0x02, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_HDGSEL, .address = 107, .flags = 0x02, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_IAS, .address = 116, .flags = 0x02, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_LCRS, .address = 45, .flags = 0x02, .size = 4},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_VOR, .address = 105, .flags = 0x02, .size = 4, .parameter = 1},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_HDG, .address = 106, .flags = 0x02, .size = 4, .parameter = 1},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_APP, .address = 112, .flags = 0x02, .size = 4, .parameter = 1},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_VS, .address = 119, .flags = 0x02, .size = 4, .parameter = 1},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_ALT, .address = 108, .flags = 0x02, .size = 4, .parameter = 1},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_SPEED, .address = 115, .flags = 0x02, .size = 4, .parameter = 1},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_AT, .address = 123, .flags = 0x02, .size = 4, .parameter = 1},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_RFD, .address = 792, .flags = 0x02, .size = 4, .parameter = 1},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_LFD, .address = 792, .flags = 0x02, .size = 4, .parameter = 1},
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_CMDA, .address = 103, .flags = 0x02, .size = 4, .parameter = 1},
    {.sourceKind = kSourceProfile, .token = tok::MCP_NEGVS, .flags = 0x02, .size = 1},
    {.sourceKind = kSourceProfile, .token = tok::MCP_MACH, .flags = 0x02, .size = 1},
    {.sourceKind = kSourceProfile, .token = tok::MCP_HIDEVS, .flags = 0x02, .size = 1},
    {.sourceKind = kSourceProfile, .token = tok::MCP_HIDEIAS, .flags = 0x02, .size = 1},
};

constexpr auto kInputs = joinRows(kCommonInputs, kOwnInputs);
constexpr auto kOutputs = joinRows(kCommonOutputs, kOwnOutputs);
static_assert(kInputs.size() == 84 && kOutputs.size() == 28);

}  // namespace

Default::Default() {
    outputTable = kOutputs.data();
    outputCount = static_cast<int>(kOutputs.size());
    inputTable = kInputs.data();
    inputCount = static_cast<int>(kInputs.size());
}

double Default::deriveValue(int row) {
    const double v = Aircraft::deriveValue(row);
    if (row < 0 || row >= outputCount) return v;
    switch (outputTable[row].token) {
    case tok::MIP_LIGHT:
        return v == 0 ? 0 : 30;  // the panels' backlight level
    case tok::MCP_VSSEL: {
        // Beyond what the window can show, the window goes blank.
        const bool shown = !(v < -9900 || v > 9900);
        const double result = shown ? v : 0;
        publish(findOutputRow(tok::MCP_NEGVS), shown && v < 0 ? 1 : 0);
        publish(findOutputRow(tok::MCP_HIDEVS), result == 0 ? 1 : 0);
        return result;
    }
    case tok::MCP_NEGVS: {
        const double n = valueAt(findOutputRow(tok::MCP_VSSEL)) < 0 ? 1 : 0;
        publish(row, n);
        return n;
    }
    case tok::MCP_HIDEVS:
        if (v == 0) publish(findOutputRow(tok::MCP_NEGVS), valueAt(findOutputRow(tok::MCP_VSSEL)) < 0 ? 1 : 0);
        return v;
    default:
        return v;
    }
}
