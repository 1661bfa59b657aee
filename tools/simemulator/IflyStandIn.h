#pragma once
// The iFly 737's SDK as the add-on inside the simulator offers it: the state,
// the command record and the CDU area as named shared memories
// (interface/aircraft/IflySdk.h). The stand-in takes each command posted in the
// record (prints "ifly command 0x00E0" and sets the value back to 0), unless it
// is paused; with a delay it takes a command only that long after it saw it.
//
// Commands (after "ifly"):
//   on [state] [command] [cdu]   creates the memories (all three when none named)
//   off                           removes them (the add-on has gone)
//   pause | resume                stops / goes on taking commands
//   delay MS                      takes each command MS milliseconds after it came
//   text S LINE COLUMN TEXT       screen S (1 or 2) line text from COLUMN
//   attr S LINE COLUMN CODE...    attribute codes from COLUMN
//   cdu OFFSET VALUE              a u32 of the CDU area (annunciators at 6728..)
//   state OFFSET VALUE            a u32 at a state offset (the header not counted)
//   digits OFFSET DIGITS          one u32 per digit from a state offset: "digits 456 125"
//   taken                         prints how many commands were taken
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SharedMemory.h"

class IflyStandIn {
public:
    IflyStandIn() = default;
    ~IflyStandIn() { off(); }
    IflyStandIn(const IflyStandIn&) = delete;
    IflyStandIn& operator=(const IflyStandIn&) = delete;

    // One command (the words after "ifly"); prints what it did or "error: ...".
    void run(const std::string& arguments);
    // Takes a posted command when it is due; `now` in milliseconds.
    void poll(std::uint32_t now);

    bool on(bool state = true, bool command = true, bool cdu = true);
    void off();
    void pause(bool paused) { paused_ = paused; }
    void delay(std::uint32_t ms) { delayMs_ = ms; }

    // Screen 0 or 1: the characters of `text` (UTF-16 units) from `column`; false
    // outside the screen or without the CDU area.
    bool setText(int screen, int line, int column, std::u16string_view text);
    bool setAttributes(int screen, int line, int column, const std::vector<std::uint32_t>& codes);
    bool setCduWord(std::size_t offset, std::uint32_t value);
    bool setStateWord(std::size_t stateOffset, std::uint32_t value);
    // One u32 per decimal digit of `digits` from `stateOffset`.
    bool setDigits(std::size_t stateOffset, std::string_view digits);

    // The commands taken so far, in order.
    const std::vector<std::uint32_t>& taken() const { return taken_; }
    // Whether a command waits in the record.
    bool pending() const;

private:
    platform::SharedMemory state_, command_, cdu_;
    bool paused_ = false;
    std::uint32_t delayMs_ = 0;
    bool seen_ = false;  // a pending command was seen at seenAt_
    std::uint32_t seenAt_ = 0;
    std::vector<std::uint32_t> taken_;
};
