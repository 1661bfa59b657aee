// The CDU screens the PMDG 737 and 777 for Flight Simulator broadcast: cells
// column by column, their glyphs, colours and fonts, a CDU without power, and
// areas that are short or carry what the add-on does not define.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interface/aircraft/pmdg/PmdgCduArea.h"

namespace {

using pmdg::AreaOddities;

// An area of a powered CDU with nothing drawn.
std::vector<std::uint8_t> poweredArea() {
    std::vector<std::uint8_t> area(pmdg::kCduAreaBytes, 0);
    area[pmdg::kPoweredAt] = 1;
    return area;
}

void draw(std::vector<std::uint8_t>& area, int column, int row, const std::string& text, std::uint8_t colour = 0,
          std::uint8_t flags = 0) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t at = pmdg::cellAt(column + static_cast<int>(i), row);
        area[at] = static_cast<std::uint8_t>(text[i]);
        area[at + 1] = colour;
        area[at + 2] = flags;
    }
}

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

struct Screens {
    CduScreenLines sizedLines{}, plainLines{};
    CduScreen sized{sizedLines, CduRunFormat::Sized, nullptr, "test", CduUnderscore::Shown};
    CduScreen plain{plainLines, CduRunFormat::Plain, nullptr, "test", CduUnderscore::Shown};

    void compose(const std::vector<std::uint8_t>& area, AreaOddities& oddities) {
        ASSERT_TRUE(pmdg::composeCduArea(area.data(), area.size(), sized, oddities));
        ASSERT_TRUE(pmdg::composeCduArea(area.data(), area.size(), plain, oddities));
        sized.compose();
        plain.compose();
    }
};

TEST(PmdgCduArea, CellsAreReadColumnByColumnWithTheirColoursAndFonts) {
    auto area = poweredArea();
    draw(area, 7, 0, "ACT RTE 1");                                      // white: no run
    draw(area, 0, 2, "KSEA", 2);                                        // green
    draw(area, 20, 2, "KSFO", 2);                                       // green again: one run over the gap
    draw(area, 1, 1, "ORIGIN", 0, pmdg::kFlagSmallFont);                // a label in the small font
    draw(area, 0, 4, "<INDEX", 0, pmdg::kFlagReverse);                  // highlighted
    draw(area, 18, 4, "ABC", 4, pmdg::kFlagUnused);                     // dimmed whatever its colour
    draw(area, 0, 6, "GR EEN", 2);                                      // one run over the blank
    draw(area, 0, 13, "FL350_", 1);                                     // the scratchpad, its '_' shown
    Screens s;
    AreaOddities oddities;
    s.compose(area, oddities);
    EXPECT_FALSE(oddities.any());

    const struct {
        int line;
        std::string sized, plain;
    } lines[] = {
        {0, "LINE00:" + blanks(7) + "ACT RTE 1" + blanks(8), "LINE00:" + blanks(7) + "ACT RTE 1" + blanks(8)},
        {1, "LINE01: ORIGIN" + blanks(17) + ";C010106", "LINE01: ORIGIN" + blanks(17)},
        {2, "LINE02:KSEA" + blanks(16) + "KSFO;C200024", "LINE02:KSEA" + blanks(16) + "KSFO;C20024"},
        {4, "LINE04:<INDEX" + blanks(12) + "ABC" + blanks(3) + ";C300006;C901803",
         "LINE04:<INDEX" + blanks(12) + "ABC" + blanks(3) + ";C30006;C91803"},
        {6, "LINE06:GR EEN" + blanks(18) + ";C200006", "LINE06:GR EEN" + blanks(18) + ";C20006"},
        {13, "LINE13:FL350_" + blanks(18) + ";C100006", "LINE13:FL350_" + blanks(18) + ";C10006"},
    };
    for (const auto& l : lines) {
        EXPECT_EQ(std::string(s.sized.line(l.line)), l.sized) << l.line;
        EXPECT_EQ(std::string(s.plain.line(l.line)), l.plain) << l.line;
    }
}

TEST(PmdgCduArea, GlyphsColoursAndFlags) {
    const struct {
        std::uint8_t symbol;
        char shown;
    } glyphs[] = {{'A', 'A'}, {' ', ' '}, {0, ' '}, {0xA1, '<'}, {0xA2, '>'}, {0xA3, '^'},
                  {0xA4, 'v'}, {0xB0, '*'}, {0x7F, '\0'}, {0x1B, '\0'}, {0xA5, '\0'}, {0xFF, '\0'}};
    for (const auto& g : glyphs) EXPECT_EQ(pmdg::areaCellGlyph(g.symbol), g.shown) << int(g.symbol);

    const struct {
        std::uint8_t colour, flags;
        int shown;
    } colours[] = {{0, 0, 0},  {1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {4, 0, 4}, {5, 0, 5}, {6, 0, -1}, {200, 0, -1},
                   {2, pmdg::kFlagReverse, 3}, {2, pmdg::kFlagUnused, 9}, {9, pmdg::kFlagUnused, 9},
                   {1, pmdg::kFlagSmallFont, 1}};
    for (const auto& c : colours)
        EXPECT_EQ(pmdg::areaCellColour(c.colour, c.flags), c.shown) << int(c.colour) << " " << int(c.flags);
}

TEST(PmdgCduArea, AnUnpoweredCduIsBlankAndAShortAreaIsRefused) {
    auto area = poweredArea();
    draw(area, 0, 0, "MENU", 2);
    Screens s;
    AreaOddities oddities;
    s.compose(area, oddities);
    ASSERT_EQ(std::string(s.sized.line(0)), "LINE00:MENU" + blanks(20) + ";C200004");

    // One byte short (the power byte missing): nothing read, the screen as it was.
    area.pop_back();
    EXPECT_FALSE(pmdg::composeCduArea(area.data(), area.size(), s.sized, oddities));
    EXPECT_FALSE(pmdg::composeCduArea(nullptr, pmdg::kCduAreaBytes, s.sized, oddities));
    s.sized.compose();
    EXPECT_EQ(std::string(s.sized.line(0)), "LINE00:MENU" + blanks(20) + ";C200004");

    area.push_back(0);  // whole again, without power
    s.compose(area, oddities);
    for (int line = 0; line < kCduLineCount; ++line) {
        char expected[16];
        std::snprintf(expected, sizeof expected, "LINE%.2d:", line);
        EXPECT_EQ(std::string(s.sized.line(line)), expected + blanks(24)) << line;
    }
}

TEST(PmdgCduArea, WhatTheAddOnDoesNotDefineIsDrawnPlainAndCounted) {
    auto area = poweredArea();
    draw(area, 0, 3, "AB", 2);
    area[pmdg::cellAt(1, 3)] = 0xE9;  // an unknown symbol: blank, the run goes on past it
    draw(area, 5, 3, "X", 2);
    draw(area, 10, 3, "Q", 7);        // an unknown colour: the terminals' other colour
    draw(area, 11, 3, "R", 8);
    Screens s;
    AreaOddities oddities;
    s.compose(area, oddities);
    EXPECT_EQ(std::string(s.sized.line(3)), "LINE03:A    X    QR" + blanks(12) + ";C200006;C601002");
    EXPECT_EQ(oddities.unknownSymbols, 1);
    EXPECT_EQ(oddities.firstSymbol, 0xE9);
    EXPECT_EQ(oddities.unknownColours, 2);
    EXPECT_EQ(oddities.firstColour, 7);
    EXPECT_TRUE(oddities.any());
}

}  // namespace
