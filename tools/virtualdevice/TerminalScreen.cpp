/*
 * Parses received text lines into a grid of cells, annunciator states and a message, and turns
 * that state into ANSI escape output. The path is take(), whose return code says what changed,
 * then ScreenRenderer::update() with that code, which redraws just the row concerned. begin() must
 * have drawn the frame first, because update() writes to fixed rows and columns inside it. The
 * renderer holds nothing but its title; the state to draw stays in the TerminalScreen.
 */
#include "tools/virtualdevice/TerminalScreen.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

namespace vdev {

namespace {

const char* const kLedNames[TerminalScreen::kLeds] = {"EXEC", "MSG", "OFST", "DSPY", "FAIL"};

constexpr int kTopRow = 1;           // the frame's upper edge
constexpr int kFirstLineRow = 2;     // screen line 0
// The frame's lower edge is at row 16 (2 + 14 lines), so these rows lie under it and above
// kFirstScrollRow. A change to kLines moves the edge and must move them too.
constexpr int kLedRow = 17;          // annunciators
constexpr int kMessageRow = 18;
constexpr int kMessageWidth = 78;

struct Run {
    int colour, size, column, length;
};

bool allDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

int number(const std::string& digits) {
    long v = 0;
    for (char c : digits) {
        v = v * 10 + (c - '0');
        if (v > 1000000) return 1000000;  // a colour code nobody sends; kept from overflowing
    }
    return static_cast<int>(v);
}

// The runs of `text`, which must consist of nothing but runs.
bool parseRuns(const std::string& text, bool sized, std::vector<Run>& runs) {
    runs.clear();
    std::size_t at = 0;
    while (at < text.size()) {
        if (text.compare(at, 2, ";C") != 0) return false;
        std::size_t end = text.find(';', at + 2);
        if (end == std::string::npos) end = text.size();
        const std::string digits = text.substr(at + 2, end - at - 2);
        // The fixed-width fields are counted from the end, so the colour code can have more than
        // one digit. Unsized, "10003" gives colour 1, column 0, length 3; sized, "110003" gives
        // colour 1, size 1 and the same column and length.
        const std::size_t fixed = sized ? 5 : 4;  // size digit, column, length
        if (!allDigits(digits) || digits.size() < fixed + 1) return false;
        const std::size_t c = digits.size() - fixed;
        Run r{number(digits.substr(0, c)), sized ? digits[c] - '0' : 0, number(digits.substr(digits.size() - 4, 2)),
              number(digits.substr(digits.size() - 2, 2))};
        runs.push_back(r);
        at = end;
    }
    return true;
}

std::string moveTo(int row, int column) {
    char s[24];
    std::snprintf(s, sizeof s, "\x1b[%d;%dH", row, column);
    return s;
}

}  // namespace

int TerminalScreen::take(const std::string& received) {
    std::string line = received;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.rfind("MSG:", 0) == 0) {
        message_ = line.substr(4);
        return kMessage;
    }
    int index = 0, state = 0;
    char tail = 0;
    // The extra %c catches trailing text: "LED1:1x" converts three items instead of two and is not
    // taken.
    if (std::sscanf(line.c_str(), "LED%d:%d%c", &index, &state, &tail) == 2) {
        if (index < 0 || index >= kLeds) return kNothing;
        leds_[static_cast<std::size_t>(index)] = state != 0;
        return kAnnunciators;
    }
    if (line.size() < 7 || line.compare(0, 4, "LINE") != 0 || line[6] != ':' ||
        !std::isdigit(static_cast<unsigned char>(line[4])) || !std::isdigit(static_cast<unsigned char>(line[5])))
        return kNothing;
    const int n = (line[4] - '0') * 10 + (line[5] - '0');
    if (n >= kLines) return kNothing;
    return takeScreenLine(n, line.substr(7)) ? n : kNothing;
}

bool TerminalScreen::takeScreenLine(int n, const std::string& rest) {
    // The text is 24 characters when composed whole, fewer when a line was
    // built piece by piece; the runs follow it. A text that merely contains
    // ";C" is text: only a tail made of nothing but runs counts as runs.
    std::size_t textEnd = std::min<std::size_t>(rest.size(), kColumns);
    std::vector<Run> runs;
    // Column 24 is included, since after a full-width text the first run starts at rest[24]. The
    // first ';' whose whole tail parses wins: in "A;CX;C10001" the one at 1 fails on 'X' and the
    // one at 4 succeeds, giving the text "A;CX" with cell 0 cyan.
    const std::size_t last = std::min<std::size_t>(rest.size(), kColumns);
    bool found = false;
    for (std::size_t p = 0; p <= last && !found; ++p) {
        if (p < rest.size() && rest[p] != ';') continue;
        if (p == rest.size()) break;
        if (parseRuns(rest.substr(p), sized_, runs)) {
            textEnd = p;
            found = true;
        }
    }
    // A failed attempt can leave the runs it read before the bad one, and these must not colour
    // the line.
    if (!found) runs.clear();
    std::array<Cell, kColumns>& row = cells_[static_cast<std::size_t>(n)];
    row.fill(Cell{});
    for (std::size_t c = 0; c < textEnd; ++c) {
        const char ch = rest[c];
        row[c].ch = std::isprint(static_cast<unsigned char>(ch)) ? ch : '?';
    }
    // Later runs overwrite earlier ones. Runs may reach past the text and colour blank cells, but
    // stop at the last column.
    for (const Run& r : runs)
        for (int c = r.column; c < r.column + r.length && c < kColumns; ++c) {
            row[static_cast<std::size_t>(c)].colour = r.colour;
            row[static_cast<std::size_t>(c)].size = r.size;
        }
    return true;
}

const TerminalScreen::Cell& TerminalScreen::cell(int line, int column) const {
    static const Cell kNone;
    if (line < 0 || line >= kLines || column < 0 || column >= kColumns) return kNone;
    return cells_[static_cast<std::size_t>(line)][static_cast<std::size_t>(column)];
}

std::string TerminalScreen::text(int line) const {
    std::string s;
    for (int c = 0; c < kColumns; ++c) s += cell(line, c).ch;
    return s;
}

std::string TerminalScreen::colours(int line) const {
    std::string s;
    for (int c = 0; c < kColumns; ++c) {
        const int code = cell(line, c).colour;
        s += code >= 0 && code <= 9 ? static_cast<char>('0' + code) : '+';
    }
    return s;
}

const char* ScreenRenderer::colour(int code) {
    switch (code) {
    case 1: return "\x1b[0;36m";  // cyan
    case 2: return "\x1b[0;32m";  // green
    case 3: return "\x1b[0;35m";  // magenta
    case 4: return "\x1b[0;33m";  // yellow
    case 5: return "\x1b[0;31m";  // red
    case 6: return "\x1b[0;94m";  // another colour: light blue
    case 9: return "\x1b[0;90m";  // dim
    default: return "\x1b[0m";
    }
}

std::string ScreenRenderer::line(const TerminalScreen& screen, int n) {
    std::string s;
    // No parsed code is negative, so the first cell gets its sequence; after that one is added
    // just where the colour changes.
    int current = -1;
    for (int c = 0; c < TerminalScreen::kColumns; ++c) {
        const TerminalScreen::Cell& cell = screen.cell(n, c);
        if (cell.colour != current) {
            s += colour(cell.colour);
            current = cell.colour;
        }
        s += cell.ch;
    }
    s += "\x1b[0m";
    return s;
}

std::string ScreenRenderer::annunciators(const TerminalScreen& screen) const {
    std::string s = moveTo(kLedRow, 1) + "\x1b[2K ";
    for (int i = 0; i < TerminalScreen::kLeds; ++i) {
        s += screen.led(i) ? "\x1b[0;30;43m" : "\x1b[0;90m";  // lit: dark on amber
        s += kLedNames[i];
        s += "\x1b[0m ";
    }
    return s;
}

std::string ScreenRenderer::message(const TerminalScreen& screen) const {
    std::string text = screen.message();
    if (text.size() > kMessageWidth) text = text.substr(0, kMessageWidth - 3) + "...";
    return moveTo(kMessageRow, 1) + "\x1b[2K" + (text.empty() ? "" : "\x1b[0;33m" + text + "\x1b[0m");
}

std::string ScreenRenderer::begin(const TerminalScreen& screen) const {
    std::string s = "\x1b[0m\x1b[r\x1b[2J" + moveTo(kTopRow, 1);
    s += "   +------------------------+  " + title_;
    for (int n = 0; n < TerminalScreen::kLines; ++n) {
        char number[8];
        std::snprintf(number, sizeof number, "%.2d |", n);
        // The number and bar fill columns 1 to 4, so the cells start at column 5, where update()
        // redraws them.
        s += moveTo(kFirstLineRow + n, 1) + number + line(screen, n) + "|";
    }
    s += moveTo(kFirstLineRow + TerminalScreen::kLines, 1) + "   +------------------------+";
    s += annunciators(screen) + message(screen);
    // The rows below the frame scroll by themselves; the frame stays.
    char region[16];
    std::snprintf(region, sizeof region, "\x1b[%dr", kFirstScrollRow);
    // Setting the scroll region moves the cursor home, so it has to be placed below the frame
    // afterwards.
    s += region + moveTo(kFirstScrollRow, 1);
    return s;
}

std::string ScreenRenderer::update(const TerminalScreen& screen, int changed) const {
    std::string body;
    if (changed >= 0 && changed < TerminalScreen::kLines)
        body = moveTo(kFirstLineRow + changed, 5) + line(screen, changed);
    else if (changed == TerminalScreen::kAnnunciators)
        body = annunciators(screen);
    else if (changed == TerminalScreen::kMessage)
        body = message(screen);
    else
        return {};
    // The literals are split because \x1b7 would be read as one hex escape.
    return "\x1b" "7" + body + "\x1b" "8";  // save and restore the cursor around it
}

// Row 999 is meant to lie beyond the screen: the terminal stops at its last row, and the newline
// scrolls from there.
std::string ScreenRenderer::end() const { return "\x1b[0m\x1b[r" + moveTo(999, 1) + "\n"; }

}  // namespace vdev
