// The two add-on screen readers that take another program's bytes as they come:
// the iFly 737's CDU area and the A320's MCDU display items. Whatever the
// bytes, every encoded line starts with its prefix and stays inside its
// 128-byte buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "interface/aircraft/ASA320X.h"
#include "interface/aircraft/IflyCduArea.h"
#include "interface/aircraft/IflySdk.h"

namespace {

void checkLines(const CduScreen& screen) {
    for (int i = 0; i < kCduLineCount; ++i) {
        const char* line = screen.line(i);
        if (std::strncmp(line, "LINE", 4) != 0 || strnlen(line, kCduLineBytes) >= kCduLineBytes) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static CduScreenLines lines[2];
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
    return 0;
}
