#pragma once
// The iFly 737: its state, both CDUs and every panel command go through the
// add-on's SDK shared memories (IflySdk.h). Chosen by the module scan
// ("ifly737-throttle.gau").
//
// Each of the three memories may be missing: without the state the state's
// outputs stay 0, without the CDU area there are no screens (and no terminal is
// accepted), without the command record the add-on's commands are dropped; the
// simulator's own controls of the common rows work in every case. A missing
// memory is not looked for again while the profile lives.
#include <cstdint>

#include "interface/aircraft/Aircraft.h"
#include "interface/aircraft/CduScreen.h"
#include "interface/aircraft/ifly/IflyCommandRecord.h"
#include "interface/aircraft/ifly/IflySdk.h"
#include "platform/SharedMemory.h"

class IFLY737 final : public AddOnDriver {
public:
    // `ticks`: the composition timer's tick source, `commandClock` the command
    // record's; the system's tick count unless a test gives its own.
    explicit IFLY737(CduCompositionTimer::TickSource ticks = {}, IflyCommandRecord::Clock commandClock = {});
    ~IFLY737() override;

    void attach(Aircraft& profile) override;
    double derive(int row, double value) override;
    std::optional<int> act(int elementType, const InputRow* row, int value) override;
    int poll(int fullRefresh) override;
    // Its composition comes at most every 100 ms; nothing else happens in poll.
    std::uint32_t pollIntervalMs() const override { return timer_.msUntilDue() ? timer_.msUntilDue() : 1; }

    bool hasState() const { return state_.isOpen(); }
    bool hasCommandRecord() const { return command_.isOpen(); }
    bool hasCdu() const { return cdu_.isOpen(); }
    // The encoded line `line` of screen `screen` (0 captain, 1 first officer).
    const char* screenLine(int screen, int line) const;

    // One digit readout of the MCP windows: the value of `count` digits, each an
    // unsigned little-endian number of `digitBytes` bytes, from `first` of
    // `state` (`size` bytes), most significant digit first. 0 for a count of 0
    // or less; digits beyond `state` count as 0.
    static std::uint32_t readDigits(const std::uint8_t* state, std::size_t size, std::uint32_t first, int count,
                                    int digitBytes = 4);

    // The MCP windows read digit by digit (course, speeds, altitude, heading).
    static constexpr int kReadoutCount = 6;

private:
    void copyState();

    Aircraft* profile_ = nullptr;

    // The copies the output rows read (data blocks), and the screens' lines.
    std::uint8_t stateCopy_[ifly::kStateSize] = {};
    std::uint8_t cduCopy_[ifly::kCduSize] = {};
    CduScreenLines lines_[2] = {};
    std::uint32_t readouts_[kReadoutCount] = {};

    platform::SharedMemory state_;
    platform::SharedMemory command_;
    platform::SharedMemory cdu_;
    CduCompositionTimer timer_;
    CduScreen screens_[2];
    IflyCommandRecord commands_;
};
