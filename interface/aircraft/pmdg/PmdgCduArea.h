#pragma once
// The CDU screens that the PMDG 737 and 777 for Flight Simulator 2020/2024
// broadcast as SimConnect client data ("PMDG_NG3_CDU_0", "PMDG_777X_CDU_2",
// ...): 24 columns of 14 cells, column by column, each cell three bytes (symbol,
// colour, flags), then one byte that says whether the CDU has power. Unlike the
// FSX add-ons' item blocks the screen arrives drawn; composing it is a matter
// of glyphs, colours and fonts.
#include <cstddef>
#include <cstdint>

#include "interface/aircraft/CduScreen.h"

namespace pmdg {

inline constexpr int kAreaColumns = 24;
inline constexpr int kAreaRows = 14;
inline constexpr std::size_t kCellBytes = 3;
inline constexpr std::size_t kPoweredAt = kAreaColumns * kAreaRows * kCellBytes;  // 1008
inline constexpr std::size_t kCduAreaBytes = kPoweredAt + 1;

// Cell flags.
inline constexpr std::uint8_t kFlagSmallFont = 0x01;
inline constexpr std::uint8_t kFlagReverse = 0x02;
inline constexpr std::uint8_t kFlagUnused = 0x04;  // drawn dimmed

// Where cell (`column`, `row`) begins in an area.
constexpr std::size_t cellAt(int column, int row) {
    return (static_cast<std::size_t>(column) * kAreaRows + static_cast<std::size_t>(row)) * kCellBytes;
}

// The terminal colour of a cell: dimmed when unused, highlighted (as the 777X's
// highlighted items) in reverse video, else its colour (white 0, cyan 1, green
// 2, magenta 3, amber 4, red 5) as the terminals number theirs; -1 for a colour
// the add-on does not define.
int areaCellColour(std::uint8_t colour, std::uint8_t flags);
// The character a terminal shows for a symbol: printable ASCII as it is, the
// arrows as '<', '>', '^', 'v', the degree sign as '*', no symbol (0) as a blank;
// '\0' for a symbol the add-on does not define.
char areaCellGlyph(std::uint8_t symbol);

// What a composition met that it could not show as the add-on meant.
struct AreaOddities {
    int unknownSymbols = 0;  // drawn blank
    int unknownColours = 0;  // drawn in the terminals' "other" colour
    std::uint8_t firstSymbol = 0;
    std::uint8_t firstColour = 0;
    bool any() const { return unknownSymbols > 0 || unknownColours > 0; }
};

// Composes the screen of a CDU area, `size` bytes as they arrived. A CDU
// without power is a blank screen. Runs join cells of the same colour and font
// (blanks between them included); on a screen without a size digit (737
// terminals) the small font is not told. False, and the screen untouched, for an
// area shorter than kCduAreaBytes.
bool composeCduArea(const std::uint8_t* area, std::size_t size, CduScreen& screen, AreaOddities& oddities);

}  // namespace pmdg
