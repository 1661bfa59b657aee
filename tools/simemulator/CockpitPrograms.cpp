/*
 * Plays two cockpit programs that clients drive by writing into the simulator's offsets. Each
 * poll() first takes one pending Aerosystem command, then compares both Magenta request words with
 * the copies kept from the previous poll. Both paths look up a constant table and write light bits
 * back into the offsets, where clients read them as the state. Aerosystem commands are consumed by
 * zeroing them, while Magenta requests stay in place and count only when a bit changes, so
 * magentaSeen_ has to be updated on every poll.
 */
#include "tools/simemulator/CockpitPrograms.h"

namespace {

// An Aerosystem button: its command and the light it switches (offset, bit).
struct AerosystemButton {
    std::uint8_t command;
    std::uint32_t offset;
    // A mask, not a bit number: it is XORed straight into the 16-bit light word.
    std::uint16_t bit;
};
// Commands 24 and 25 have no row, so they are taken and reported but switch no light.
constexpr AerosystemButton kAerosystemButtons[] = {
    {10, CockpitPrograms::kAerosystemLights, 1},      // left flight director
    {11, CockpitPrograms::kAerosystemLights, 4},      // autothrottle
    {12, CockpitPrograms::kAerosystemLights, 8},      // N1
    {13, CockpitPrograms::kAerosystemLights, 16},     // speed
    {14, CockpitPrograms::kAerosystemLights, 32},     // VNAV
    {15, CockpitPrograms::kAerosystemLights, 64},     // level change
    {16, CockpitPrograms::kAerosystemLights, 128},    // heading select
    {17, CockpitPrograms::kAerosystemLights, 256},    // LNAV
    {18, CockpitPrograms::kAerosystemLights, 512},    // VOR
    {19, CockpitPrograms::kAerosystemLights, 1024},   // approach
    {20, CockpitPrograms::kAerosystemLights, 2048},   // altitude hold
    {21, CockpitPrograms::kAerosystemLights, 4096},   // vertical speed
    {22, CockpitPrograms::kAerosystemLights, 8192},   // CMD A
    {23, CockpitPrograms::kAerosystemLights, 32768},  // changeover: Mach
    {26, CockpitPrograms::kAerosystemLights2, 1},     // CMD B
};

// What a Magenta request bit does to a light: toggle it, switch it on or off.
enum class Switch { Toggle, On, Off };
struct MagentaRequest {
    int word;  // 0: 0x5410, 1: 0x5414
    // A bit number from 0 to 31, unlike lightBit, which is a mask and may cover several lights: 3
    // clears 1 and 2 together.
    int bit;
    std::uint32_t lightOffset;
    std::uint16_t lightBit;
    Switch action;
};
// Rows run in table order. If the Off and On bits of one light both change between two polls, the
// On row comes later and wins.
constexpr MagentaRequest kMagentaButtons[] = {
    {0, 12, CockpitPrograms::kMagentaLights2, 4, Switch::Toggle},    // CWS A
    {0, 17, CockpitPrograms::kMagentaLights2, 2, Switch::Off},       // right flight director
    {0, 18, CockpitPrograms::kMagentaLights2, 2, Switch::On},
    {0, 19, CockpitPrograms::kMagentaLights, 2048, Switch::Off},     // autothrottle
    {0, 20, CockpitPrograms::kMagentaLights, 2048, Switch::On},
    {0, 21, CockpitPrograms::kMagentaLights, 1024, Switch::Toggle},  // N1
    {0, 22, CockpitPrograms::kMagentaLights, 512, Switch::Toggle},   // speed
    {0, 24, CockpitPrograms::kMagentaLights, 256, Switch::Toggle},   // level change
    {0, 25, CockpitPrograms::kMagentaLights, 128, Switch::Toggle},   // heading select
    {0, 26, CockpitPrograms::kMagentaLights, 16384, Switch::Toggle}, // VNAV
    {0, 27, CockpitPrograms::kMagentaLights, 64, Switch::Toggle},    // LNAV
    {0, 28, CockpitPrograms::kMagentaLights, 32, Switch::Toggle},    // VOR
    {0, 29, CockpitPrograms::kMagentaLights, 16, Switch::Toggle},    // approach
    {0, 30, CockpitPrograms::kMagentaLights, 8, Switch::Toggle},     // altitude hold
    {0, 31, CockpitPrograms::kMagentaLights, 4, Switch::Toggle},     // vertical speed
    {1, 0, CockpitPrograms::kMagentaLights, 1, Switch::Toggle},      // CMD A
    {1, 4, CockpitPrograms::kMagentaLights, 2, Switch::Toggle},      // CMD B
    {1, 5, CockpitPrograms::kMagentaLights2, 1, Switch::Off},        // left flight director
    {1, 6, CockpitPrograms::kMagentaLights2, 1, Switch::On},
    {1, 8, CockpitPrograms::kMagentaLights, 3, Switch::Off},         // disconnect: both commands off
    {1, 9, CockpitPrograms::kMagentaLights, 3, Switch::Off},
    {1, 10, CockpitPrograms::kMagentaLights2, 8, Switch::Toggle},    // CWS B
};

}  // namespace

void CockpitPrograms::poll() {
    aerosystem();
    for (int word = 0; word < 2; ++word) {
        const std::uint32_t now = sim_.offset(word == 0 ? kMagentaRequests : kMagentaRequests2, 4);
        // XOR keeps the bits that differ, so setting and clearing a bit each count as one press:
        // 0x1000 after 0 and 0 after 0x1000 both give bit 12. A bit flipped twice between polls
        // goes unnoticed.
        const std::uint32_t changed = now ^ magentaSeen_[word];
        // The kept copies start at 0, so bits already set at the first poll count as presses.
        magentaSeen_[word] = now;
        if (changed) magenta(word, changed);
    }
}

void CockpitPrograms::aerosystem() {
    const std::uint32_t command = sim_.offset(kAerosystemCommand, 1);
    if (command == 0) return;
    // The value is signed, so a descent arrives intact: 0xFFFB reads as -5. It must be in place
    // when the command byte is seen, because both are taken together.
    const auto value = static_cast<std::int16_t>(sim_.offset(kAerosystemCommand + 1, 2));
    // Without clearing the byte the same command would run again on every poll. A client can also
    // repeat a command only once the byte is back to 0.
    sim_.putOffset(kAerosystemCommand, 1, 0);  // taken
    sim_.putOffset(kAerosystemCommand + 1, 2, 0);
    EmulatedSimulator::say("aerosystem command %u value %d", static_cast<unsigned>(command), value);
    if (command == 1) {
        // Stored in hundreds of feet just as received, so 120 stands for 12000 feet; the
        // simulator's own altitude variable is not touched.
        sim_.putOffset(kAerosystemAltitude, 2, static_cast<std::uint16_t>(value));
        return;
    }
    if (command == 2) {
        // Hundreds of feet per minute become feet per minute: -5 gives -500.
        sim_.setVariable("AUTOPILOT VERTICAL HOLD VAR", value * 100.0);
        return;
    }
    for (const AerosystemButton& b : kAerosystemButtons)
        if (b.command == command) sim_.putOffset(b.offset, 2, sim_.offset(b.offset, 2) ^ b.bit);
}

void CockpitPrograms::magenta(int word, std::uint32_t changed) {
    for (const MagentaRequest& r : kMagentaButtons) {
        // The unsigned 1u is needed for bit 31. Changed bits without a row are passed over without
        // a printed line.
        if (r.word != word || !(changed & (1u << r.bit))) continue;
        EmulatedSimulator::say("magenta request 0x%04X bit %d", static_cast<unsigned>(word == 0 ? kMagentaRequests : kMagentaRequests2), r.bit);
        // Read again for each row, so several presses in one poll build on each other instead of
        // overwriting the earlier result.
        std::uint32_t lights = sim_.offset(r.lightOffset, 2);
        switch (r.action) {
        case Switch::Toggle: lights ^= r.lightBit; break;
        case Switch::On: lights |= r.lightBit; break;
        case Switch::Off: lights &= ~static_cast<std::uint32_t>(r.lightBit); break;
        }
        sim_.putOffset(r.lightOffset, 2, lights);
    }
}
