#pragma once
// What the simulator window receives from the keyboard, as a person would name
// it: for every key pressed while others are held, one line "keystroke
// Ctrl+Shift+D" (the modifiers held, in the order Tab, Ctrl, Shift, then the
// key: a letter, a digit, F1 to F12, or its virtual-key code in hex).
#include <cstdint>
#include <string>

class KeystrokeRecord {
public:
    // A key message of the window: `down` pressed or released, `virtualKey` the
    // key. A key that is not a modifier is printed when pressed.
    void key(bool down, std::uint32_t virtualKey);
    // The name of a key pressed with the modifiers held now ("Tab+Ctrl+F11").
    std::string name(std::uint32_t virtualKey) const;

private:
    bool tab_ = false, control_ = false, shift_ = false;
};
