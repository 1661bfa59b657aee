/*
 * Writes into a loaded module image the chain of pointers and the table of text items that a
 * program inspecting the module can follow, in one of four build layouts. load picks the layout,
 * writes the chain and empties the table; setItem fills entries and moves the mark that ends the
 * list; run turns text commands into these calls. items_ counts the entries before the end mark,
 * so the two must change together.
 */
#include "tools/simemulator/A320StandIn.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "tools/simemulator/EmulatedSimulator.h"

namespace {

// checkAt and pointerAt are offsets into the image, while the last three are offsets inside the
// blocks at kMcdu and kManager.
struct Build {
    std::uint16_t version[4];                // major, minor, build, revision
    std::uint32_t checkAt, pointerAt;        // pointer check (build 1: none)
    std::uint32_t pageTable, pageIndex, managerOffset;
};
constexpr Build kBuilds[] = {
    {{1, 2, 6, 20}, 0, 0xF075C, 176, 504, 16},
    {{1, 2, 6, 5}, 0x997B3, 0xEF75C, 176, 504, 16},
    {{1, 2, 3, 76}, 0x8AD24, 0xE0924, 168, 480, 20},
    {{1, 2, 3, 10}, 0x8A598, 0xDF924, 168, 480, 20},
};
constexpr std::uint32_t kPathAt = 0xF0768;
constexpr const char* kPath = "C:\\FSX\\SimObjects\\Airplanes\\AS320\\panel\\MCDU_Dspl.png";
// An item's 44 bytes are 28 of text, then column, line and colour of 4 each, 1 of size and 3 left
// unwritten.
constexpr std::uint32_t kItemBytes = 44, kItemCount = 64, kPageEntry = 1;

}  // namespace

bool A320StandIn::load(int build) {
    if (build < 1 || build > 4) return false;
    const Build& b = kBuilds[build - 1];
    AddonModule::Options options;
    options.imageSize = kImageSize;
    for (int i = 0; i < 4; ++i) options.version[i] = b.version[i];
    std::string error;
    if (!module_.load(folder_, "fmgs.dll", options, &error)) {
        EmulatedSimulator::say("error: a320 %s", error.c_str());
        return false;
    }
    if (build == 1) {
        for (std::size_t i = 0; kPath[i]; ++i) {
            // Each character becomes two bytes, low byte first, so 'C' is stored as hex 43 00 and
            // the next one lands 2 bytes on.
            const std::uint8_t wide[2] = {static_cast<std::uint8_t>(kPath[i]), 0};
            module_.write(kPathAt + 2 * static_cast<std::uint32_t>(i), wide, 2);
        }
    } else {
        module_.putU32(b.checkAt, module_.address(b.pointerAt));
    }
    // P -> manager, manager + offset -> MCDU, page index 0 -> entry -> items.
    module_.putU32(b.pointerAt, module_.address(kManager));
    module_.putU32(kManager + b.managerOffset, module_.address(kMcdu));
    module_.putU32(kMcdu + b.pageIndex, 0);
    module_.putU32(kMcdu + b.pageTable, kPageEntry);
    // The page table's first slot holds 1, so the item pointer sits at 4 * 1 + 12 = 16 in the
    // kMcdu block.
    module_.putU32(kMcdu + 4 * kPageEntry + 12, module_.address(kItems));
    clear();
    EmulatedSimulator::say("a320 fmgs.dll build %d loaded at 0x%08X", build, static_cast<unsigned>(module_.base()));
    return true;
}

// Putting 14, the end mark, in the line field of all 64 items makes the list end at item 0.
void A320StandIn::clear() {
    items_ = 0;
    for (std::uint32_t k = 0; k < kItemCount; ++k) module_.putU32(kItems + 20 + kItemBytes * k + 32, 14);
}

bool A320StandIn::setItem(int index, std::int32_t line, std::int32_t column, std::int32_t colour, std::uint8_t size,
                          const std::string& text) {
    // The last index allowed is 62, because the end mark after it needs slot 63.
    if (!module_.loaded() || index < 0 || index >= static_cast<int>(kItemCount) - 1) return false;
    const std::uint32_t at = kItems + 20 + kItemBytes * static_cast<std::uint32_t>(index);
    char bytes[28] = {};
    // Cut to 27 bytes, so the zeroed array still ends in a zero.
    std::memcpy(bytes, text.data(), std::min<std::size_t>(text.size(), 27));
    module_.write(at, bytes, sizeof bytes);
    module_.putU32(at + 28, static_cast<std::uint32_t>(column));
    module_.putU32(at + 32, static_cast<std::uint32_t>(line));
    module_.putU32(at + 36, static_cast<std::uint32_t>(colour));
    module_.write(at + 40, &size, 1);
    if (index >= items_) {
        // The items between stay empty; the list ends after this one.
        for (int k = items_; k < index; ++k) module_.putU32(kItems + 20 + kItemBytes * static_cast<std::uint32_t>(k) + 32, 0);
        items_ = index + 1;
        module_.putU32(at + kItemBytes + 32, 14);
    }
    return true;
}

void A320StandIn::run(const std::string& arguments) {
    std::istringstream in(arguments);
    std::string verb;
    in >> verb;
    if (verb == "load") {
        int build = 0;
        if (!(in >> build) || build < 1 || build > 4) return EmulatedSimulator::say("error: a320 load 1|2|3|4");
        load(build);
        return;
    }
    if (verb == "unload") {
        unload();
        return EmulatedSimulator::say("a320 fmgs.dll unloaded");
    }
    if (verb == "clear") {
        if (!module_.loaded()) return EmulatedSimulator::say("error: a320 not loaded");
        clear();
        return EmulatedSimulator::say("a320 items cleared");
    }
    if (verb == "item") {
        int index = 0, line = 0, column = 0, colour = 0, size = 0;
        if (!(in >> index >> line >> column >> colour >> size))
            return EmulatedSimulator::say("error: a320 item K LINE COLUMN COLOUR SIZE TEXT");
        std::string text;
        std::getline(in, text);
        // Only the one separating space goes; further leading spaces belong to the text.
        if (!text.empty() && text[0] == ' ') text.erase(0, 1);
        if (!setItem(index, line, column, colour, static_cast<std::uint8_t>(size), text))
            return EmulatedSimulator::say("error: a320 item %d not set", index);
        return EmulatedSimulator::say("a320 item %d set", index);
    }
    EmulatedSimulator::say("error: a320 load|unload|item|clear");
}
