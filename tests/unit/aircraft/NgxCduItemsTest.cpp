// The PMDG 737 NGX's CDU items placed on a screen: placements, styles, colours,
// the scratchpad's candidates and items that fall outside the screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "interface/aircraft/NgxCduItems.h"
#include "platform/ByteOrder.h"

namespace {

// Checks how a raw block of NGX CDU items turns into the encoded text lines of a screen. A test
// fills a zeroed Block, composed() passes it through composeScreen and then CduScreen::compose,
// and the result is compared with a line built by line(). The screens share g_lines, so a line has
// to be copied out before the next screen is composed; composed() does this by returning a
// std::string.
CduScreenLines g_lines;

// An item block built field by field, as the add-on lays it out.
struct Block {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(ngx::kItemBlockBytes, 0);
    void item(int k, int row, int subLine, int placement, const char* text, int column = 0, int colour = 0,
              std::uint32_t style = 0) {
        // The stored order differs from the parameter order: the sub-line comes first, then the
        // placement, and the row only at offset 8. Offset 16 is not written and stays zero.
        std::uint8_t* at = bytes.data() + ngx::kFirstItem + static_cast<std::size_t>(k) * ngx::kItemBytes;
        platform::putU32(at + 0, static_cast<std::uint32_t>(subLine));
        platform::putU32(at + 4, static_cast<std::uint32_t>(placement));
        platform::putU32(at + 8, static_cast<std::uint32_t>(row));
        // A negative value is stored as its two's complement bits, so column -4 becomes
        // 0xFFFFFFFC.
        platform::putU32(at + 12, static_cast<std::uint32_t>(column));
        platform::putU32(at + 20, static_cast<std::uint32_t>(colour));
        platform::putU32(at + 24, style);
        std::memset(at + 28, 0, ngx::kTextBytes);
        // At most kTextBytes are copied, so a text that fills the field has no terminating zero.
        std::memcpy(at + 28, text, std::min(std::strlen(text), ngx::kTextBytes));
    }
};

// The encoded line `line` after composing `block`.
std::string composed(const Block& block, int line, int itemCount = 64, bool messageFlag = false) {
    CduScreen screen(g_lines, CduRunFormat::Plain, ngx::terminalGlyph, "test");
    ngx::composeScreen(block.bytes.data(), block.bytes.size(), itemCount, messageFlag, screen);
    // The lines are read only after compose() has encoded the placed cells and runs.
    screen.compose();
    return screen.line(line);
}

std::string line(int number, const std::string& cells, const std::string& runs = "") {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "LINE%.2d:", number);
    std::string text = cells;
    // Pads short cells with blanks to the full width, so a case can leave out its trailing blanks.
    text.resize(kCduColumns, ' ');
    return prefix + text + runs;
}

TEST(NgxCduItems, ItemsArePlacedByTheirRule) {
    struct Case {
        const char* what;
        int row, subLine, placement, column, colour;
        std::uint32_t style;
        const char* text;
        int line;
        std::string expected;  // the line's cells
        std::string runs;
    };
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
        {"dim style in colour 9", 5, 0, 0, 2, 4, 0x1000000, "DIM", 9, "  DIM", ";C90203"},
        {"unknown placement: column 0", 1, 1, 99, 12, 0, 0, "ZERO", 2, "ZERO", ""},
        {"degree sign shown as a star", 0, 0, 0, 0, 0, 0, "270\xB0", 0, "270*", ""},
        {"box brackets", 1, 1, 0, 0, 0, 0, "\xA1" "1\xA2", 2, "{1}", ""},
        {"text cut at the last column", 1, 1, 0, 20, 0, 0, "ABCDEFGH", 2, "                    ABCD", ""},
    };
    for (const Case& c : cases) {
        Block b;
        // Index 3 is the first item placed by its own row; 0 to 2 compete for the scratchpad.
        b.item(3, c.row, c.subLine, c.placement, c.text, c.column, c.colour, c.style);
        EXPECT_EQ(composed(b, c.line), line(c.line, c.expected, c.runs)) << c.what;
    }
}

TEST(NgxCduItems, PlacementsBesideTextOnTheLine) {
    Block b;
    b.item(3, 2, 0, 0, "LEFT", 2);   // line 3: "  LEFT"
    // Placements 7 and 8 measure text already on the line, so the items they lean on need lower
    // indices.
    b.item(4, 2, 0, 7, "+A");        // after the first text: column 6
    b.item(5, 2, 1, 0, "END", 18);   // line 4: END at 18..20
    b.item(6, 2, 1, 8, "PRE");       // before the last text: the blank at 17, so 15..17
    EXPECT_EQ(composed(b, 3), line(3, "  LEFT+A"));
    EXPECT_EQ(composed(b, 4), line(4, "               PREEND"));
}

TEST(NgxCduItems, ItemsOutsideTheScreenAreSkipped) {
    struct Case {
        const char* what;
        int row, subLine, placement, column;
        const char* text;
    };
    // XXXXXX at column -4 would still reach columns 0 and 1, yet the whole item is dropped, not
    // clipped as at the right edge.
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
        b.item(3, c.row, c.subLine, c.placement, c.text, c.column, 1);
        // Checks every line, since a misplaced item could turn up on another one; its colour 1
        // would also show as a run.
        for (int l = 0; l < kCduLineCount; ++l) EXPECT_EQ(composed(b, l), line(l, "")) << c.what << ", line " << l;
    }
}

TEST(NgxCduItems, ItemCountAndScratchpadCandidates) {
    Block b;
    b.item(0, 7, 0, 0, "TYPED");
    b.item(2, 7, 0, 0, "WHILE FLAGGED");
    b.item(3, 0, 0, 0, "THREE");
    b.item(4, 0, 0, 0, "FOUR", 10);
    EXPECT_EQ(composed(b, 0, 4), line(0, "THREE"));        // items 3 up to the count
    EXPECT_EQ(composed(b, 0, 3), line(0, ""));             // a count of 3 places none
    EXPECT_EQ(composed(b, 0, 1), line(0, "THREE     FOUR"));  // below 3: all of them
    EXPECT_EQ(composed(b, 13, 4, false), line(13, "TYPED"));
    EXPECT_EQ(composed(b, 13, 4, true), line(13, "WHILE FLAGGED"));
    // Has to follow the checks above, because a filled item 1 hides items 0 and 2.
    b.item(1, 7, 0, 0, "MESSAGE");
    EXPECT_EQ(composed(b, 13, 4, true), line(13, "MESSAGE"));  // a message wins over both
    EXPECT_EQ(composed(b, 13, 4, false), line(13, "MESSAGE"));
}

TEST(NgxCduItems, TheLastItemIsReadWithinTheBlock) {
    Block b;
    b.item(63, 0, 0, 0, "LAST ITEM TEXT OF 24 CHR");
    EXPECT_EQ(composed(b, 0), line(0, "LAST ITEM TEXT OF 24 CHR"));
    // A block cut short reads the missing fields as zeros.
    CduScreen screen(g_lines, CduRunFormat::Plain, ngx::terminalGlyph, "test");
    // The buffer still holds item 63, so only the size of 100 tells composeScreen where to stop.
    ngx::composeScreen(b.bytes.data(), 100, 64, false, screen);
    screen.compose();
    EXPECT_EQ(std::string(screen.line(0)), line(0, ""));
    EXPECT_EQ(ngx::itemAt(nullptr, 0, 5).text, "");
}

}  // namespace
