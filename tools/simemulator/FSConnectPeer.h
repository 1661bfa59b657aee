#pragma once
// The emulator's FSConnect: answers the registered message "WM_FSCONNECT"
// (wParam the request code, lParam its argument) for the version, expression,
// variable and event requests, with reply texts in global atoms.
#include <cstdint>

#include "tools/simemulator/EmulatedSimulator.h"

class FSConnectPeer {
public:
    static constexpr const char* kVersion = "1.5.0";

    explicit FSConnectPeer(EmulatedSimulator& sim) : sim_(sim) {}
    std::intptr_t process(std::uintptr_t request, std::intptr_t argument);

private:
    // The reply atom as FSConnect answers it: negative, the atom in the low 16 bits.
    static std::intptr_t reply(const char* text);
    EmulatedSimulator& sim_;
};
