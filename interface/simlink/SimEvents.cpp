/*
 * Translates between the simulator's control numbers and SimConnect event names through one
 * constant table. Both lookups scan the rows from the top and return a row index rather than a
 * pointer, so a caller reads the other half of the pair from kSimEvents. For example, 65580 and
 * "ap_master" both give row 9.
 */
#include "interface/simlink/SimEvents.h"

#include <cctype>

// All 61 rows are filled and must stay so: a row left zero would be matched by control number 0
// and by an empty name. The rows are in no numeric order, so a binary search would not work here.
constexpr SimEvent kSimEvents[kSimEventCount] = {
    {65794, "PAUSE_ON"},
    {65795, "PAUSE_OFF"},
    {66099, "AP_VS_HOLD"},
    {65726, "AP_ALT_HOLD"},
    {65725, "AP_HDG_HOLD"},
    {65859, "AP_AIRSPEED_HOLD"},
    {65724, "AP_APR_HOLD"},
    {65729, "AP_NAV1_HOLD"},
    {65793, "YAW_DAMPER_TOGGLE"},
    {65580, "AP_MASTER"},
    {65860, "AUTO_THROTTLE_ARM"},
    {66288, "TOGGLE_FLIGHT_DIRECTOR"},
    {65894, "AP_VS_VAR_INC"},
    {65895, "AP_VS_VAR_DEC"},
    {65892, "AP_ALT_VAR_INC"},
    {65893, "AP_ALT_VAR_DEC"},
    {65879, "HEADING_BUG_INC"},
    {65880, "HEADING_BUG_DEC"},
    {65896, "AP_SPD_VAR_INC"},
    {65897, "AP_SPD_VAR_DEC"},
    {65663, "VOR1_OBI_INC"},
    {65662, "VOR1_OBI_DEC"},
    {65665, "VOR2_OBI_INC"},
    {65664, "VOR2_OBI_DEC"},
    {65584, "BAROMETRIC"},
    {65883, "KOHLSMAN_INC"},
    {65884, "KOHLSMAN_DEC"},
    {66322, "DECREASE_DECISION_HEIGHT"},
    {66321, "INCREASE_DECISION_HEIGHT"},
    {65762, "AXIS_ELEVATOR_SET"},
    {65763, "AXIS_AILERONS_SET"},
    {65764, "AXIS_RUDDER_SET"},
    {65697, "THROTTLE_SET"},
    {65773, "MIXTURE_SET"},
    {65767, "AXIS_PROPELLER_SET"},
    {65698, "FLAPS_SET"},
    {65786, "SPOILERS_SET"},
    {66079, "GEAR_UP"},
    {66080, "GEAR_DOWN"},
    {65595, "FLAPS_UP"},
    {65603, "FLAPS_DOWN"},
    {65588, "BRAKES"},
    {65615, "ELEV_TRIM_UP"},
    {65607, "ELEV_TRIM_DN"},
    {66387, "AXIS_LEFT_BRAKE_SET"},
    {66388, "AXIS_RIGHT_BRAKE_SET"},
    {66649, "AP_MAX_BANK_INC"},
    {66502, "AP_NAV_SELECT_SET"},
    {66448, "NAV1_RADIO_SWAP"},
    {65708, "NAV1_RADIO_SET"},
    {66447, "NAV1_STBY_SET"},
    {66452, "NAV2_RADIO_SWAP"},
    {65709, "NAV2_RADIO_SET"},
    {66451, "NAV2_STBY_SET"},
    {65707, "COM_RADIO_SET"},
    {66371, "COM_STBY_RADIO_SET"},
    {66442, "COM2_RADIO_SET"},
    {66443, "COM2_STBY_RADIO_SET"},
    {66479, "ADF_COMPLETE_SET"},
    {66556, "ADF2_COMPLETE_SET"},
    {65715, "XPNDR_SET"},
};

int findSimEvent(std::uint32_t controlNumber) {
    for (int i = 0; i < kSimEventCount; ++i)
        if (kSimEvents[i].controlNumber == controlNumber) return i;
    return -1;
}

int findSimEventByName(const char* name) {
    if (!name) return -1;
    for (int i = 0; i < kSimEventCount; ++i) {
        const char* a = kSimEvents[i].name;
        const char* b = name;
        // The walk stops at the first difference or at the end of the shorter name, and neither
        // pointer passes its terminator.
        while (*a && *b && std::toupper(static_cast<unsigned char>(*a)) == std::toupper(static_cast<unsigned char>(*b))) {
            ++a;
            ++b;
        }
        // Both names must have ended, so a mere prefix fails: "FLAPS" stops while "FLAPS_UP" still
        // has "_UP" left.
        if (*a == 0 && *b == 0) return i;
    }
    return -1;
}
