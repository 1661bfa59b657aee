#pragma once
// The Aerosoft A320/A321: the captain's MCDU read from the add-on module
// ("fmgs.dll") in the simulator's memory and shown on the A320 CDU terminals;
// the MCDU keys go to the add-on as module variables. Four builds of the module
// are known, told apart by the module's file version and a pointer check.
// Every pointer read from the add-on's memory is read through a checked read;
// a read that fails leaves the screen as it was.
#include <cstddef>
#include <cstdint>

#include "interface/aircraft/Aircraft.h"
#include "interface/aircraft/CduScreen.h"

// One display item of the add-on's MCDU, 44 bytes: text char[28] (NUL-ended),
// i32 column, i32 line (14 or more ends the list), i32 colour, u8 size code.
inline constexpr std::size_t kA320ItemBytes = 44;
inline constexpr int kA320Items = 64;
inline constexpr std::size_t kA320ItemBlock = kA320ItemBytes * kA320Items;

// Terminal colour code of an add-on colour number.
int a320TerminalColour(std::int32_t addonColour);
// Composes the items of `block` (`kA320ItemBlock` bytes) into `screen`: every
// line blank, then the items placed (leading spaces move the column, text cut at
// the screen's edge, one sized run per placed item), then the '*' marks again.
void composeA320Items(const std::uint8_t* block, CduScreen& screen);

class ASA320X final : public AddOnDriver {
public:
    // The builds the probe knows (0: none matched).
    struct Layout {
        int build = 0;
        std::uint32_t pageTableOffset = 0, pageIndexOffset = 0, managerOffset = 0;
    };

    // `ticks`: the composition timer's source; the system's tick count unless a
    // test gives its own.
    explicit ASA320X(CduCompositionTimer::TickSource ticks = {});

    void attach(Aircraft& profile) override;
    void start() override;
    int poll(int fullRefresh) override;
    // Its composition comes at most every 100 ms; nothing else happens in poll.
    std::uint32_t pollIntervalMs() const override { return timer_.msUntilDue() ? timer_.msUntilDue() : 1; }
    bool acceptsTerminal(std::uint16_t softwareVersion) override;

    const Layout& layout() const { return layout_; }
    std::uint32_t mcduAddress() const { return mcduAddress_; }
    const char* screenLine(int line) const { return screen_.line(line); }

    static constexpr std::uint32_t kNotProbed = 0, kProbeFailed = 0xFFFFFFFF;

private:
    bool readU32(std::uint64_t address, std::uint32_t& value) const;
    void probe();
    // The build's pointer P, false when its check fails.
    bool checkBuild(int build, std::uint32_t& pointer) const;
    bool isVersion(int major, int minor, int build) const;

    Aircraft* profile_ = nullptr;

    // The data blocks the output rows read: both screens' lines.
    CduScreenLines lines_[2] = {};
    CduCompositionTimer timer_;
    CduScreen screen_;
    Layout layout_;
    std::uint32_t mcduAddress_ = kNotProbed;
    std::uint8_t itemBlock_[kA320ItemBlock] = {};
};
