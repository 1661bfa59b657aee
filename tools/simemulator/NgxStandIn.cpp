/*
 * Builds a module image in the emulator's process whose pointers lead to two CDU objects, and
 * fills those objects from text commands. load() has to come first, since items, counts, flags and
 * state bytes are refused without a loaded module. Controls take another path: controlSet() passes
 * a client's control to take(), which prints it and zeroes its event in the server's area, unless
 * holding_ leaves it there for a later "take".
 */
#include "tools/simemulator/NgxStandIn.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/ByteOrder.h"
#include "tools/simemulator/EmulatedSimulator.h"

namespace {

// Offsets in the manager of its pointers to the two CDU objects.
constexpr std::uint32_t kCduPointers[2] = {492, 496};
// Offsets from the start of a CDU object. The items begin four bytes after kItems.
constexpr std::uint32_t kStateA = 1040, kStateB = 1044, kItems = 1136, kItemCount = 6740, kMessageFlag = 6749;
constexpr std::uint32_t kItemBytes = 56, kTextBytes = 24;
constexpr int kItemsPerCdu = 64;

// TEXT with "\xNN" written as the byte NN (the add-on's degree sign, boxes).
std::string unescaped(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Exactly two hex digits belong to an escape, so "\x41B" gives "AB". An incomplete one,
        // such as "\x4" at the end, is copied as it stands.
        if (text.compare(i, 2, "\\x") == 0 && i + 3 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
            out.push_back(static_cast<char>(std::strtoul(text.substr(i + 2, 2).c_str(), nullptr, 16)));
            // Together with the loop's own step this passes the four characters of the escape.
            i += 3;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

}  // namespace

// Lays out the chain pointer, manager, CDU objects. For another build only the first pointer
// differs: it leads to 0x3C8150 instead of 0x3C8050, so a check of that pointer fails while the
// rest of the image stays the same.
bool NgxStandIn::load(bool matchingBuild) {
    AddonModule::Options options;
    options.imageSize = kImageSize;
    std::string error;
    if (!module_.load(folder_, "pmdg_737ngx.dll", options, &error)) {
        EmulatedSimulator::say("error: ngx %s", error.c_str());
        return false;
    }
    // The pointer the profile checks, the manager it leads to, the two CDUs.
    module_.putU32(kPointerAt, module_.address(matchingBuild ? kExpected : kExpected + 0x100));
    module_.putU32(kExpected, module_.address(kManager));
    for (int s = 0; s < 2; ++s) module_.putU32(kManager + kCduPointers[s], module_.address(kCdus[s]));
    EmulatedSimulator::say("ngx pmdg_737ngx.dll loaded at 0x%08X%s", static_cast<unsigned>(module_.base()),
                           matchingBuild ? "" : " (another build)");
    return true;
}

// Writes one display item; `screen` counts from 0. Returns false and writes nothing without a
// module or with a screen or index out of range.
bool NgxStandIn::setItem(int screen, int index, std::int32_t row, std::int32_t subLine, std::int32_t placement,
                         std::int32_t column, std::int32_t colour, std::uint32_t style, const std::string& text) {
    if (!module_.loaded() || screen < 0 || screen > 1 || index < 0 || index >= kItemsPerCdu) return false;
    // For screen 0 and index 2 this is 0x3CA000 + 1136 + 4 + 112 = 0x3CA4E4.
    const std::uint32_t at = kCdus[screen] + kItems + 4 + kItemBytes * static_cast<std::uint32_t>(index);
    module_.putU32(at + 0, static_cast<std::uint32_t>(subLine));
    module_.putU32(at + 4, static_cast<std::uint32_t>(placement));
    module_.putU32(at + 8, static_cast<std::uint32_t>(row));
    module_.putU32(at + 12, static_cast<std::uint32_t>(column));
    // The four bytes at offset 16 are skipped and keep what they held.
    module_.putU32(at + 20, static_cast<std::uint32_t>(colour));
    module_.putU32(at + 24, style);
    // Zeros fill the field behind a short text, so nothing of a longer earlier text remains. A
    // text of 24 bytes or more fills it with no terminator.
    char bytes[kTextBytes] = {};
    std::memcpy(bytes, text.data(), std::min<std::size_t>(text.size(), kTextBytes));
    module_.write(at + 28, bytes, sizeof bytes);
    return true;
}

void NgxStandIn::controlSet() {
    if (!holding_) take();
}

// An event of 0 means that no control waits. The size check covers the event and the parameter,
// four bytes each. Only the event is cleared, and clients are not told here: that is left to the
// caller.
bool NgxStandIn::take() {
    auto it = server_.areas.find(kControlArea);
    if (it == server_.areas.end() || it->second.size() < 8) return false;
    std::vector<std::uint8_t>& area = it->second;
    const std::uint32_t event = platform::getU32(area.data());
    if (event == 0) return false;
    EmulatedSimulator::say("ngx control 0x%X %d", static_cast<unsigned>(event),
                           static_cast<int>(platform::getU32(area.data() + 4)));
    platform::putU32(area.data(), 0);
    return true;
}

void NgxStandIn::run(const std::string& arguments) {
    std::istringstream in(arguments);
    std::string verb;
    in >> verb;
    // Commands number the CDUs from 1, the arrays from 0. A 0 becomes -1, which setItem refuses.
    auto screenOf = [](int s) { return s - 1; };
    if (verb == "load") {
        std::string which;
        in >> which;
        load(which != "other");
        return;
    }
    if (verb == "unload") {
        unload();
        return EmulatedSimulator::say("ngx pmdg_737ngx.dll unloaded");
    }
    if (verb == "item") {
        int s = 0, k = 0, row = 0, subLine = 0, placement = 0, column = 0, colour = 0;
        unsigned long style = 0;
        // STYLE alone is read as hexadecimal: "10" there means 16, but 10 in the fields before it.
        if (!(in >> s >> k >> row >> subLine >> placement >> column >> colour >> std::hex >> style >> std::dec))
            return EmulatedSimulator::say("error: ngx item S K ROW SUBLINE PLACEMENT COLUMN COLOUR STYLE TEXT");
        std::string text;
        std::getline(in, text);
        // Only the space that separates TEXT from STYLE goes; further spaces belong to the text.
        if (!text.empty() && text[0] == ' ') text.erase(0, 1);
        if (!setItem(screenOf(s), k, row, subLine, placement, column, colour, static_cast<std::uint32_t>(style),
                     unescaped(text)))
            return EmulatedSimulator::say("error: ngx item %d of CDU %d not set", k, s);
        return EmulatedSimulator::say("ngx item %d of CDU %d set", k, s);
    }
    if (verb == "count" || verb == "flag" || verb == "state") {
        int s = 0, a = 0, b = 0;
        // B is read for "state" alone. The CDU number is checked here because it indexes kCdus
        // directly below.
        if (!(in >> s >> a) || s < 1 || s > 2 || (verb == "state" && !(in >> b)) || !module_.loaded())
            return EmulatedSimulator::say("error: ngx count S N | flag S F | state S A B (module loaded)");
        const std::uint32_t cdu = kCdus[screenOf(s)];
        // The values are single bytes in the object, so 256 is stored as 0.
        const std::uint8_t first = static_cast<std::uint8_t>(a), second = static_cast<std::uint8_t>(b);
        if (verb == "count") module_.write(cdu + kItemCount, &first, 1);
        if (verb == "flag") module_.write(cdu + kMessageFlag, &first, 1);
        if (verb == "state") {
            module_.write(cdu + kStateA, &first, 1);
            module_.write(cdu + kStateB, &second, 1);
        }
        return EmulatedSimulator::say("ngx %s of CDU %d set", verb.c_str(), s);
    }
    if (verb == "hold") {
        holding_ = true;
        return EmulatedSimulator::say("ngx holds controls");
    }
    if (verb == "take") {
        holding_ = false;
        // No client's change is on its way here, unlike in controlSet(), so the cleared event has
        // to be announced.
        if (take()) server_.clientDataChanged(kControlArea);
        return EmulatedSimulator::say("ngx takes controls");
    }
    EmulatedSimulator::say("error: ngx load|unload|item|count|flag|state|hold|take");
}
