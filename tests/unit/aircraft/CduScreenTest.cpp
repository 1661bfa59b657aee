// The CDU screen encoding: composed screens, the lines they give, which lines
// are marked, the runs that do not fit, and the composition rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "TestFolder.h"
#include "TestLog.h"
#include "interface/aircraft/CduScreen.h"

namespace {

// Line buffers in static storage, as a profile keeps them; a guard screen after
// them shows a write that runs past the last line.
CduScreenLines g_lines[3];

// The encoded line: prefix, 24 characters, runs.
std::string line(int i, const std::string& text, const std::string& runs = {}) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "LINE%.2d:", i);
    std::string cells = text;
    cells.resize(24, ' ');
    return prefix + cells + runs;
}

// The add-ons' glyphs as two of the profiles turn them into plain characters.
char pmdgGlyphs(char c) {
    // The cast matters where char is signed: there 0xB0 would arrive as a negative number and
    // match none of the labels.
    switch (static_cast<unsigned char>(c)) {
    case 0xB0: return '*';
    case 0xA1: return '{';
    case 0xA2: return '}';
    default: return c;
    }
}
char airbusGlyphs(char c) {
    // The outputs overlap the inputs: a backslash becomes '#', and '#' itself becomes '}'. Mapping
    // a cell twice would therefore turn a backslash into '}', which one of the cases below guards
    // against.
    switch (c) {
    case '!': return '{';
    case '#': return '}';
    case '\\': return '#';
    default: return c;
    }
}

// One screen to compose and one line of it to compare. The compose function may hold expectations
// of its own, for results that the finished line cannot show, such as a refused run or the number
// of characters taken.
struct ComposeCase {
    const char* name;
    CduRunFormat format;
    CduGlyphMap glyphs;
    std::function<void(CduScreen&)> compose;  // after begin()
    int line;
    std::string expected;
    // By default an underscore in the text means a blank cell. A case sets Shown where the
    // underscore is to appear as a character.
    CduUnderscore underscore = CduUnderscore::Blank;
};

TEST(CduScreenEncoding, ComposedLines) {
    const ComposeCase cases[] = {
        {"an untouched line is 24 spaces", CduRunFormat::Plain, nullptr, [](CduScreen&) {}, 7, line(7, "")},
        {"737 run at column 5, length 3, colour 2", CduRunFormat::Plain, nullptr,
         [](CduScreen& s) {
             // Text and colour are given separately. A plain run is ";C", the colour, then column
             // and length in two digits each, so colour 2, column 5 and length 3 make ";C20503".
             s.write(2, 5, "ABC");
             s.addRun(2, {.colour = 2, .column = 5, .length = 3});
         },
         2, line(2, "     ABC", ";C20503")},
        {"777/A320 run with its size digit", CduRunFormat::Sized, nullptr,
         [](CduScreen& s) {
             // On a sized screen one more digit follows the colour: 3, 1, 04 and 20 make
             // ";C310420". The run covers columns 4 to 23 and just fits without being cut.
             s.write(4, 4, "CHECK YOUR COMPUTER");
             s.addRun(4, {.colour = 3, .size = 1, .column = 4, .length = 20});
         },
         4, line(4, "    CHECK YOUR COMPUTER", ";C310420")},
        {"size 0 is written on a sized screen", CduRunFormat::Sized, nullptr,
         [](CduScreen& s) { s.addRun(0, {.colour = 4, .column = 0, .length = 24}); }, 0,
         line(0, "", ";C400024")},
        {"colour codes above 9 are written whole", CduRunFormat::Plain, nullptr,
         [](CduScreen& s) { s.addRun(1, {.colour = 12, .column = 0, .length = 4}); }, 1, line(1, "", ";C120004")},
        {"runs in the order added", CduRunFormat::Plain, nullptr,
         [](CduScreen& s) {
             // The run at column 10 stays ahead of the one at column 0, because runs are not
             // sorted by column.
             s.addRun(6, {.colour = 1, .column = 10, .length = 2});
             s.addRun(6, {.colour = 9, .column = 0, .length = 5});
         },
         6, line(6, "", ";C11002;C90005")},
        {"a run is cut at the right edge", CduRunFormat::Plain, nullptr,
         [](CduScreen& s) { s.addRun(3, {.colour = 2, .column = 20, .length = 8}); }, 3, line(3, "", ";C22004")},
        {"a run starting left of the screen keeps its visible part", CduRunFormat::Plain, nullptr,
         [](CduScreen& s) { s.addRun(3, {.colour = 2, .column = -2, .length = 5}); }, 3, line(3, "", ";C20003")},
        {"runs that cannot be written are refused", CduRunFormat::Sized, nullptr,
         [](CduScreen& s) {
             // A refused run returns false and leaves nothing behind, so the line ends up as plain
             // text. The size must be a single digit, or the reader could not tell where the
             // column begins.
             EXPECT_FALSE(s.addRun(5, {.colour = 2, .column = 24, .length = 3}));   // beyond the screen
             EXPECT_FALSE(s.addRun(5, {.colour = 2, .column = 3, .length = 0}));    // empty
             EXPECT_FALSE(s.addRun(5, {.colour = -1, .column = 3, .length = 2}));   // no colour code
             EXPECT_FALSE(s.addRun(5, {.colour = 2, .size = 10, .column = 3, .length = 2}));  // not one digit
         },
         5, line(5, "")},
        {"text is cut at column 23", CduRunFormat::Plain, nullptr,
         [](CduScreen& s) { EXPECT_EQ(s.write(8, 20, "ABCDEFGH"), 4); }, 8, line(8, "                    ABCD")},
        {"text left of column 0 is cut", CduRunFormat::Plain, nullptr,
         [](CduScreen& s) { EXPECT_EQ(s.write(9, -2, "XYABC"), 3); }, 9, line(9, "ABC")},
        {"blank cells are spaces and a terminator in a cell hides nothing", CduRunFormat::Plain, nullptr,
         [](CduScreen& s) {
             // The line is a C string, so a terminator stored in column 4 would end it there and
             // lose the C in column 5 and the run. It is written as a space instead, like the
             // untouched column 3.
             s.write(10, 0, "A_B");
             s.setCell(10, 4, '\0');
             s.write(10, 5, "C");
             s.addRun(10, {.colour = 1, .column = 0, .length = 1});
         },
         10, line(10, "A B  C", ";C10001")},
        {"where the add-on's text carries `_`, it is shown and only empty cells are blank", CduRunFormat::Plain,
         nullptr,
         [](CduScreen& s) {
             // Columns 9 to 11 were never written and stay spaces, while the underscores that were
             // written in columns 2 to 4 and 6 to 8 are kept.
             s.write(10, 0, "FL___/___");
             s.setCell(10, 12, 'X');
         },
         10, line(10, "FL___/___   X"), CduUnderscore::Shown},
        {"the add-on's glyphs are replaced", CduRunFormat::Plain, pmdgGlyphs,
         [](CduScreen& s) { s.write(11, 0, "270\xB0 \xA1\xA2"); }, 11, line(11, "270* {}")},
        {"glyphs are replaced once: a replacement is not replaced again", CduRunFormat::Sized, airbusGlyphs,
         [](CduScreen& s) { s.write(12, 0, "!#\\"); }, 12, line(12, "{}#")},
        {"the two-step form gives the same run", CduRunFormat::Plain, nullptr,
         [](CduScreen& s) {
             // The two-step form suits a caller that learns the length later: openRun takes colour
             // and column, closeRun the length. The refused second openRun must leave the first
             // untouched, so the run still has colour 2 and column 3.
             EXPECT_TRUE(s.openRun(1, 2, 3));
             EXPECT_FALSE(s.openRun(1, 1, 4));  // one open at a time
             EXPECT_TRUE(s.closeRun(1, 3));
             EXPECT_FALSE(s.closeRun(1, 3));  // none open
         },
         1, line(1, "", ";C20303")},
        {"a single cell in column 23, two steps", CduRunFormat::Plain, nullptr,
         [](CduScreen& s) {
             s.openRun(1, 2, 23);
             s.closeRun(1, 1);
         },
         1, line(1, "", ";C22301")},
        {"a run never closed is not written", CduRunFormat::Plain, nullptr,
         [](CduScreen& s) {
             // The finished run is kept although the one opened after it never gets a length; the
             // open one is simply left out of the line.
             s.addRun(2, {.colour = 1, .column = 0, .length = 2});
             s.openRun(2, 3, 5);
         },
         2, line(2, "", ";C10002")},
        {"a page rule replaces a line's runs", CduRunFormat::Sized, nullptr,
         [](CduScreen& s) {
             // clearRuns drops what was added before it and leaves the line usable, so the run
             // added afterwards is the one written.
             s.addRun(2, {.colour = 1, .column = 0, .length = 2});
             s.clearRuns(2);
             s.addRun(2, {.colour = 3, .column = 4, .length = 20});
         },
         2, line(2, "", ";C300420")},
        {"a line appended piece by piece is as long as its pieces", CduRunFormat::Plain, nullptr,
         [](CduScreen& s) {
             s.clearLine(5);
             s.append(5, "ABC");
             s.addRun(5, {.colour = 1, .column = 0, .length = 3});
         },
         5, "LINE05:ABC;C10003"},
        {"an emptied line is the prefix alone", CduRunFormat::Plain, nullptr, [](CduScreen& s) { s.clearLine(13); },
         13, "LINE13:"},
        {"pieces stop at column 23", CduRunFormat::Plain, nullptr,
         [](CduScreen& s) {
             s.clearLine(0);
             s.append(0, std::string(20, 'T'));
             // 20 of the 24 cells are taken, so 4 characters fit. The return value is the number
             // stored, not the length of the piece.
             EXPECT_EQ(s.append(0, "PAGE1"), 4);
         },
         0, "LINE00:" + std::string(20, 'T') + "PAGE"},
        {"writing beyond a short line fills the gap with blanks", CduRunFormat::Plain, nullptr,
         [](CduScreen& s) {
             s.clearLine(4);
             s.write(4, 3, "X");
         },
         4, "LINE04:   X"},
        {"lines outside the screen are ignored", CduRunFormat::Plain, nullptr,
         [](CduScreen& s) {
             EXPECT_EQ(s.write(14, 0, "X"), 0);
             EXPECT_EQ(s.write(-1, 0, "X"), 0);
             EXPECT_FALSE(s.addRun(14, {.colour = 1, .column = 0, .length = 1}));
             EXPECT_FALSE(s.openRun(-1, 1, 0));
         },
         13, line(13, "")},
    };
    for (const ComposeCase& c : cases) {
        // All the cases share one set of line buffers, and a new screen for each starts it from
        // empty buffers and with its own format, glyphs and underscore rule.
        CduScreen screen(g_lines[0], c.format, c.glyphs, "test", c.underscore);
        // begin() comes first to blank the screen, and compose() comes last, since it turns the
        // cells and runs into the text lines compared below.
        screen.begin();
        c.compose(screen);
        screen.compose();
        EXPECT_EQ(std::string(g_lines[0].line[c.line]), c.expected) << c.name;
        EXPECT_EQ(std::string(screen.line(c.line)), c.expected) << c.name;
    }
}

TEST(CduScreenEncoding, RunTextAlone) {
    char out[32];
    // The result is the number of characters without the terminator: two for ";C", one for the
    // colour, two each for column and length, 7 in all. The sized form has one more.
    EXPECT_EQ(formatCduRun(out, sizeof out, CduRunFormat::Plain, {.colour = 2, .column = 5, .length = 3}), 7);
    EXPECT_STREQ(out, ";C20503");
    EXPECT_EQ(formatCduRun(out, sizeof out, CduRunFormat::Sized, {.colour = 1, .size = 1, .column = 6, .length = 1}), 8);
    EXPECT_STREQ(out, ";C110601");
    // Too small a buffer: nothing half written.
    EXPECT_EQ(formatCduRun(out, 5, CduRunFormat::Plain, {.colour = 2, .column = 5, .length = 3}), 0);
    // The buffer still held ";C110601" from the call before; a refusal empties it, so old text
    // cannot pass for a result.
    EXPECT_STREQ(out, "");
}

// Marking: the profile's parameters for a screen whose rows start at `first`.
class CduScreenMarks : public ::testing::Test {
protected:
    // What the output pass does once the marked lines went out.
    void sent() { std::fill(parameters.begin(), parameters.end(), 0.0); }
    // Gives the marked rows in ascending order as indexes into parameters, that is the screen's
    // first row plus the line number.
    std::vector<int> markedRows() const {
        std::vector<int> rows;
        for (std::size_t i = 0; i < parameters.size(); ++i)
            if (parameters[i] != 0) rows.push_back(static_cast<int>(i));
        return rows;
    }
    TestFolder folder;
    TestLog testLog;
    // The 30 rows leave room for a screen of 14 lines starting at row 0 or at row 14. The
    // parentheses are needed: with braces the vector would hold just the two values 30 and 0.
    std::vector<double> parameters = std::vector<double>(30, 0.0);
};

// Composes the same page each time, starting with begin(), but does not publish it. A test can
// therefore change some lines afterwards and see exactly those marked.
void routePage(CduScreen& s) {
    s.begin();
    s.write(0, 7, "ACT RTE 1");
    s.write(1, 1, "ORIGIN");
    s.write(2, 0, "KSEA");
    s.addRun(2, {.colour = 2, .column = 0, .length = 4});
    s.write(13, 0, "[ ]");
}

TEST_F(CduScreenMarks, TheFirstCompositionMarksEveryLineAndTheSameOneNothing) {
    CduScreen screen(g_lines[1]);
    routePage(screen);
    EXPECT_EQ(screen.publish(parameters, 14), 14);
    std::vector<int> all;
    for (int i = 14; i < 28; ++i) all.push_back(i);
    EXPECT_EQ(markedRows(), all);
    sent();
    routePage(screen);
    // Composing the whole page again does not count as a change; the finished text is what gets
    // compared. The buffers still hold the page afterwards.
    EXPECT_EQ(screen.publish(parameters, 14), 0);
    EXPECT_TRUE(markedRows().empty());
    EXPECT_EQ(std::string(g_lines[1].line[2]), line(2, "KSEA", ";C20004"));
}

TEST_F(CduScreenMarks, OnlyChangedLinesAreMarkedAndARunAloneIsAChange) {
    CduScreen screen(g_lines[1]);
    routePage(screen);
    screen.publish(parameters, 0);
    sent();
    // The same text in another colour.
    screen.begin();
    screen.write(0, 7, "ACT RTE 1");
    screen.write(1, 1, "ORIGIN");
    screen.write(2, 0, "KSEA");
    screen.addRun(2, {.colour = 1, .column = 0, .length = 4});
    screen.write(13, 0, "[ ]");
    EXPECT_EQ(screen.publish(parameters, 0), 1);
    EXPECT_EQ(markedRows(), std::vector<int>{2});
    sent();
    // The scratchpad typed into.
    routePage(screen);
    screen.write(13, 0, "KBFI");
    screen.publish(parameters, 0);
    EXPECT_EQ(markedRows(), (std::vector<int>{2, 13}));
}

TEST_F(CduScreenMarks, AScreenWideStateMarksEveryLineOnce) {
    CduScreen screen(g_lines[1]);
    routePage(screen);
    screen.publish(parameters, 0);
    sent();
    routePage(screen);
    // The third argument marks all the lines even though none has changed. It holds for this one
    // call: the next publish without it finds nothing to mark.
    EXPECT_EQ(screen.publish(parameters, 0, true), 14);
    sent();
    routePage(screen);
    EXPECT_EQ(screen.publish(parameters, 0), 0);
    // Forgotten lines go out again.
    screen.forgetMarked();
    routePage(screen);
    EXPECT_EQ(screen.publish(parameters, 0), 14);
}

TEST_F(CduScreenMarks, ComposingAndMarkingApart) {
    // A reader composes; the main thread marks later.
    CduScreen screen(g_lines[1]);
    routePage(screen);
    // compose() fills the line buffers and leaves the parameters alone; mark() does the comparing.
    // publish() gives the effect of both in one call.
    screen.compose();
    EXPECT_TRUE(markedRows().empty());
    EXPECT_EQ(std::string(g_lines[1].line[0]), line(0, "       ACT RTE 1"));
    EXPECT_EQ(screen.mark(parameters, 0), 14);
    sent();
    // The first mark() remembered the lines, so a second one without a new composition finds no
    // change.
    EXPECT_EQ(screen.mark(parameters, 0), 0);
}

TEST_F(CduScreenMarks, RowsOutsideTheParametersAreNotMarked) {
    CduScreen screen(g_lines[1]);
    routePage(screen);
    std::vector<double> few(20, 0.0);
    EXPECT_EQ(screen.publish(few, 10), 14);  // lines 10..13 have no row
    EXPECT_EQ(std::count(few.begin(), few.end(), 1.0), 10);
    std::vector<double> none;
    routePage(screen);
    screen.write(0, 0, "X");
    // With a negative first row and no parameters nothing may be written, yet the change is
    // counted. The count is 1 and not 14, so lines without a row were also remembered as marked in
    // the call before.
    EXPECT_EQ(screen.publish(none, -3), 1);
}

TEST_F(CduScreenMarks, ANewScreenStartsFromEmptyBuffers) {
    {
        CduScreen before(g_lines[1]);
        routePage(before);
        before.publish(parameters, 0);
    }
    // The profile is gone; its lines stay readable until the next one starts.
    EXPECT_EQ(std::string(g_lines[1].line[2]), line(2, "KSEA", ";C20004"));
    // Building a screen empties the buffers it is given, so the old page is readable up to this
    // line and gone after it.
    CduScreen after(g_lines[1]);
    for (int i = 0; i < kCduLineCount; ++i) EXPECT_STREQ(g_lines[1].line[i], "") << i;
    sent();
    routePage(after);
    // What was marked is remembered by the screen object and not in the buffers, so the same page
    // counts as new for the new object.
    EXPECT_EQ(after.publish(parameters, 0), 14);  // every line goes to the terminals again
}

// Whether `line` is a prefix, 24 characters and then whole runs only: ";C" and
// the colour, size, column and length digits, nothing cut off.
bool wholeRunsAfterText(const std::string& line, bool sized) {
    // A line without runs has 7 + 24 = 31 characters, and the colon closes the prefix at index 6.
    if (line.size() < 31 || line.compare(0, 4, "LINE") != 0 || line[6] != ':') return false;
    // Column and length take four digits and the size one more. The colour has no fixed width, so
    // a run needs at least one digit beyond these; a run cut to ";C205" has three and fails.
    const std::size_t fixed = sized ? 5 : 4;
    std::size_t at = 31;
    while (at < line.size()) {
        if (line.compare(at, 2, ";C") != 0) return false;
        std::size_t end = line.find(';', at + 2);
        if (end == std::string::npos) end = line.size();
        const std::string digits = line.substr(at + 2, end - at - 2);
        if (digits.size() < fixed + 1 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
        at = end;
    }
    return true;
}

// More runs than fit: whole runs only, nothing past the line's 128 bytes, and one
// log line per change of the line.
TEST_F(CduScreenMarks, RunsThatDoNotFitAreDroppedWholeAndToldOnce) {
    // The screen under test uses g_lines[1], and the next array element lies directly behind it,
    // so a write past its last line would change this pattern.
    std::memset(&g_lines[2], 0x5A, sizeof g_lines[2]);  // the guard after the screen
    struct Case {
        CduRunFormat format;
        std::vector<int> colours;  // of the runs, in order
        int kept;
    };
    // Builds the colour list from pairs of colour and count: {{1, 7}, {10, 6}} gives seven runs of
    // colour 1 followed by six of colour 10. The width of the colour sets the length of the run's
    // text.
    const auto repeat = [](std::initializer_list<std::pair<int, int>> parts) {
        std::vector<int> v;
        for (auto [colour, count] : parts) v.insert(v.end(), static_cast<std::size_t>(count), colour);
        return v;
    };
    // A line holds 127 characters and the terminator, and 31 of them are taken by prefix and text.
    // In the fifth case 31 + 7 x 7 + 6 x 8 = 128 is one too many, so the last run goes. In the
    // sixth, 31 + 11 x 8 + 9 = 128 likewise drops the wide run.
    const Case cases[] = {
        {CduRunFormat::Plain, repeat({{2, 14}}), 13},    // 7 + 24 + 13 x 7 = 122
        {CduRunFormat::Sized, repeat({{2, 14}}), 12},    // 7 + 24 + 12 x 8 = 127: the buffer to its last byte
        {CduRunFormat::Plain, repeat({{123, 14}}), 10},  // 9 characters a run
        {CduRunFormat::Plain, repeat({{1, 40}}), 13},    // more than are kept at all
        // The last run would end on the buffer's 128th byte, where the terminator goes.
        {CduRunFormat::Plain, repeat({{1, 7}, {10, 6}}), 12},
        {CduRunFormat::Sized, repeat({{1, 11}, {10, 1}}), 11},
    };
    for (const Case& c : cases) {
        CduScreen screen(g_lines[1], c.format);
        screen.begin();
        for (int line = 0; line < kCduLineCount; ++line) {
            screen.write(line, 0, "ABCDEFGHIJKLMNOPQRSTUVWX");
            for (std::size_t r = 0; r < c.colours.size(); ++r)
                screen.addRun(line, {.colour = c.colours[r], .column = static_cast<int>(r % 24), .length = 1});
        }
        // The log is not emptied between cases, so messages are counted from here.
        const int before = TestLog::count("colour runs do not fit");
        screen.publish(parameters, 0);
        for (int line = 0; line < kCduLineCount; ++line) {
            const char* text = g_lines[1].line[line];
            // The search stops at the end of the line's buffer, so a missing terminator is
            // reported here and the text is not read past its end.
            const std::size_t n = strnlen(text, kCduLineBytes);
            ASSERT_LT(n, static_cast<std::size_t>(kCduLineBytes)) << "no terminator in line " << line;
            EXPECT_TRUE(wholeRunsAfterText(text, c.format == CduRunFormat::Sized)) << text;
            const std::string s(text);
            int runs = 0;
            for (std::size_t at = s.find(";C"); at != std::string::npos; at = s.find(";C", at + 1)) ++runs;
            EXPECT_EQ(runs, c.kept) << text;
            // Dropped and kept runs must add up to the number asked for, also in the case of 40
            // runs.
            EXPECT_EQ(screen.droppedRuns(line), static_cast<int>(c.colours.size()) - c.kept);
        }
        for (std::size_t b = 0; b < sizeof g_lines[2]; ++b)
            ASSERT_EQ(reinterpret_cast<const unsigned char*>(&g_lines[2])[b], 0x5A) << "written past the screen";
        EXPECT_EQ(TestLog::count("colour runs do not fit"), before + 14);
        // The message names the line and how many runs were left out, for example 14 - 13 = 1 in
        // the first case.
        EXPECT_GE(TestLog::count(" - CduScreen - LINE13: " + std::to_string(c.colours.size() - c.kept) +
                           " colour runs do not fit the line, not sent "),
                  1);
        // The same screen again: nothing marked, nothing logged.
        sent();
        screen.publish(parameters, 0);
        EXPECT_TRUE(markedRows().empty());
        EXPECT_EQ(TestLog::count("colour runs do not fit"), before + 14);
        // One line changes: that line says so again.
        screen.write(5, 0, "Z");
        screen.publish(parameters, 0);
        EXPECT_EQ(markedRows(), std::vector<int>{5});
        EXPECT_EQ(TestLog::count("colour runs do not fit"), before + 15);
        sent();
    }
}

// A profile's clock, moved by the test.
struct FakeTicks {
    // The source captures this and reads now at each call, so moving the clock means assigning to
    // now. The object must stay in place and outlive the timer that uses it.
    std::uint32_t now = 0;
    CduCompositionTimer::TickSource source() {
        return [this] { return now; };
    }
};

TEST(CduCompositionRate, AtMostOncePerHundredMilliseconds) {
    struct Step {
        std::uint32_t at;
        bool due;
    };
    // A due() that answers true also starts the next period, which is why the same tick gives
    // false the second time. After the late answer at 1250 the next one comes at 1350 and not at
    // 1300.
    const Step steps[] = {
        {1000, true},   // the first time
        {1000, false},  // the same pass
        {1099, false},  // 99 ms later
        {1100, true},   // 100 ms
        {1150, false},
        {1250, true},   // later than due: counted from now
        {1349, false},
        {1350, true},
    };
    FakeTicks ticks;
    CduCompositionTimer timer(ticks.source());
    for (const Step& s : steps) {
        ticks.now = s.at;
        EXPECT_EQ(timer.due(), s.due) << s.at;
    }
}

TEST(CduCompositionRate, TheTickCountWrapsAround) {
    FakeTicks ticks;
    CduCompositionTimer timer(ticks.source());
    // The time passed has to be taken modulo 2^32: 36 - 0xFFFFFFC0 comes out as 100. A plain
    // comparison of the two tick values would see the clock run backwards.
    ticks.now = 0xFFFFFFC0u;  // 64 ms before the wrap
    EXPECT_TRUE(timer.due());
    ticks.now = 20;  // 84 ms later
    EXPECT_FALSE(timer.due());
    ticks.now = 36;  // 100 ms later
    EXPECT_TRUE(timer.due());
}

TEST(CduCompositionRate, ARestartPutsTheFirstCompositionAPeriodAway) {
    FakeTicks ticks;
    ticks.now = 5000;
    CduCompositionTimer timer(ticks.source());
    // Sets the start of the period without a composition. Otherwise the first due() would answer
    // true straight away, as it does for a timer just made.
    timer.restart();
    EXPECT_FALSE(timer.due());
    ticks.now = 5100;
    EXPECT_TRUE(timer.due());
}

TEST(CduCompositionRate, TheTimeToTheNextCompositionCountsFromTheLast) {
    FakeTicks ticks;
    CduCompositionTimer timer(ticks.source());
    // Asking for the time left does not start a period, so due() below still gets its first true.
    EXPECT_EQ(timer.msUntilDue(), 0u);  // none yet: due now
    ticks.now = 1000;
    ASSERT_TRUE(timer.due());
    EXPECT_EQ(timer.msUntilDue(), 100u);
    ticks.now = 1060;
    // 60 of the 100 ms have passed, which leaves 40.
    EXPECT_EQ(timer.msUntilDue(), 40u);
    ticks.now = 1100;
    EXPECT_EQ(timer.msUntilDue(), 0u);
    ticks.now = 1500;  // long overdue
    // 500 ms have passed, and 100 - 500 in unsigned arithmetic would be a huge wait, so the result
    // has to stop at 0.
    EXPECT_EQ(timer.msUntilDue(), 0u);
}

TEST(CduCompositionRate, TheSystemClockByDefault) {
    CduCompositionTimer timer;
    // A new timer is due whatever the system clock reads, since no earlier composition is on
    // record.
    EXPECT_TRUE(timer.due());
    EXPECT_FALSE(timer.due());  // far less than 100 ms later
}

}  // namespace
