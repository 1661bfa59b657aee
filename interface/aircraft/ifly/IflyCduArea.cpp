/*
 * Rebuilds each line of one CDU screen in two passes over its cells, first the text, then the
 * attributes. Clearing the line before the write keeps the last picture from showing through. The
 * attribute pass must come second, because its '#' and '*' replace characters of the written text.
 */
#include "interface/aircraft/ifly/IflyCduArea.h"

#include <string>

#include "interface/aircraft/ifly/IflySdk.h"
#include "platform/ByteOrder.h"

int iflyAttributeColour(std::uint32_t code) {
    switch (code) {
    case 1: return 2;
    case 2: return 1;
    case 3: return 3;
    case 4: return 9;
    default: return 0;
    }
}

bool composeIflyScreen(const std::uint8_t* area, std::size_t size, int screen, CduScreen& out) {
    if (!area || size < ifly::kCduSize || screen < 0 || screen >= ifly::kScreens) return false;
    for (int line = 0; line < ifly::kLines; ++line) {
        std::string text;
        for (int column = 0; column < ifly::kColumns; ++column) {
            const std::uint16_t c = platform::getU16(area + ifly::textAt(screen, line, column));
            if (c == 0 || c > 0xFF) break;
            text.push_back(static_cast<char>(c));
        }
        out.clearLine(line);
        out.write(line, 0, text);

        int runLength = 0;  // 0: no run open
        for (int column = 0; column < ifly::kColumns; ++column) {
            const std::uint32_t code = platform::getU32(area + ifly::attributeAt(screen, line, column));
            const int colour = iflyAttributeColour(code);
            if (colour != 0) {
                // Attributes 1, 3, 5 open a run of colour 2 at column 0, close it with length 2
                // and put '#' in column 2.
                if (runLength == 0) out.openRun(line, colour, column);
                ++runLength;
                continue;
            }
            if (runLength > 0) {
                out.closeRun(line, runLength);
                runLength = 0;
            }
            if (code == ifly::kAttributeBox) out.setCell(line, column, '#');
            if (code == ifly::kAttributeStar) out.setCell(line, column, '*');
        }
        // A run that reaches the last column meets no uncoloured cell to end it, so it is closed
        // here.
        if (runLength > 0) out.closeRun(line, runLength);
    }
    return true;
}
