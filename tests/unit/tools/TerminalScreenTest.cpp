// The virtual CDU terminal's screen: the lines it receives, as a terminal reads
// them, and their ANSI form.
#include <gtest/gtest.h>

#include <string>

#include "tools/virtualdevice/TerminalScreen.h"

namespace {

using vdev::ScreenRenderer;
using vdev::TerminalScreen;

// Feeds received lines to a screen of 24-column rows and compares text, colours, sizes and lamps,
// then the escape sequences drawn from them. Each call to take changes the screen and returns what
// changed: a row number, kAnnunciators, kMessage or kNothing. The renderer's update turns that
// same value into the output for just that part, while begin draws the whole frame.
std::string padded(const std::string& text) {
    std::string s = text;
    s.resize(24, ' ');
    return s;
}

TEST(TerminalScreen, ScreenLines) {
    struct Case {
        const char* name;
        // Passed to the constructor: whether each colour run carries a size digit after its
        // colour.
        bool sized;
        std::string received;
        // What take returns: the number of the row that changed, or kNothing.
        int changed;
        // The row compared afterwards; the refused lines look at row 0, which reads as blank.
        int line;
        // One character for each column; a colour is shown as its digit, or as + when its code has
        // two digits.
        std::string text, colours;
    };
    const std::string blank = padded(""), plain = std::string(24, '0');
    // A run is a colour, two digits of start column and two of length: C12004 puts colour 1 on 4
    // columns from column 20. On a sized screen C310420 is colour 3, size 1, 20 columns from
    // column 4. Without sizes the same seven characters mean a two-digit colour, so C120004 is
    // colour 12 on columns 0 to 3. C22008 would reach column 27 and is cut at 23.
    const Case cases[] = {
        {"a 737 line with two runs", false, "LINE02:KSEA                KSFO;C20004;C12004", 2, 2,
         "KSEA                KSFO", "222200000000000000001111"},
        {"a 777 line: the size digit is not a column", true, "LINE04:    CHECK YOUR COMPUTER ;C310420", 4, 4,
         padded("    CHECK YOUR COMPUTER"), "0000" + std::string(20, '3')},
        {"a line built piece by piece: the runs follow its text", false, "LINE05:ABC;C10003", 5, 5, padded("ABC"),
         "111000000000000000000000"},
        {"a colour code of two digits", false, "LINE01:ABCD;C120004", 1, 1, padded("ABCD"),
         "++++00000000000000000000"},
        {"the greeting's version line is 25 characters", false, "LINE08:       Version 1.0.0.0   ", 8, 8,
         padded("       Version 1.0.0.0"), plain},
        {"a run beyond the edge colours what is on the screen", false, "LINE03:X;C22008", 3, 3, padded("X"),
         "000000000000000000002222"},
        {"text holding ;C that is no run stays text", false, "LINE06:A;CB", 6, 6, padded("A;CB"), plain},
        {"a carriage return at the end is not text", false, "LINE07:HOLD\r", 7, 7, padded("HOLD"), plain},
        {"an empty line clears the row", false, "LINE09:", 9, 9, blank, plain},
        {"line 14 is not on the screen", false, "LINE14:X", TerminalScreen::kNothing, 0, blank, plain},
        {"a line number must be two digits", false, "LINE1:X", TerminalScreen::kNothing, 0, blank, plain},
        {"other lines are not shown", false, "KA", TerminalScreen::kNothing, 0, blank, plain},
    };
    for (const Case& c : cases) {
        TerminalScreen screen(c.sized);
        EXPECT_EQ(screen.take(c.received), c.changed) << c.name;
        EXPECT_EQ(screen.text(c.line), c.text) << c.name;
        EXPECT_EQ(screen.colours(c.line), c.colours) << c.name;
    }
}

TEST(TerminalScreen, ALineReplacesTheWholeRow) {
    TerminalScreen screen;
    screen.take("LINE02:KSEA                KSFO;C20004");
    // Shorter and without a run, so any text or colour left from the first line would show up
    // here.
    screen.take("LINE02:KBFI");
    EXPECT_EQ(screen.text(2), padded("KBFI"));
    EXPECT_EQ(screen.colours(2), std::string(24, '0'));
    EXPECT_EQ(screen.cell(2, 0).ch, 'K');
    EXPECT_EQ(screen.cell(14, 0).ch, ' ');  // outside: a blank cell
}

TEST(TerminalScreen, SizeDigits) {
    TerminalScreen screen(true);
    // C010601 is colour 0, size 1, one column from column 6; C210003 is colour 2, size 1, columns
    // 0 to 2. Column 3 is in neither run and keeps size 0.
    screen.take("LINE02:RWY 25R;C010601;C210003");
    EXPECT_EQ(screen.cell(2, 6).size, 1);
    EXPECT_EQ(screen.cell(2, 6).colour, 0);
    EXPECT_EQ(screen.cell(2, 0).colour, 2);
    EXPECT_EQ(screen.cell(2, 0).size, 1);
    EXPECT_EQ(screen.cell(2, 3).size, 0);
}

TEST(TerminalScreen, AnnunciatorsAndMessages) {
    TerminalScreen screen;
    EXPECT_EQ(screen.take("LED00:1\r"), TerminalScreen::kAnnunciators);
    EXPECT_EQ(screen.take("LED04:1"), TerminalScreen::kAnnunciators);
    // Lamp 4 goes on and off again, so the check below sees that a 0 clears it.
    EXPECT_EQ(screen.take("LED04:0"), TerminalScreen::kAnnunciators);
    EXPECT_EQ(screen.take("LED05:1"), TerminalScreen::kNothing);  // a terminal has five
    EXPECT_TRUE(screen.led(0));
    EXPECT_FALSE(screen.led(4));
    EXPECT_EQ(screen.take("MSG:This device cannot be used on current aircraft !"), TerminalScreen::kMessage);
    EXPECT_EQ(screen.message(), "This device cannot be used on current aircraft !");
}

TEST(ScreenRendering, ColoursAndPlaces) {
    TerminalScreen screen;
    screen.take("LINE02:KSEA;C20004");
    // A coloured run opens with its colour and closes with a reset, plain cells go out as they
    // are, and the row ends with a reset. Colour 2 becomes 32, while colour 9 below becomes 90.
    // Four letters and 20 spaces fill the 24 columns.
    EXPECT_EQ(ScreenRenderer::line(screen, 2), "\x1b[0;32mKSEA\x1b[0m" + std::string(20, ' ') + "\x1b[0m");
    screen.take("LINE03:AB;C90001");
    EXPECT_EQ(ScreenRenderer::line(screen, 3), "\x1b[0;90mA\x1b[0mB" + std::string(22, ' ') + "\x1b[0m");

    // Screen row 2 lands on terminal row 4, and its text starts in column 5 because the row number
    // and the bar, "02 |", take the first four. ESC 7 and ESC 8 save and restore the cursor around
    // it.
    const ScreenRenderer renderer("FMT 9000");
    // A screen line is redrawn in its row, right of the frame, the cursor kept.
    EXPECT_EQ(renderer.update(screen, 2), "\x1b" "7\x1b[4;5H" + ScreenRenderer::line(screen, 2) + "\x1b" "8");
    EXPECT_EQ(renderer.update(screen, TerminalScreen::kNothing), "");
    screen.take("LED00:1");
    // A lit lamp is black on yellow, an unlit one grey, so EXEC and MSG differ after lamp 0 alone
    // is lit.
    const std::string leds = renderer.update(screen, TerminalScreen::kAnnunciators);
    EXPECT_NE(leds.find("\x1b[17;1H"), std::string::npos) << leds;
    EXPECT_NE(leds.find("\x1b[0;30;43mEXEC"), std::string::npos) << leds;
    EXPECT_NE(leds.find("\x1b[0;90mMSG"), std::string::npos) << leds;

    const std::string frame = renderer.begin(screen);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix:
    // attributes reset, scroll region lifted, then the screen cleared.
    EXPECT_EQ(frame.rfind("\x1b[0m\x1b[r\x1b[2J", 0), 0u);
    EXPECT_NE(frame.find("FMT 9000"), std::string::npos);
    EXPECT_NE(frame.find("\x1b[4;1H02 |" + ScreenRenderer::line(screen, 2) + "|"), std::string::npos);
    EXPECT_NE(frame.find("\x1b[20r\x1b[20;1H"), std::string::npos);  // the rows below scroll
    EXPECT_EQ(renderer.end().rfind("\x1b[0m\x1b[r", 0), 0u);
}

}  // namespace
