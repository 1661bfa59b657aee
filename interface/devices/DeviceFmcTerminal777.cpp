/*
 * Lists the ids of the 777 terminal's keys, LEDs and screen lines for three CDUs and hands them to
 * the base class. One macro builds the three key lists, so a key has the same index in each and
 * only its id depends on the side. The base class starts with the first set and changes over on
 * identification.
 */
#include "interface/devices/DeviceFmcTerminal777.h"

namespace {
// clang-format off
#define KR_FMT777_KEYS(P) \
    KR_CDU_LETTERS(P), tok::P##_KEY_SP, tok::P##_KEY_DEL, tok::P##_KEY_SLASH, tok::P##_KEY_CLR, KR_CDU_DIGITS(P), \
    tok::P##_KEY_INITREF, tok::P##_KEY_RTE, tok::P##_KEY_DEPARR, tok::P##_KEY_ALTN, tok::P##_KEY_VNAV, \
    tok::P##_KEY_FIX, tok::P##_KEY_LEGS, tok::P##_KEY_HOLD, tok::P##_KEY_FMCCOMM, tok::P##_KEY_PROG, \
    tok::P##_KEY_MENU, tok::P##_KEY_NAVRAD, tok::P##_KEY_PREVP, tok::P##_KEY_NEXTP, tok::P##_KEY_EXEC, \
    KR_CDU_LINE_KEYS(P)
// clang-format on
constexpr std::uint16_t kKeys1[] = {KR_FMT777_KEYS(CDU1)};
constexpr std::uint16_t kKeys2[] = {KR_FMT777_KEYS(CDU2)};
constexpr std::uint16_t kKeys3[] = {KR_FMT777_KEYS(CDU3)};
constexpr std::uint16_t kLeds1[] = {KR_CDU_LEDS(CDU1)};
constexpr std::uint16_t kLeds2[] = {KR_CDU_LEDS(CDU2)};
constexpr std::uint16_t kLeds3[] = {KR_CDU_LEDS(CDU3)};
constexpr std::uint16_t kData1[] = {KR_CDU_DATA(CDU1)};
constexpr std::uint16_t kData2[] = {KR_CDU_DATA(CDU2)};
constexpr std::uint16_t kData3[] = {KR_CDU_DATA(CDU3)};
static_assert(std::size(kKeys1) == 69 && std::size(kKeys3) == 69);
// The letters take 0 to 25, then SP, DEL and SLASH put CLR at 29. The twelve digit keys fill 30 to
// 41, so INITREF is 42 and RTE 43.
static_assert(kKeys1[43] == tok::CDU1_KEY_RTE && kKeys1[DeviceFmcTerminal::kClrKey] == tok::CDU1_KEY_CLR);

constexpr CduTables kFirst{kKeys1, kLeds1, kData1};
constexpr CduTables kSecond{kKeys2, kLeds2, kData2};
constexpr CduTables kThird{kKeys3, kLeds3, kData3};
}  // namespace

DeviceFmcTerminal777::DeviceFmcTerminal777()
    : DeviceFmcTerminal("Kestrova CDU 777", "FMT7", kFirst, &kSecond, &kThird) {}
