/*
 * Turns key messages into printed lines. Modifier messages only move three held flags; pressing
 * another key reads those flags through name() and prints the result, while its release prints
 * nothing. The flags are right only if modifier releases are reported as well as presses.
 */
#include "tools/simemulator/KeystrokeRecord.h"

#include <cstdio>

#include "tools/simemulator/EmulatedSimulator.h"

namespace {
// Virtual keys: Tab, Shift, Control, the left and right Shift and Control, F1.
constexpr std::uint32_t kTab = 0x09, kShift = 0x10, kControl = 0x11, kLeftShift = 0xA0, kRightShift = 0xA1,
                        kLeftControl = 0xA2, kRightControl = 0xA3, kF1 = 0x70;
}  // namespace

std::string KeystrokeRecord::name(std::uint32_t virtualKey) const {
    std::string text;
    if (tab_) text += "Tab+";
    if (control_) text += "Ctrl+";
    if (shift_) text += "Shift+";
    char key[8];
    // Virtual-key codes of letters and digits equal their upper-case ASCII codes, so the code
    // itself is printed as the character.
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9'))
        std::snprintf(key, sizeof key, "%c", static_cast<char>(virtualKey));
    else if (virtualKey >= kF1 && virtualKey < kF1 + 12)
        std::snprintf(key, sizeof key, "F%u", static_cast<unsigned>(virtualKey - kF1 + 1));
    else
        std::snprintf(key, sizeof key, "0x%02X", static_cast<unsigned>(virtualKey & 0xFF));
    return text + key;
}

void KeystrokeRecord::key(bool down, std::uint32_t virtualKey) {
    switch (virtualKey) {
    case kTab:
        tab_ = down;
        return;
    // One flag stands for the generic, left and right codes, so the latest message of the three
    // decides.
    case kControl:
    case kLeftControl:
    case kRightControl:
        control_ = down;
        return;
    case kShift:
    case kLeftShift:
    case kRightShift:
        shift_ = down;
        return;
    default:
        if (down) EmulatedSimulator::say("keystroke %s", name(virtualKey).c_str());
    }
}
