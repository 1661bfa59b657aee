/*
 * Draws a broadcast CDU area onto a screen: characters are set cell by cell, colour and font are
 * added as runs. The area is stored by column but walked by row, since a run lies within one row.
 * Each cell's raw bytes are translated first; values without a translation get a substitute and
 * are counted in the oddities.
 */
#include "interface/aircraft/pmdg/PmdgCduArea.h"

#include "interface/aircraft/pmdg/PmdgCduItems.h"

namespace pmdg {

namespace {

constexpr int kOtherColour = 6;  // the terminals' colour for one they do not have

struct CellStyle {
    int colour = 0;
    int size = 0;
    bool operator==(const CellStyle&) const = default;
};

}  // namespace

// The flags win over the colour byte, unused before reverse, so an undefined colour in a flagged
// cell is never reported as -1.
int areaCellColour(std::uint8_t colour, std::uint8_t flags) {
    if (flags & kFlagUnused) return kDimColour;
    if (flags & kFlagReverse) return kHighlightColour;
    return colour <= 5 ? colour : -1;
}

char areaCellGlyph(std::uint8_t symbol) {
    if (symbol == 0) return ' ';
    if (symbol >= 0x20 && symbol < 0x7F) return static_cast<char>(symbol);
    switch (symbol) {
    case 0xA1: return '<';
    case 0xA2: return '>';
    case 0xA3: return '^';
    case 0xA4: return 'v';
    case 0xB0: return '*';
    default: return '\0';
    }
}

bool composeCduArea(const std::uint8_t* area, std::size_t size, CduScreen& screen, AreaOddities& oddities) {
    oddities = AreaOddities{};
    // The oddities are already reset here, so a rejected area reports none.
    if (!area || size < kCduAreaBytes) return false;
    screen.begin();
    if (area[kPoweredAt] == 0) return true;
    const bool sized = screen.format() == CduRunFormat::Sized;
    for (int row = 0; row < kAreaRows; ++row) {
        CellStyle open{};
        int runStart = -1, runEnd = -1;  // the open run's first and last shown cell
        const auto closeRun = [&] {
            if (runStart >= 0)
                screen.addRun(row, {.colour = open.colour, .size = open.size, .column = runStart,
                                    .length = runEnd - runStart + 1});
            // Marks that no run is open, so closing again at the row's end adds nothing.
            runStart = -1;
        };
        for (int column = 0; column < kAreaColumns; ++column) {
            const std::uint8_t* cell = area + cellAt(column, row);
            char glyph = areaCellGlyph(cell[0]);
            if (glyph == '\0') {
                if (oddities.unknownSymbols++ == 0) oddities.firstSymbol = cell[0];
                glyph = ' ';
            }
            // Since runEnd moves only on shown cells, blanks inside a run are covered and trailing
            // ones are not: cyan cells at columns 2, 3 and 6 give column 2, length 5.
            if (glyph == ' ') continue;  // a blank neither opens nor ends a run
            screen.setCell(row, column, glyph);
            int colour = areaCellColour(cell[1], cell[2]);
            if (colour < 0) {
                if (oddities.unknownColours++ == 0) oddities.firstColour = cell[1];
                colour = kOtherColour;
            }
            const CellStyle style{colour, sized && (cell[2] & kFlagSmallFont) ? 1 : 0};
            if (runStart >= 0 && style == open) {
                runEnd = column;
                continue;
            }
            closeRun();
            // The previous run is closed before this test, so default text ends a coloured run
            // without opening its own.
            if (style == CellStyle{}) continue;  // white in the large font: the terminals' default
            open = style;
            runStart = runEnd = column;
        }
        closeRun();
    }
    return true;
}

}  // namespace pmdg
