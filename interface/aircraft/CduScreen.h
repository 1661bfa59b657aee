#pragma once
// The flight-management screens that the add-on profiles hand to the CDU
// terminals, in the one form every terminal reads.
//
// A screen is 14 lines of 24 columns: line 0 the title, lines 1 to 12 the six
// line-select rows (label line 2r-1, data line 2r), line 13 the scratchpad. Each
// line goes to the terminals as one text line:
//
//     LINE05:ABC                     ;C10003;C20303
//     prefix  24 characters           colour runs
//
// A colour run is ";C", the colour code in decimal, on the 777 and A320 screens
// one font-size digit, then the start column and the length as two digits each.
//
// How a profile uses it:
//
//   - The profile owns one `CduScreenLines` per screen and hands each to the
//     engine as a data block; its output rows name the block by number:
//
//         enum : std::uint8_t { kScreen1Block, kScreen2Block };
//         constexpr OutputRow kOutputs[] = {
//             KR_CDU_SCREEN_ROWS(kScreen1Block, CDU1),
//             KR_CDU_SCREEN_ROWS(kScreen2Block, CDU2),
//             ...
//         };
//         // in the constructor, in block order:
//         blocks.add(lines_[0]);
//         blocks.add(lines_[1]);
//
//   - The profile object owns one `CduScreen` per screen (it keeps the lines last
//     marked) and one `CduCompositionTimer`. In `poll`:
//
//         if (!timer.due()) return 0;
//         CduScreen& s = screens[0];
//         s.begin();                                  // 24 blank cells a line
//         s.write(2, 5, "ABC");                       // text, clipped to the screen
//         s.addRun(2, {.colour = 2, .column = 5, .length = 3});
//         s.publish(parameters, 0);                   // encode, compare, mark
//
//     `publish` writes every line into its buffer and sets `parameters[row]` to
//     1 for each line that differs from the one last marked; the core's output
//     pass sends a marked line to every CDU terminal bound to its row and resets
//     the mark.
//
// Limits: a line buffer holds 127 characters and its terminator. After the
// prefix and the text the runs take what room is left (13 runs of 7 characters
// on a full 737 line, 12 of 8 on a 777 or A320 line). Runs go in the order they
// were added while they fit; the rest are dropped whole, and the line says so in
// the log when it is marked with new contents (once per change of the screen,
// not every pass). Text never goes past column 23.
//
// Main thread, except where a reader thread composes (see compose / mark).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "interface/tokens/MapRows.h"

inline constexpr int kCduLineCount = 14;
inline constexpr int kCduColumns = 24;
inline constexpr int kCduLineBytes = 128;  // one encoded line and its terminator
inline constexpr int kCduPrefixLength = 7;  // "LINE%.2d:"
inline constexpr char kCduBlank = '_';      // an empty cell while a screen is composed

// The line buffers of one screen: 14 encoded lines of 128 bytes, one after the
// other; they start as zero bytes.
struct CduScreenLines {
    char line[kCduLineCount][kCduLineBytes];
};
static_assert(sizeof(CduScreenLines) == kCduLineCount * kCduLineBytes);

// The output row of screen line `line` whose buffers are data block `block`
// (a CduScreenLines the profile owns): the line's buffer, decoded as its
// line-changed mark.
constexpr OutputRow cduLineRow(std::uint32_t token, std::uint8_t block, int line) {
    return {.sourceKind = kSourceLocal,
            .token = token,
            .local = blockBytes(block, static_cast<std::uint32_t>(line * kCduLineBytes), kCduLineBytes),
            .flags = kFlagParameter,
            .size = 4};
}

// The 14 rows of one screen in screen-line order, for one CDU prefix (CDU1,
// CDU2, CDU3): title, label 1, data 1, label 2, ..., data 6, scratchpad.
// clang-format off
#define KR_CDU_SCREEN_ROWS(block, P) \
    cduLineRow(tok::P##_TITLE, block, 0), \
    cduLineRow(tok::P##_TLINE1, block, 1), cduLineRow(tok::P##_DLINE1, block, 2), \
    cduLineRow(tok::P##_TLINE2, block, 3), cduLineRow(tok::P##_DLINE2, block, 4), \
    cduLineRow(tok::P##_TLINE3, block, 5), cduLineRow(tok::P##_DLINE3, block, 6), \
    cduLineRow(tok::P##_TLINE4, block, 7), cduLineRow(tok::P##_DLINE4, block, 8), \
    cduLineRow(tok::P##_TLINE5, block, 9), cduLineRow(tok::P##_DLINE5, block, 10), \
    cduLineRow(tok::P##_TLINE6, block, 11), cduLineRow(tok::P##_DLINE6, block, 12), \
    cduLineRow(tok::P##_SCRATCHPAD, block, 13)
// clang-format on

// How a screen writes its colour runs.
enum class CduRunFormat {
    Plain,  // 737 screens: ";C%d%.2d%.2d" (colour, column, length)
    Sized,  // 777 and A320 screens: ";C%d%d%.2d%.2d" (colour, size, column, length)
};

// One colour run: `length` characters from `column` in `colour`. The size digit
// is written on Sized screens only. Colour codes the terminals know: 0 default,
// 1 cyan, 2 green, 3 magenta, 4 yellow, 5 red, 6 any other colour, 9 dim.
struct CduRun {
    int colour = 0;
    int size = 0;  // 0..9
    int column = 0;
    int length = 0;
};

// The run as the terminals read it, into `out` (at least 32 bytes): ";C20503".
// Returns its length; 0 (and an empty text) for a run that cannot be written:
// a negative colour, a size outside 0..9, or no column of the screen covered
// once the run is cut to columns 0..23.
int formatCduRun(char* out, std::size_t size, CduRunFormat format, const CduRun& run);

// Replaces an add-on's special glyph by the plain character a terminal shows.
// Each profile gives its own (the add-on's degree sign as '*', boxes as '{' and
// '}', ...). Called once for each cell that is not blank; returns the cell to
// keep it.
using CduGlyphMap = char (*)(char cell);

// When a profile composes next: at most once per period (100 ms), measured on
// a tick source (milliseconds, wrapping at 2^32 like the system tick count).
class CduCompositionTimer {
public:
    using TickSource = std::function<std::uint32_t()>;
    static constexpr std::uint32_t kPeriodMs = 100;

    // The system's tick count unless a test gives its own source.
    explicit CduCompositionTimer(TickSource ticks = {}, std::uint32_t periodMs = kPeriodMs);

    // True when the period has passed since the last composition (unsigned
    // difference of tick counts), or when none happened yet; it then counts this
    // moment as the last composition. False otherwise.
    bool due();
    // Counts now as the last composition (the first `due` is then a period away).
    void restart();
    // How long until `due` says yes; 0 when it would now.
    std::uint32_t msUntilDue() const;

private:
    std::uint32_t now() const;

    TickSource ticks_;
    std::uint32_t periodMs_;
    std::uint32_t last_ = 0;
    bool started_ = false;
};

// What a `_` in a screen's text means. Profiles that compose cell by cell use it
// as the empty-cell marker (Blank); an add-on whose screen text arrives whole
// may carry `_` as a character of its own, which is then shown (Shown), and
// only cells nothing was written to are blank.
enum class CduUnderscore { Blank, Shown };

// One screen of a profile: the working screen it composes, and the lines it
// last marked.
class CduScreen {
public:
    // `lines`: the screen's line buffers (the profile's); the constructor
    // empties them, so nothing of an earlier profile can go out. `logTag`: the
    // profile's name for the log (a text of the program).
    explicit CduScreen(CduScreenLines& lines, CduRunFormat format = CduRunFormat::Plain, CduGlyphMap glyphs = nullptr,
                       const char* logTag = "CduScreen", CduUnderscore underscore = CduUnderscore::Blank);
    CduScreen(const CduScreen&) = delete;
    CduScreen& operator=(const CduScreen&) = delete;

    // --- Composing ---

    // Every line 24 blank cells and no runs.
    void begin();
    // One line empty (no text, no runs): for readers that append the text of a
    // line piece by piece.
    void clearLine(int line);
    // Copies `text` into `line` from `column`, cutting it at the screen's edges
    // (cells left of column 0 and right of column 23 are not written). A line
    // shorter than `column` is first filled with blanks. Returns the number of
    // characters written; 0 for a line outside 0..13.
    int write(int line, int column, std::string_view text);
    // Appends `text` after the line's last cell (same cut).
    int append(int line, std::string_view text);
    // The cells of `line` as composed so far (24 at most), for a profile's own
    // placement rules; empty for a line outside the screen.
    std::string_view text(int line) const;
    // Puts `cell` at `column` of `line`, as write does.
    void setCell(int line, int column, char cell);
    // The line's length in cells (24 after begin, less when appended piecewise).
    int length(int line) const;

    // Adds a run to `line` (see formatCduRun for the runs that are refused).
    bool addRun(int line, const CduRun& run);
    // The iFly form in two steps: a run opens at a column and is closed later with
    // its length. Opening while a run is open, or closing when none is, does
    // nothing (false). A run still open when the screen is encoded is not written.
    bool openRun(int line, int colour, int column, int size = 0);
    bool closeRun(int line, int length);
    // Removes the runs of `line` (a page rule that replaces them).
    void clearRuns(int line);

    // --- Finishing ---

    // Encodes every line into its line buffer: the prefix, the cells with blanks
    // as spaces and glyphs replaced, then the runs that fit. A reader thread may
    // compose while the main thread marks and sends only when the profile keeps
    // the two apart (one lock around compose, and around mark up to the end of
    // the output pass that sends the marked lines).
    void compose();
    // Compares each line buffer with the line last marked; for each that differs
    // (or every line, with `everyLine`: an add-on state that changes the whole
    // screen) sets `parameters[firstRow + line]` to 1 and remembers the line.
    // Rows beyond `parameters` are not marked. Returns the number of lines marked.
    int mark(std::vector<double>& parameters, int firstRow, bool everyLine = false);
    // compose, then mark.
    int publish(std::vector<double>& parameters, int firstRow, bool everyLine = false);
    // Forgets the lines last marked, so that the next mark sends every line again
    // (the add-on's screen came back after a gap).
    void forgetMarked();

    // --- Going back ---

    // The working screen as it stood, for a reader that drops a document half-way
    // and must not let its pieces reach a later screen.
    class Snapshot;
    void save(Snapshot& snapshot) const;
    void restore(const Snapshot& snapshot);

    // The encoded line `line` as it stands in its buffer; empty outside the screen.
    const char* line(int line) const;
    // Runs of `line` that did not fit at the last compose.
    int droppedRuns(int line) const;
    CduRunFormat format() const { return format_; }

private:
    static constexpr int kMaxRuns = 24;  // more than ever fit in a line buffer

    struct WorkingLine {
        char cells[kCduColumns];
        int length = 0;
        CduRun runs[kMaxRuns];
        int runCount = 0;
        int refused = 0;  // runs that were not even kept (over kMaxRuns)
        bool runOpen = false;
        CduRun open{};
        int dropped = 0;  // at the last compose
    };

    bool validLine(int line) const { return line >= 0 && line < kCduLineCount; }
    void encode(int line, char* out);

public:
    class Snapshot {
        friend class CduScreen;
        WorkingLine lines_[kCduLineCount];
    };

private:

    CduScreenLines& lines_;
    CduRunFormat format_;
    CduGlyphMap glyphs_;
    const char* logTag_;
    char blank_;  // what an empty working cell holds: kCduBlank, or 0 where `_` is shown
    WorkingLine working_[kCduLineCount];
    char marked_[kCduLineCount][kCduLineBytes] = {};
};
