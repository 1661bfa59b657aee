/*
 * Turns the raw item records of a display block into the text and colour runs of a CduScreen.
 * composeScreen decodes a record with itemAt, asks screenLine and placedColumn where it goes, and
 * skips an item that lands off the screen. Items are drawn in block order, because some placements
 * depend on the text already on the line.
 */
#include "interface/aircraft/NgxCduItems.h"

#include <algorithm>

#include "platform/ByteOrder.h"

namespace ngx {

namespace {

// Field offsets inside an item.
constexpr std::size_t kSubLine = 0, kPlacement = 4, kRow = 8, kColumn = 12, kColour = 20, kStyle = 24, kText = 28;

// A missing block or a field running past its end reads as 0, so a truncated block yields zero
// fields.
std::uint32_t fieldAt(const std::uint8_t* block, std::size_t size, std::size_t at) {
    if (!block || at + 4 > size) return 0;
    return platform::getU32(block + at);
}

constexpr const char kSeparatorLine[] = "------------------------";

}  // namespace

DisplayItem itemAt(const std::uint8_t* block, std::size_t size, int k) {
    DisplayItem item;
    if (k < 0 || k >= kItems) return item;
    const std::size_t base = kFirstItem + static_cast<std::size_t>(k) * kItemBytes;
    item.subLine = static_cast<std::int32_t>(fieldAt(block, size, base + kSubLine));
    item.placement = static_cast<std::int32_t>(fieldAt(block, size, base + kPlacement));
    item.row = static_cast<std::int32_t>(fieldAt(block, size, base + kRow));
    item.column = static_cast<std::int32_t>(fieldAt(block, size, base + kColumn));
    item.colour = static_cast<std::int32_t>(fieldAt(block, size, base + kColour));
    item.style = fieldAt(block, size, base + kStyle);
    // The text ends at its first NUL, after kTextBytes or at the block's end, so it needs no
    // terminator.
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
    return static_cast<int>(std::clamp<long long>(line, -1, kCduLineCount));
}

int placedColumn(const DisplayItem& item, int length, std::string_view cells) {
    const int n = static_cast<int>(std::min<std::size_t>(cells.size(), kCduColumns));
    auto blank = [&](int c) { return c >= n || cells[static_cast<std::size_t>(c)] == kCduBlank; };
    switch (item.placement) {
    case kAtColumn:
    case kAtColumnToo: return item.column;
    case kCentred: return (kCduColumns - length) / 2;
    case kRightAligned: return kCduColumns - length;
    // The first blank after the line's first run of text; on an empty line c reaches kCduColumns
    // and the item is dropped.
    case kAfterText: {
        int c = 0;
        while (c < kCduColumns && blank(c)) ++c;
        while (c < kCduColumns && !blank(c)) ++c;
        return c;
    }
    // Scans from the right to the blank before the last run, where the item's last character goes:
    // a run starting at column 20 leaves c at 19, so 3 characters start at 17.
    case kBeforeText: {
        int c = kCduColumns - 1;
        while (c >= 0 && blank(c)) --c;
        while (c >= 0 && !blank(c)) --c;
        return std::max(c, 0) - length + 1;
    }
    case kSeparator: return 0;
    case kFromRight: return static_cast<int>(std::clamp<long long>(
                         static_cast<long long>(kCduColumns) - item.column - length, -1, kCduColumns));
    default: return 0;
    }
}

char terminalGlyph(char cell) {
    // Plain char may be signed; 0xB0 would then be negative and match no case.
    switch (static_cast<unsigned char>(cell)) {
    case 0xB0: return '*';
    case 0xA1: return '{';
    case 0xA2: return '}';
    default: return cell;
    }
}

void composeScreen(const std::uint8_t* block, std::size_t size, int itemCount, bool messageFlag, CduScreen& screen) {
    screen.begin();
    for (int k = 3; k != itemCount && k < kItems; ++k) {
        DisplayItem item = itemAt(block, size, k);
        if (item.placement == kSeparator) item.text = kSeparatorLine;
        if (item.style == kStyleDashesAsBoxes) std::replace(item.text.begin(), item.text.end(), '-', '#');
        const int line = screenLine(item);
        if (line < 0 || line >= kCduLineCount) continue;
        const int length = static_cast<int>(item.text.size());
        const int column = placedColumn(item, length, screen.text(line));
        if (column < 0 || column >= kCduColumns) continue;
        const int colour = item.style == kStyleDim ? kDimColour : item.colour;
        if (colour != 0 && length > 0) screen.addRun(line, {.colour = colour, .column = column, .length = length});
        screen.write(line, column, item.text);
    }
    const DisplayItem typed = itemAt(block, size, 0);
    const DisplayItem message = itemAt(block, size, 1);
    const DisplayItem shown = itemAt(block, size, 2);
    // A message wins; otherwise the flag selects item 2 even if its text is empty, and typed text
    // shows only without either.
    const std::string& scratchpad = !message.text.empty() ? message.text : messageFlag ? shown.text : typed.text;
    screen.write(kCduLineCount - 1, 0, scratchpad);
}

}  // namespace ngx
