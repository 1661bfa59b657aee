// The PMDG 737 NGX's CDU items placed on a screen: placements, styles, colours,
// the scratchpad's candidates and items that fall outside the screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "interface/aircraft/pmdg/PmdgCduItems.h"
#include "platform/ByteOrder.h"

namespace {

// Checks how item blocks become encoded screen lines, through the 737 path of composeScreen and
// the 777 path of compose777Screen. Both start from a zeroed Block that a test fills item by item,
// and both end in a comparison with the text built by line(). The 737 checks use the Plain run
// format, while the 777 checks use Sized, whose runs carry an extra font digit. The screens share
// g_lines, so the helpers return each line as a std::string copy before another screen is
// composed.
CduScreenLines g_lines;

// An item block built field by field, as the add-on lays it out.
struct Block {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(pmdg::kItemBlockBytes, 0);
    // The data font defaults to 1, the large one, so that 777 items get no small-font run unless a
    // case asks for it. In a zeroed block the field would mean the small font.
    void item(int k, int row, int subLine, int placement, const char* text, int column = 0, int colour = 0,
              std::uint32_t style = 0, int dataFont = 1) {
        // The fields are not stored in parameter order: sub-line, placement, row, column, data
        // font, colour and style follow each other in steps of 4 bytes, with the text at offset
        // 28.
        std::uint8_t* at = bytes.data() + pmdg::kFirstItem + static_cast<std::size_t>(k) * pmdg::kItemBytes;
        platform::putU32(at + 0, static_cast<std::uint32_t>(subLine));
        platform::putU32(at + 4, static_cast<std::uint32_t>(placement));
        platform::putU32(at + 8, static_cast<std::uint32_t>(row));
        platform::putU32(at + 12, static_cast<std::uint32_t>(column));
        platform::putU32(at + 16, static_cast<std::uint32_t>(dataFont));
        platform::putU32(at + 20, static_cast<std::uint32_t>(colour));
        platform::putU32(at + 24, style);
        // Clears what an earlier call left in the same item. Writing "1/2" over "TITLE" would
        // otherwise leave "1/2LE".
        std::memset(at + 28, 0, pmdg::kTextBytes);
        std::memcpy(at + 28, text, std::min(std::strlen(text), pmdg::kTextBytes));
    }
};

// The encoded line `line` after composing `block`.
std::string composed(const Block& block, int line, int itemCount = 64, bool messageFlag = false) {
    CduScreen screen(g_lines, CduRunFormat::Plain, pmdg::terminalGlyph, "test");
    pmdg::composeScreen(block.bytes.data(), block.bytes.size(), itemCount, messageFlag, screen);
    screen.compose();
    return screen.line(line);
}

// The encoded line `line` of a 777X screen with page code `page`.
std::string composed777(const Block& block, int line, char page = 0, int itemCount = 64) {
    // In the Sized format a run is colour, font digit (1 for small), two-digit column and
    // two-digit length: ;C210402 is colour 2, small font, from column 4 for 2 cells.
    CduScreen screen(g_lines, CduRunFormat::Sized, pmdg::terminalGlyph, "test");
    // The message flag is fixed to false here, so the 777 checks do not cover the scratchpad's
    // choice of candidate.
    pmdg::compose777Screen(block.bytes.data(), block.bytes.size(), itemCount, false, page, screen);
    screen.compose();
    return screen.line(line);
}

std::string line(int number, const std::string& cells, const std::string& runs = "") {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "LINE%.2d:", number);
    std::string text = cells;
    // Fills the line up to the screen's width; the runs must come after the last cell, not
    // directly after the text.
    text.resize(kCduColumns, ' ');
    return prefix + text + runs;
}

TEST(PmdgCduItems, ItemsArePlacedByTheirRule) {
    struct Case {
        const char* what;
        int row, subLine, placement, column, colour;
        std::uint32_t style;
        const char* text;
        int line;
        std::string expected;  // the line's cells
        std::string runs;
    };
    // The starting columns follow from the width of 24: centred, (24 - 6) / 2 = 9; from the right,
    // 24 - 1 - 4 = 19; right-aligned, 24 - 4 = 20. The boxes style turns the dashes of a text into
    // '#', but not those of a separator. The dim style replaces the item's own colour, here 4,
    // with 9.
    const Case cases[] = {
        {"centred: 6 characters at column 9", 0, 0, 2, 0, 0, 0, "ROUTE1", 0, "         ROUTE1", ""},
        {"from the right: column 1, 4 characters at 19", 1, 0, 14, 1, 0, 0, "ABCD", 1,
         "                   ABCD", ""},
        {"right-aligned", 2, 1, 6, 0, 2, 0, "KJFK", 4, "                    KJFK", ";C22004"},
        {"at its column, data line of row 3", 3, 1, 0, 5, 1, 0, "VIA", 6, "     VIA", ";C10503"},
        {"placement 13 also at its column", 6, 0, 13, 11, 0, 0, "X", 11, "           X", ""},
        {"separator: 24 dashes whatever the text", 4, 0, 10, 7, 0, 0, "ignored", 7,
         "------------------------", ""},
        {"dashes as boxes", 5, 1, 0, 0, 0, 0x100, "---/---", 10, "###/###", ""},
        {"a separator stays dashes with the boxes style", 4, 1, 10, 0, 0, 0x100, "--", 8,
         "------------------------", ""},
        {"dim style in colour 9", 5, 0, 0, 2, 4, 0x1000000, "DIM", 9, "  DIM", ";C90203"},
        {"unknown placement: column 0", 1, 1, 99, 12, 0, 0, "ZERO", 2, "ZERO", ""},
        {"degree sign shown as a star", 0, 0, 0, 0, 0, 0, "270\xB0", 0, "270*", ""},
        {"box brackets", 1, 1, 0, 0, 0, 0, "\xA1" "1\xA2", 2, "{1}", ""},
        {"text cut at the last column", 1, 1, 0, 20, 0, 0, "ABCDEFGH", 2, "                    ABCD", ""},
    };
    for (const Case& c : cases) {
        Block b;
        b.item(3, c.row, c.subLine, c.placement, c.text, c.column, c.colour, c.style);
        EXPECT_EQ(composed(b, c.line), line(c.line, c.expected, c.runs)) << c.what;
    }
}

TEST(PmdgCduItems, PlacementsBesideTextOnTheLine) {
    Block b;
    b.item(3, 2, 0, 0, "LEFT", 2);   // line 3: "  LEFT"
    // Relies on item 3 being placed first: LEFT covers columns 2 to 5, so the next free one is 6.
    b.item(4, 2, 0, 7, "+A");        // after the first text: column 6
    b.item(5, 2, 1, 0, "END", 18);   // line 4: END at 18..20
    b.item(6, 2, 1, 8, "PRE");       // before the last text: the blank at 17, so 15..17
    EXPECT_EQ(composed(b, 3), line(3, "  LEFT+A"));
    EXPECT_EQ(composed(b, 4), line(4, "               PREEND"));
}

TEST(PmdgCduItems, ItemsOutsideTheScreenAreSkipped) {
    struct Case {
        const char* what;
        int row, subLine, placement, column;
        const char* text;
    };
    // Items that miss the screen must vanish without moving to a neighbouring line or column. From
    // the right, 24 - 30 - 1 gives column -7, and the two placements beside text have nothing to
    // lean on when the line is empty.
    const Case cases[] = {
        {"scratchpad row's data line is line 14", 7, 1, 0, 0, "X"},
        {"a row past the scratchpad", 9, 0, 0, 0, "X"},
        {"a negative row", -3, 0, 0, 0, "X"},
        {"a huge row", 0x7FFFFFFF, 1, 0, 0, "X"},
        {"a column left of the screen", 1, 0, 0, -4, "XXXXXX"},
        {"a column right of the screen", 1, 0, 0, 24, "X"},
        {"before text on an empty line", 1, 0, 8, 0, "XY"},
        {"after text on an empty line", 1, 0, 7, 0, "X"},
        {"from the right, too far", 1, 0, 14, 30, "X"},
    };
    for (const Case& c : cases) {
        Block b;
        // Colour 1 makes a leftover run visible even where the cells themselves stay blank.
        b.item(3, c.row, c.subLine, c.placement, c.text, c.column, 1);
        for (int l = 0; l < kCduLineCount; ++l) EXPECT_EQ(composed(b, l), line(l, "")) << c.what << ", line " << l;
    }
}

TEST(PmdgCduItems, ItemCountAndScratchpadCandidates) {
    Block b;
    b.item(0, 7, 0, 0, "TYPED");
    b.item(2, 7, 0, 0, "WHILE FLAGGED");
    b.item(3, 0, 0, 0, "THREE");
    b.item(4, 0, 0, 0, "FOUR", 10);
    // The count is an exclusive upper bound on the index: with 4, item 3 is placed and item 4 is
    // not.
    EXPECT_EQ(composed(b, 0, 4), line(0, "THREE"));        // items 3 up to the count
    EXPECT_EQ(composed(b, 0, 3), line(0, ""));             // a count of 3 places none
    EXPECT_EQ(composed(b, 0, 1), line(0, "THREE     FOUR"));  // below 3: all of them
    EXPECT_EQ(composed(b, 13, 4, false), line(13, "TYPED"));
    EXPECT_EQ(composed(b, 13, 4, true), line(13, "WHILE FLAGGED"));
    // Filled only now, since the two checks before it need an empty message to reach items 0 and
    // 2.
    b.item(1, 7, 0, 0, "MESSAGE");
    EXPECT_EQ(composed(b, 13, 4, true), line(13, "MESSAGE"));  // a message wins over both
    EXPECT_EQ(composed(b, 13, 4, false), line(13, "MESSAGE"));
}

TEST(PmdgCduItems, TheLastItemIsReadWithinTheBlock) {
    Block b;
    // Index 63 is the last one under the default count of 64, and its text fills the whole line.
    b.item(63, 0, 0, 0, "LAST ITEM TEXT OF 24 CHR");
    EXPECT_EQ(composed(b, 0), line(0, "LAST ITEM TEXT OF 24 CHR"));
    // A block cut short reads the missing fields as zeros.
    CduScreen screen(g_lines, CduRunFormat::Plain, pmdg::terminalGlyph, "test");
    pmdg::composeScreen(b.bytes.data(), 100, 64, false, screen);
    screen.compose();
    EXPECT_EQ(std::string(screen.line(0)), line(0, ""));
    // A null block of size 0 must give an item with empty text.
    EXPECT_EQ(pmdg::itemAt(nullptr, 0, 5).text, "");
}

TEST(Pmdg777Items, FontsCapitalsColoursAndCuts) {
    struct Case {
        const char* what;
        int subLine, column, colour;
        std::uint32_t style;
        int dataFont;
        const char* text;
        std::string cells, runs;
    };
    // On a data line, lower-case letters become capitals with a small-font run over just those
    // cells, and this takes precedence over a small data font for the whole item. FLAPsx in colour
    // 2 therefore gets the small run for columns 4 and 5 first, then the large one over all 6
    // cells. ABcdefgh at column 20 keeps only c and d of its small letters, hence column 22 and
    // length 2.
    const Case cases[] = {
        {"lower case on a data line: capitals in the small font", 1, 0, 0, 0, 0, "RWY 25r", "RWY 25R", ";C010601"},
        {"the same in the data font", 1, 0, 0, 0, 1, "RWY 25r", "RWY 25R", ";C010601"},
        {"small data font over the whole item", 1, 2, 0, 0, 0, "ABC", "  ABC", ";C010203"},
        {"large data font: no run", 1, 2, 0, 0, 1, "ABC", "  ABC", ""},
        {"coloured small item with small capitals", 1, 0, 2, 0, 0, "FLAPsx", "FLAPSX", ";C210402;C200006"},
        {"cut at the screen's edge, run and text", 1, 20, 2, 0, 1, "ABCDEFGH", "                    ABCD",
         ";C202004"},
        {"lower-case run cut at the edge too", 1, 20, 0, 0, 1, "ABcdefgh", "                    ABCD", ";C012202"},
        {"style 1: colour 3 and always a run", 0, 0, 0, 1, 1, "HI", "HI", ";C300002"},
        {"dim style", 0, 1, 4, 0x1000000, 1, "OFF", " OFF", ";C900103"},
        {"a label line keeps its lower case", 0, 0, 0, 0, 0, "abc", "abc", ""},
    };
    for (const Case& c : cases) {
        Block b;
        b.item(3, 1, c.subLine, 0, c.text, c.column, c.colour, c.style, c.dataFont);
        const int l = 1 + c.subLine;
        EXPECT_EQ(composed777(b, l), line(l, c.cells, c.runs)) << c.what;
    }
}

TEST(Pmdg777Items, PagesTheAddOnDrawsItself) {
    Block b;
    b.item(3, 0, 0, 0, "TITLE");
    b.item(4, 1, 1, 0, "LINE TWO", 0, 2);
    b.item(5, 3, 1, 0, "LINE SIX", 0, 1);
    b.item(6, 4, 1, 0, "LINE EIGHT");
    // The audio test: three lines replaced whatever the items said, with their runs.
    EXPECT_EQ(composed777(b, 2, 'T'), line(2, "  check your computer", ";C300024"));
    EXPECT_EQ(composed777(b, 4, 'T'), line(4, "  screen for available", ";C300024"));
    EXPECT_EQ(composed777(b, 6, 'T'), line(6, "     audio devices", ";C300024"));
    EXPECT_EQ(composed777(b, 0, 'T'), line(0, "TITLE"));
    // The colour set-up page, unless the title holds a '/'.
    EXPECT_EQ(composed777(b, 2, '>'), line(2, "LINE check your computer", ";C300420"));
    EXPECT_EQ(composed777(b, 7, '>'), line(7, ""));
    // The new title stays in the block for the remaining checks, including those of the credits
    // page.
    b.item(3, 0, 0, 0, "1/2");
    EXPECT_EQ(composed777(b, 2, '>'), line(2, "LINE TWO", ";C200008"));
    // The credits page: lines 6 and 8 move up, the text and RETURN go in.
    EXPECT_EQ(composed777(b, 2, '<'), line(2, "LINE SIX", ";C200008"));
    EXPECT_EQ(composed777(b, 4, '<'), line(4, "LINE EIGHT"));
    // The line whose text moved away is blank but still carries a full-width run in colour 3.
    EXPECT_EQ(composed777(b, 6, '<'), line(6, "", ";C300024"));
    EXPECT_EQ(composed777(b, 7, '<'), line(7, "   Please check your", ";C300024"));
    EXPECT_EQ(composed777(b, 9, '<'), line(9, " computer for credits.", ";C300024"));
    EXPECT_EQ(composed777(b, 12, '<'), line(12, "                 RETURN>"));
    EXPECT_EQ(composed777(b, 2, 'X'), line(2, "LINE TWO", ";C200008"));  // any other page: as composed
}

}  // namespace
