#pragma once
// The 737 cockpit programs that take commands and show their state in FSUIPC
// offsets, as far as the profiles use them:
// - "Aerosystem 737": a command byte at 0x7370 with a 16-bit value at 0x7371
//   (1 selected altitude in hundreds of feet, shown at 0x7374; 2 vertical speed
//   in hundreds of feet per minute; 10 to 26 the autopilot's buttons, whose
//   lights are bits of 0x7376 and 0x7378). The program takes a command and
//   clears the byte.
// - Project Magenta's MCP: request bits in 0x5410 and 0x5414 (a bit that
//   changes is a button pressed), the autopilot's lights in 0x04F0 and the
//   flight directors' and CWS lights in 0x5706.
#include <cstdint>

#include "tools/simemulator/EmulatedSimulator.h"

class CockpitPrograms {
public:
    static constexpr std::uint32_t kAerosystemCommand = 0x7370;
    static constexpr std::uint32_t kAerosystemAltitude = 0x7374;
    static constexpr std::uint32_t kAerosystemLights = 0x7376;
    static constexpr std::uint32_t kAerosystemLights2 = 0x7378;
    static constexpr std::uint32_t kMagentaRequests = 0x5410;
    static constexpr std::uint32_t kMagentaRequests2 = 0x5414;
    static constexpr std::uint32_t kMagentaLights = 0x04F0;
    static constexpr std::uint32_t kMagentaLights2 = 0x5706;

    explicit CockpitPrograms(EmulatedSimulator& sim) : sim_(sim) {}

    // Carries out what clients wrote since the last call (the emulator's loop).
    void poll();

private:
    void aerosystem();
    void magenta(int word, std::uint32_t changed);

    EmulatedSimulator& sim_;
    std::uint32_t magentaSeen_[2] = {};
};
