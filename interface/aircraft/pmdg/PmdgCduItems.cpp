/*
 * Decodes the fixed-size display items of a raw memory block and lays their text out on a
 * CduScreen. Both compose functions run the same loop, placeItems, and differ only in the callback
 * that turns an item into colour runs and cells. Items are placed in array order, because some
 * placement rules look at the cells that earlier items have already put on the line. The
 * scratchpad line follows from items 0 to 2, and the 777X's page rules come last, since they
 * rewrite finished lines.
 */
#include "interface/aircraft/pmdg/PmdgCduItems.h"

#include <algorithm>

#include "platform/ByteOrder.h"

namespace pmdg {

namespace {

// Field offsets inside an item.
constexpr std::size_t kSubLine = 0, kPlacement = 4, kRow = 8, kColumn = 12, kDataFont = 16, kColour = 20,
                      kStyle = 24, kText = 28;

// A null block or a field that would run past the end reads as 0, so a truncated block gives
// default fields and no read outside it. With 3584 bytes the last offset that can be read is 3580.
std::uint32_t fieldAt(const std::uint8_t* block, std::size_t size, std::size_t at) {
    if (!block || at + 4 > size) return 0;
    return platform::getU32(block + at);
}

constexpr const char kSeparatorLine[] = "------------------------";

}  // namespace

// Item 3, for example, starts at byte 4 + 3 x 56 = 172, with its row at 180 and its text at 200.
// An index outside 0..63 gives an item of zeros with empty text.
DisplayItem itemAt(const std::uint8_t* block, std::size_t size, int k) {
    DisplayItem item;
    if (k < 0 || k >= kItems) return item;
    const std::size_t base = kFirstItem + static_cast<std::size_t>(k) * kItemBytes;
    item.subLine = static_cast<std::int32_t>(fieldAt(block, size, base + kSubLine));
    item.placement = static_cast<std::int32_t>(fieldAt(block, size, base + kPlacement));
    item.row = static_cast<std::int32_t>(fieldAt(block, size, base + kRow));
    item.column = static_cast<std::int32_t>(fieldAt(block, size, base + kColumn));
    item.dataFont = static_cast<std::int32_t>(fieldAt(block, size, base + kDataFont));
    item.colour = static_cast<std::int32_t>(fieldAt(block, size, base + kColour));
    item.style = fieldAt(block, size, base + kStyle);
    // The text may fill all 24 bytes without a NUL, so the count and the block's end limit the
    // loop as well. Item 63 has its text at 3560, which ends exactly at byte 3584.
    for (std::size_t i = 0; i < kTextBytes && block && base + kText + i < size; ++i) {
        const char c = static_cast<char>(block[base + kText + i]);
        if (c == '\0') break;
        item.text.push_back(c);
    }
    return item;
}

int screenLine(const DisplayItem& item) {
    if (item.row == 0) return 0;
    // Saturating: a wild row or sub-line gives a line outside the screen, never an overflow.
    const long long line = static_cast<long long>(item.subLine) + 2LL * item.row - 1;
    // Both limits lie just outside the screen, so placeItems skips such an item. The clamp comes
    // before the narrowing to int, which could otherwise turn a wild value into a valid line.
    return static_cast<int>(std::clamp<long long>(line, -1, kCduLineCount));
}

int placedColumn(const DisplayItem& item, int length, std::string_view cells) {
    const int n = static_cast<int>(std::min<std::size_t>(cells.size(), kCduColumns));
    // Cells past the end of a short line count as blank.
    auto blank = [&](int c) { return c >= n || cells[static_cast<std::size_t>(c)] == kCduBlank; };
    switch (item.placement) {
    case kAtColumn:
    case kAtColumnToo: return item.column;
    // An odd spare cell goes to the right: 5 characters start at (24 - 5) / 2 = 9, leaving 9 cells
    // before and 10 after.
    case kCentred: return (kCduColumns - length) / 2;
    case kRightAligned: return kCduColumns - length;
    case kAfterText: {
        // Skips the leading blanks, then the first unbroken piece of text: with text in cells 2..4
        // the result is 5. On a blank line it reaches kCduColumns, and the item is not placed.
        int c = 0;
        while (c < kCduColumns && blank(c)) ++c;
        while (c < kCduColumns && !blank(c)) ++c;
        return c;
    }
    case kBeforeText: {
        // The mirror of the case above, scanning from the right edge. If the last piece of text
        // fills 20..23, c stops at 19 and a 3-character item starts at 17, ending right before
        // that text.
        int c = kCduColumns - 1;
        while (c >= 0 && blank(c)) --c;
        while (c >= 0 && !blank(c)) --c;
        return std::max(c, 0) - length + 1;
    }
    case kSeparator: return 0;
    // Here the column counts the free cells to the right of the item: column 2 with 5 characters
    // gives 24 - 2 - 5 = 17, so cells 17..21 are used.
    case kFromRight: return static_cast<int>(std::clamp<long long>(
                         static_cast<long long>(kCduColumns) - item.column - length, -1, kCduColumns));
    default: return 0;
    }
}

char terminalGlyph(char cell) {
    // The cast matters where char is signed: 0xB0 would be a negative number there and match no
    // case.
    switch (static_cast<unsigned char>(cell)) {
    case 0xB0: return '*';
    case 0xA1: return '{';
    case 0xA2: return '}';
    default: return cell;
    }
}

namespace {

// Places the items from 3 on (up to `itemCount`; all when it is below 3): `place`
// gets each item with its text as shown, its line and its column, only when
// both lie on the screen.
template <class Place>
void placeItems(const std::uint8_t* block, std::size_t size, int itemCount, CduScreen& screen, Place&& place) {
    // The test is != and not < on purpose: a count below 3 is never met, so the loop runs to
    // kItems. A count of 3 places nothing, and a count of 10 places items 3 to 9.
    for (int k = 3; k != itemCount && k < kItems; ++k) {
        DisplayItem item = itemAt(block, size, k);
        // The style acts on the item's own text; a separator then replaces it whole.
        if (item.style == kStyleDashesAsBoxes) std::replace(item.text.begin(), item.text.end(), '-', '#');
        if (item.placement == kSeparator) item.text = kSeparatorLine;
        const int line = screenLine(item);
        if (line < 0 || line >= kCduLineCount) continue;
        // The column depends on what the line holds now, so `place` must write each item before
        // the next one is looked at.
        const int column = placedColumn(item, static_cast<int>(item.text.size()), screen.text(line));
        if (column < 0 || column >= kCduColumns) continue;
        place(item, line, column);
    }
}

// The scratchpad line: a message wins, then the flagged text while the flag is
// set, else what was typed.
void writeScratchpad(const std::uint8_t* block, std::size_t size, bool messageFlag, CduScreen& screen) {
    const DisplayItem typed = itemAt(block, size, 0);
    const DisplayItem message = itemAt(block, size, 1);
    const DisplayItem shown = itemAt(block, size, 2);
    // The flag alone chooses between the last two: while it is set, an empty item 2 is used even
    // if item 0 holds typed text.
    const std::string& scratchpad = !message.text.empty() ? message.text : messageFlag ? shown.text : typed.text;
    screen.write(kCduLineCount - 1, 0, scratchpad);
}

// The old runs belong to the text being replaced, so they are dropped along the whole line, even
// when the new cells start further right. The new run has to be added after that or it would be
// cleared too.
void replaceLine(CduScreen& screen, int line, int column, std::string_view cells, const CduRun& run) {
    screen.write(line, column, cells);
    screen.clearRuns(line);
    screen.addRun(line, run);
}

// The 777X's pages that it draws itself: the credits page ('<'), the colour
// set-up page ('>', unless the title holds a '/') and the audio test ('T').
void applyPageRules(char page, CduScreen& screen) {
    const CduRun whole{.colour = kHighlightColour, .size = 0, .column = 0, .length = kCduColumns};
    const std::string blank(kCduColumns, kCduBlank);
    if (page == '<') {
        const std::string six(screen.text(6)), eight(screen.text(8));
        screen.write(2, 0, six.substr(0, kCduColumns));
        screen.write(4, 0, eight.substr(0, kCduColumns));
        replaceLine(screen, 6, 0, blank, whole);
        replaceLine(screen, 7, 0, "   Please check your    ", whole);
        replaceLine(screen, 8, 0, blank, whole);
        replaceLine(screen, 9, 0, " computer for credits.  ", whole);
        screen.write(12, 0, "_________________RETURN>");
    } else if (page == '>' && screen.text(0).find('/') == std::string_view::npos) {
        // Covers columns 4 to 23, the cells that the three 20-character texts fill.
        const CduRun middle{.colour = kHighlightColour, .size = 0, .column = 4, .length = 20};
        replaceLine(screen, 2, 4, "_check your computer", middle);
        replaceLine(screen, 4, 4, "__screen for color__", middle);
        replaceLine(screen, 6, 4, "____setup results___", middle);
        screen.write(7, 4, "____________________");
    } else if (page == 'T') {
        replaceLine(screen, 2, 0, "__check your computer___", whole);
        replaceLine(screen, 4, 0, "__screen for available__", whole);
        replaceLine(screen, 6, 0, "_____audio devices______", whole);
    }
}

}  // namespace

void composeScreen(const std::uint8_t* block, std::size_t size, int itemCount, bool messageFlag, CduScreen& screen) {
    screen.begin();
    placeItems(block, size, itemCount, screen, [&](const DisplayItem& item, int line, int column) {
        const int length = static_cast<int>(item.text.size());
        // The dim style overrides the item's own colour. A colour of 0 adds no run.
        const int colour = item.style == kStyleDim ? kDimColour : item.colour;
        if (colour != 0 && length > 0) screen.addRun(line, {.colour = colour, .column = column, .length = length});
        screen.write(line, column, item.text);
    });
    writeScratchpad(block, size, messageFlag, screen);
}

void compose777Screen(const std::uint8_t* block, std::size_t size, int itemCount, bool messageFlag, char page,
                      CduScreen& screen) {
    screen.begin();
    placeItems(block, size, itemCount, screen, [&](DisplayItem& item, int line, int column) {
        int colour = item.colour;
        int font = 0;
        if (item.subLine != 0) {
            if (item.dataFont == 0) font = 1;
            // Lower-case letters are the small font's capitals: one small run over them.
            const std::size_t first = item.text.find_first_of("abcdefghijklmnopqrstuvwxyz");
            // For "12kt" at column 5 this adds a small run of 2 cells at column 7, and the text
            // becomes "12KT". Characters between the first and the last lower-case letter fall
            // inside the run as well.
            if (first != std::string::npos) {
                const std::size_t last = item.text.find_last_of("abcdefghijklmnopqrstuvwxyz");
                for (char& c : item.text)
                    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
                const int at = column + static_cast<int>(first);
                const int length = std::min(static_cast<int>(last - first + 1), kCduColumns - at);
                screen.addRun(line, {.colour = colour, .size = 1, .column = at, .length = length});
                // The run just added carries the small size, so the item's whole run below goes
                // back to size 0.
                font = 0;
            }
        }
        // The style is compared as a whole value, not bit by bit, so at most one of these two
        // applies.
        if (item.style == kStyleDim) colour = kDimColour;
        if (item.style == kStyleHighlight) colour = kHighlightColour;
        // placeItems passes only columns 0..23, so at least one cell is left and the length cannot
        // be negative: 6 characters at column 20 are cut to 4.
        const int length = std::min(static_cast<int>(item.text.size()), kCduColumns - column);
        if (colour != 0 || font != 0 || item.style == kStyleHighlight)
            screen.addRun(line, {.colour = colour, .size = font, .column = column, .length = length});
        screen.write(line, column, std::string_view(item.text).substr(0, static_cast<std::size_t>(length)));
    });
    writeScratchpad(block, size, messageFlag, screen);
    // Has to come last: the rules read the composed title and lines, and clear runs that the items
    // added.
    applyPageRules(page, screen);
}

}  // namespace pmdg
