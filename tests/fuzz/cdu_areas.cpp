// The add-on screen readers that take another program's bytes as they come:
// the iFly 737's CDU area, the A320's MCDU display items, the PMDG 737 NGX's
// and 777X's CDU item blocks (with the item count, message flag and page byte
// read beside them) and the CDU areas the PMDG aircraft for Flight Simulator
// 2020/2024 broadcast (whole, and cut short as a bad area arrives). Whatever the bytes, every encoded line starts with its
// prefix and stays inside its 128-byte buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "interface/aircraft/a320/ASA320X.h"
#include "interface/aircraft/ifly/IflyCduArea.h"
#include "interface/aircraft/ifly/IflySdk.h"
#include "interface/aircraft/pmdg/PmdgCduArea.h"
#include "interface/aircraft/pmdg/PmdgCduItems.h"

namespace {

void checkLines(const CduScreen& screen) {
    for (int i = 0; i < kCduLineCount; ++i) {
        const char* line = screen.line(i);
        if (std::strncmp(line, "LINE", 4) != 0 || strnlen(line, kCduLineBytes) >= kCduLineBytes) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static CduScreenLines lines[6];
    std::vector<std::uint8_t> area(ifly::kCduSize, 0);
    if (size) std::memcpy(area.data(), data, size < area.size() ? size : area.size());
    CduScreen iflyScreen(lines[0]);
    if (!composeIflyScreen(area.data(), area.size(), static_cast<int>(size & 1), iflyScreen)) std::abort();
    iflyScreen.compose();
    checkLines(iflyScreen);

    std::vector<std::uint8_t> block(kA320ItemBlock, 0);
    if (size) std::memcpy(block.data(), data, size < block.size() ? size : block.size());
    CduScreen a320Screen(lines[1], CduRunFormat::Sized);
    composeA320Items(block.data(), a320Screen);
    a320Screen.compose();
    checkLines(a320Screen);

    // The PMDG block with the bytes the profiles read beside it taken from the
    // input's first bytes, so that counts, flags and pages outside the usual
    // values come too.
    std::vector<std::uint8_t> items(pmdg::kItemBlockBytes, 0);
    if (size > 3) std::memcpy(items.data(), data + 3, size - 3 < items.size() ? size - 3 : items.size());
    const int itemCount = size > 0 ? data[0] : 0;
    const bool messageFlag = size > 1 && data[1] != 0;
    const char page = size > 2 ? static_cast<char>(data[2]) : 0;
    CduScreen ngxScreen(lines[2], CduRunFormat::Plain, pmdg::terminalGlyph);
    pmdg::composeScreen(items.data(), items.size(), itemCount, messageFlag, ngxScreen);
    ngxScreen.compose();
    checkLines(ngxScreen);
    CduScreen p777Screen(lines[3], CduRunFormat::Sized, pmdg::terminalGlyph);
    pmdg::compose777Screen(items.data(), items.size(), itemCount, messageFlag, page, p777Screen);
    p777Screen.compose();
    checkLines(p777Screen);

    std::vector<std::uint8_t> cduArea(pmdg::kCduAreaBytes, 0);
    if (size) std::memcpy(cduArea.data(), data, size < cduArea.size() ? size : cduArea.size());
    pmdg::AreaOddities oddities;
    for (const CduRunFormat format : {CduRunFormat::Plain, CduRunFormat::Sized}) {
        CduScreen areaScreen(lines[format == CduRunFormat::Plain ? 4 : 5], format, nullptr, "fuzz",
                             CduUnderscore::Shown);
        if (!pmdg::composeCduArea(cduArea.data(), cduArea.size(), areaScreen, oddities)) std::abort();
        // What arrived, however short: refused unless whole, never read past.
        const bool whole = pmdg::composeCduArea(data, size, areaScreen, oddities);
        if (whole != (size >= pmdg::kCduAreaBytes)) std::abort();
        areaScreen.compose();
        checkLines(areaScreen);
    }
    return 0;
}
