#pragma once
// The PMDG 737 NGX's and 777X's CDU screens as the add-ons keep them: each CDU
// object holds an array of display items, one per piece of text, with the
// text's row, its placement rule, colour, style and font. The SDK does not carry
// the screens, so the profiles read the arrays out of the simulator's memory and
// place the items on a screen themselves. The 777X adds fonts (a small font,
// lower-case letters shown as small capitals) and page rules of its own.
//
// Item block: 3584 bytes, 64 items of 56 bytes from byte 4 (the last item's
// final 4 bytes lie outside the block; they are not used). Items 0, 1 and 2 are
// the scratchpad's candidates (typed text, a message, the text shown while the
// message flag is set); items from 3 on are placed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "interface/aircraft/CduScreen.h"

namespace pmdg {

inline constexpr std::size_t kItemBlockBytes = 3584;
inline constexpr int kItems = 64;
inline constexpr std::size_t kFirstItem = 4;
inline constexpr std::size_t kItemBytes = 56;
inline constexpr std::size_t kTextBytes = 24;

// `style` values.
inline constexpr std::uint32_t kStyleDashesAsBoxes = 0x100;  // '-' shown as '#'
inline constexpr std::uint32_t kStyleDim = 0x1000000;        // shown in the dim colour
inline constexpr std::uint32_t kStyleHighlight = 1;          // 777X: magenta, always a run
inline constexpr int kDimColour = 9;
inline constexpr int kHighlightColour = 3;

// `placement` values with a rule of their own; any other places the item at column 0.
enum Placement : std::int32_t {
    kAtColumn = 0,
    kCentred = 2,
    kRightAligned = 6,
    kAfterText = 7,
    kBeforeText = 8,
    kSeparator = 10,
    kAtColumnToo = 13,
    kFromRight = 14,
};

struct DisplayItem {
    std::int32_t subLine = 0;  // 0 label line, 1 data line of its row
    std::int32_t placement = 0;
    std::int32_t row = 0;  // 0 title, 1..6 line-select rows, 7 scratchpad row
    std::int32_t column = 0;
    std::int32_t colour = 0;
    std::int32_t dataFont = 0;  // 777X: on a data line, 0 is the small font
    std::uint32_t style = 0;
    std::string text;  // up to the first NUL, 24 characters at most
};

// Item `k` of a block of `size` bytes; an item (or field) beyond the block
// reads as zeros.
DisplayItem itemAt(const std::uint8_t* block, std::size_t size, int k);

// The screen line of an item: 0 for the title, else subLine + 2 x row - 1.
int screenLine(const DisplayItem& item);

// The column where the item's `length` characters start on a line that holds
// `cells` so far (blanks are kCduBlank). May lie outside 0..23.
int placedColumn(const DisplayItem& item, int length, std::string_view cells);

// The add-on's glyphs as a terminal shows them: its degree sign as '*', its
// box brackets as '{' and '}'.
char terminalGlyph(char cell);

// Composes one CDU's screen from its item block: the items from 3 on (up to
// `itemCount`, all 64 when the count is below 3), then the scratchpad's
// candidate. Items whose line or first column lies outside the screen are
// skipped; text past column 23 is cut. The screen is begun here; the caller
// publishes it.
void composeScreen(const std::uint8_t* block, std::size_t size, int itemCount, bool messageFlag, CduScreen& screen);

// The 777X's screen (a screen of the Sized run format): as composeScreen, with
// each item's runs carrying its font size (small on a data line in the data
// font 0, and over lower-case letters, which are shown as capitals), style 1 in
// colour 3, runs and text cut at the screen's edge, then the page rules of the
// state byte `page` ('<', '>' and 'T' pages replace lines the add-on draws
// itself).
void compose777Screen(const std::uint8_t* block, std::size_t size, int itemCount, bool messageFlag, char page,
                      CduScreen& screen);

}  // namespace pmdg
