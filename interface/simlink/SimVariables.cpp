/*
 * Supplies the SimConnect name and units for a simulator variable, looked up by number or by name
 * in one constant table. Both searches go from the top and return a pointer into the table, which
 * stays valid for the whole run and is not the caller's to free.
 */
#include "interface/simlink/SimVariables.h"

#include <cctype>

// Order matters where entries repeat: records 0 and 6 share number 10 and differ only in letter
// case, so both lookups give record 0.
constexpr SimVariable kSimVariables[kSimVariableCount] = {
    {10, "Light Panel", "bool"},
    {332, "GEAR CENTER POSITION", "Percent Over 100"},
    {76, "Kohlsman setting hg", "inHg"},
    {73, "Plane Altitude", "feet"},
    {71, "Plane Latitude", "degrees"},
    {72, "Plane Longitude", "degrees"},
    {10, "LIGHT PANEL", "bool"},
    {108, "AUTOPILOT ALTITUDE LOCK", "bool"},
    {109, "AUTOPILOT ALTITUDE LOCK VAR", "feet"},
    {45, "NAV OBS:1", "degrees"},
    {54, "NAV OBS:2", "degrees"},
    {105, "AUTOPILOT NAV1 LOCK", "bool"},
    {106, "AUTOPILOT HEADING LOCK", "bool"},
    {107, "AUTOPILOT HEADING LOCK DIR", "degrees"},
    {115, "AUTOPILOT AIRSPEED HOLD", "bool"},
    {118, "AUTOPILOT MACH HOLD VAR", "number"},
    {116, "AUTOPILOT AIRSPEED HOLD VAR", "knots"},
    {119, "AUTOPILOT VERTICAL HOLD", "bool"},
    {120, "AUTOPILOT VERTICAL HOLD VAR", "Feet/minute"},
    {112, "AUTOPILOT APPROACH HOLD", "bool"},
    {792, "AUTOPILOT FLIGHT DIRECTOR ACTIVE", "bool"},
    {103, "AUTOPILOT MASTER", "bool"},
    {123, "AUTOPILOT THROTTLE ARM", "bool"},
    {24, "NAV ACTIVE FREQUENCY:1", "MHz"},
    {27, "NAV ACTIVE FREQUENCY:2", "MHz"},
    {872, "NAV STANDBY FREQUENCY:1", "MHz"},
    {873, "NAV STANDBY FREQUENCY:2", "MHz"},
    {23, "COM ACTIVE FREQUENCY:1", "Frequency BCD16"},
    {870, "COM ACTIVE FREQUENCY:2", "Frequency BCD16"},
    {617, "COM STANDBY FREQUENCY:1", "Frequency BCD16"},
    {871, "COM STANDBY FREQUENCY:2", "Frequency BCD16"},
    {16, "ADF ACTIVE FREQUENCY:1", "Frequency ADF BCD32"},
    {1009, "ADF2 ACTIVE FREQUENCY:2", "Frequency ADF BCD32"},
    {1010, "ADF STANDBY FREQUENCY:1", "Hz"},
    {1011, "ADF2 STANDBY FREQUENCY:2", "Hz"},
    // Records 35 to 45 are unused and stay zero.
};

// The test for an empty name keeps number 0 from matching the zero records at the end.
const SimVariable* LookupSimVariable(std::uint32_t number) {
    for (const SimVariable& v : kSimVariables)
        if (v.name[0] != 0 && v.number == number) return &v;
    return nullptr;
}

// The whole name must match, index included: "plane altitude" gives record 3 in feet, while "NAV
// OBS" without ":1" or ":2" gives null. A null or empty name is turned away first.
const SimVariable* findSimVariableByName(const char* name) {
    if (!name || !*name) return nullptr;
    for (const SimVariable& v : kSimVariables) {
        std::size_t i = 0;
        // Afterwards i is the length of the common beginning, and the names are equal only if both
        // end there.
        while (v.name[i] && name[i] &&
               std::tolower(static_cast<unsigned char>(v.name[i])) == std::tolower(static_cast<unsigned char>(name[i])))
            ++i;
        if (v.name[0] && !v.name[i] && !name[i]) return &v;
    }
    return nullptr;
}
