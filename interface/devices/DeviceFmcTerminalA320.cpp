#include "interface/devices/DeviceFmcTerminalA320.h"

namespace {
// clang-format off
constexpr std::uint16_t kKeys1[] = {
    KR_CDU_LETTERS(CDU1), tok::CDU1_KEY_SLASH, tok::CDU1_KEY_SP, tok::CDU1_KEY_OVFLY, tok::CDU1_KEY_CLR,
    KR_CDU_DIGITS(CDU1), KR_CDU_LINE_KEYS(CDU1),
    tok::CDU1_KEY_DIR, tok::CDU1_KEY_PROG, tok::CDU1_KEY_PERF, tok::CDU1_KEY_INIT, tok::CDU1_KEY_DATA,
    tok::NOT_MAPPED, tok::CDU1_KEY_FPLN, tok::CDU1_KEY_RAD, tok::CDU1_KEY_FUEL, tok::CDU1_KEY_SPLN,
    tok::CDU1_KEY_ATC, tok::CDU1_KEY_MENU, tok::CDU1_KEY_ARPRT, tok::NOT_MAPPED, tok::CDU1_KEY_LEFT,
    tok::CDU1_KEY_UP, tok::CDU1_KEY_RIGHT, tok::CDU1_KEY_DOWN, tok::CDU1_KEY_BRT, tok::CDU1_KEY_DIM,
};
// The second A320 CDU: every key whose function has a second-CDU token gets it,
// at the key's own index; the A320-only keys (overfly, direct, the page keys
// without a 737 counterpart, the arrows, brightness) have none and stay unbound.
constexpr std::uint16_t kKeys2[] = {
    KR_CDU_LETTERS(CDU2), tok::CDU2_KEY_SLASH, tok::CDU2_KEY_SP, tok::NOT_MAPPED, tok::CDU2_KEY_CLR,
    KR_CDU_DIGITS(CDU2), KR_CDU_LINE_KEYS(CDU2),
    tok::NOT_MAPPED, tok::CDU2_KEY_PROG, tok::NOT_MAPPED, tok::NOT_MAPPED, tok::NOT_MAPPED,
    tok::NOT_MAPPED, tok::NOT_MAPPED, tok::NOT_MAPPED, tok::NOT_MAPPED, tok::NOT_MAPPED,
    tok::NOT_MAPPED, tok::CDU2_KEY_MENU, tok::NOT_MAPPED, tok::NOT_MAPPED, tok::NOT_MAPPED,
    tok::NOT_MAPPED, tok::NOT_MAPPED, tok::NOT_MAPPED, tok::NOT_MAPPED, tok::NOT_MAPPED,
};
// clang-format on
constexpr std::uint16_t kLeds1[] = {KR_CDU_LEDS(CDU1)};
constexpr std::uint16_t kLeds2[] = {KR_CDU_LEDS(CDU2)};
constexpr std::uint16_t kData1[] = {KR_CDU_DATA(CDU1)};
constexpr std::uint16_t kData2[] = {KR_CDU_DATA(CDU2)};
static_assert(std::size(kKeys1) == 74 && std::size(kKeys2) == 74);
static_assert(kKeys1[DeviceFmcTerminal::kClrKey] == tok::CDU1_KEY_CLR &&
              kKeys2[DeviceFmcTerminal::kClrKey] == tok::CDU2_KEY_CLR);

constexpr CduTables kFirst{kKeys1, kLeds1, kData1};
constexpr CduTables kSecond{kKeys2, kLeds2, kData2};
}  // namespace

DeviceFmcTerminalA320::DeviceFmcTerminalA320()
    : DeviceFmcTerminal("Kestrova CDU A320", "FMTA320", kFirst, &kSecond, nullptr) {}
