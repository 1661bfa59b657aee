#pragma once
// The CDU terminals: an FMC screen and keyboard over text lines. Keys arrive as
// switch events (presses only; CLR also gets a release), LEDs and screen lines go
// out as text. Which of the cockpit's CDUs a terminal is comes with its
// identification (`side`: 0 first, 1 second, 2 third) and selects the ids of its
// keys, LEDs and screen lines.
#include <cstdint>
#include <span>

#include "interface/devices/IPDevice.h"

// Key, LED and data output ids of one CDU of a terminal layout.
struct CduTables {
    std::span<const std::uint16_t> keys;
    std::span<const std::uint16_t> leds;
    std::span<const std::uint16_t> data;
};

class DeviceFmcTerminal : public IPDevice {
public:
    static constexpr int kClrKey = 29;  // in every layout
    static constexpr int kMaxText = 127;

    // Sets `connected` and sends the greeting screen.
    int markConnected() override;
    // One readEvent, reported; a CLR press is followed by its release.
    void pollInputs(const InputHandler& handler) override;
    // The text and "\n" (the index does not matter: the line names its place). With
    // FMTLOG on, the text is also logged, every "%" shown as "$".
    void sendText(int index, const char* text) override;
    // Applies the second or third CDU's ids for side 1 or 2.
    void afterIdentify() override;

protected:
    // `first` fills the inventory; `second` and `third` (may be null) serve sides 1
    // and 2.
    DeviceFmcTerminal(const char* displayName, const char* model, const CduTables& first, const CduTables* second,
                      const CduTables* third);

private:
    const CduTables* second_;
    const CduTables* third_;
};

// Id lists shared by the layouts, for one CDU prefix (CDU1, CDU2, CDU3).
// clang-format off
#define KR_CDU_LETTERS(P) \
    tok::P##_KEY_A, tok::P##_KEY_B, tok::P##_KEY_C, tok::P##_KEY_D, tok::P##_KEY_E, tok::P##_KEY_F, \
    tok::P##_KEY_G, tok::P##_KEY_H, tok::P##_KEY_I, tok::P##_KEY_J, tok::P##_KEY_K, tok::P##_KEY_L, \
    tok::P##_KEY_M, tok::P##_KEY_N, tok::P##_KEY_O, tok::P##_KEY_P, tok::P##_KEY_Q, tok::P##_KEY_R, \
    tok::P##_KEY_S, tok::P##_KEY_T, tok::P##_KEY_U, tok::P##_KEY_V, tok::P##_KEY_W, tok::P##_KEY_X, \
    tok::P##_KEY_Y, tok::P##_KEY_Z
#define KR_CDU_DIGITS(P) \
    tok::P##_KEY_1, tok::P##_KEY_2, tok::P##_KEY_3, tok::P##_KEY_4, tok::P##_KEY_5, tok::P##_KEY_6, \
    tok::P##_KEY_7, tok::P##_KEY_8, tok::P##_KEY_9, tok::P##_KEY_POINT, tok::P##_KEY_0, tok::P##_KEY_MINUS
#define KR_CDU_LINE_KEYS(P) \
    tok::P##_KEY_RSK1, tok::P##_KEY_RSK2, tok::P##_KEY_RSK3, tok::P##_KEY_RSK4, tok::P##_KEY_RSK5, \
    tok::P##_KEY_RSK6, tok::P##_KEY_LSK1, tok::P##_KEY_LSK2, tok::P##_KEY_LSK3, tok::P##_KEY_LSK4, \
    tok::P##_KEY_LSK5, tok::P##_KEY_LSK6
#define KR_CDU_LEDS(P) tok::P##_EXEC, tok::P##_MSG, tok::P##_OFST, tok::P##_DSPY, tok::P##_FAIL
#define KR_CDU_DATA(P) \
    tok::P##_TITLE, tok::P##_TLINE1, tok::P##_TLINE2, tok::P##_TLINE3, tok::P##_TLINE4, tok::P##_TLINE5, \
    tok::P##_TLINE6, tok::P##_DLINE1, tok::P##_DLINE2, tok::P##_DLINE3, tok::P##_DLINE4, tok::P##_DLINE5, \
    tok::P##_DLINE6, tok::P##_SCRATCHPAD
// clang-format on
