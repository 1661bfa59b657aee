#pragma once
// What a CDU terminal shows, from the lines it receives: 14 screen lines of 24
// cells, each cell with its colour code and font size; the five annunciators; the
// last message. It reads the lines as a terminal does and shares no code with
// the system that writes them.
//
//   "LINE05:ABC ... ;C10003"  screen line 5: text, then colour runs
//   "LED01:1"                 annunciator 1 (EXEC, MSG, OFST, DSPY, FAIL) lit
//   "MSG:..."                 a message for the pilot
//
// A colour run is ";C", the colour code, on 777 and A320 terminals one size
// digit, the start column and the length (two digits each). Colour codes: 0
// default, 1 cyan, 2 green, 3 magenta, 4 yellow, 5 red, 6 another colour, 9 dim;
// codes the terminal does not know show in the default colour.
//
// ScreenRenderer turns the screen into ANSI terminal output: a frame drawn once,
// and single rows redrawn in place when they change, while the text below the
// frame scrolls on its own.
#include <array>
#include <string>

namespace vdev {

class TerminalScreen {
public:
    static constexpr int kLines = 14;
    static constexpr int kColumns = 24;
    static constexpr int kLeds = 5;
    // What take() changed, besides a screen line number 0..13.
    static constexpr int kAnnunciators = 100;
    static constexpr int kMessage = 101;
    static constexpr int kNothing = -1;

    struct Cell {
        char ch = ' ';
        int colour = 0;
        int size = 0;
    };

    // `sizedRuns`: the runs carry a size digit (777 and A320 terminals).
    explicit TerminalScreen(bool sizedRuns = false) : sized_(sizedRuns) {}

    // Takes one received line (without its "\n"); returns what it changed: a
    // screen line, kAnnunciators, kMessage or kNothing (a line the terminal
    // does not show, or a screen line that does not parse).
    int take(const std::string& line);

    const Cell& cell(int line, int column) const;
    // The 24 characters of a line.
    std::string text(int line) const;
    // The colour codes of a line, one digit a cell ('0'..'9', '+' above 9): for
    // tests and logs.
    std::string colours(int line) const;
    bool led(int index) const { return index >= 0 && index < kLeds && leds_[static_cast<std::size_t>(index)]; }
    const std::string& message() const { return message_; }
    bool sizedRuns() const { return sized_; }

private:
    bool takeScreenLine(int line, const std::string& rest);

    bool sized_;
    std::array<std::array<Cell, kColumns>, kLines> cells_{};
    std::array<bool, kLeds> leds_{};
    std::string message_;
};

// The ANSI form of a screen. Rows 1 to 19 of the terminal hold the frame; the
// rows below scroll.
class ScreenRenderer {
public:
    static constexpr int kFirstScrollRow = 20;

    explicit ScreenRenderer(std::string title) : title_(std::move(title)) {}

    // Clears the terminal, draws the whole frame and keeps the rows below it for
    // scrolling text, with the cursor there.
    std::string begin(const TerminalScreen& screen) const;
    // Redraws what `changed` (a take() result) names, leaving the cursor where it was.
    std::string update(const TerminalScreen& screen, int changed) const;
    // Gives the whole terminal back to scrolling text.
    std::string end() const;

    // One screen line with its colours, ending in the default colour.
    static std::string line(const TerminalScreen& screen, int line);
    // The SGR sequence of a colour code.
    static const char* colour(int code);

private:
    std::string annunciators(const TerminalScreen& screen) const;
    std::string message(const TerminalScreen& screen) const;

    std::string title_;
};

}  // namespace vdev
