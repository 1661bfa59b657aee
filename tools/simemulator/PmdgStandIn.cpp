/*
 * Plays one of two aircraft modules, chosen by a Model that holds the offsets, the CDU count and
 * the options file. load() puts the module into the process, writes the pointers that lead to the
 * CDU objects and makes sure an options file exists; items, counts, flags and state bytes can be
 * set only after it. Controls come through the server's area: controlSet() calls take(), which
 * remembers and prints the control and zeroes its event, unless holding_ defers that to a "take"
 * command.
 */
#include "tools/simemulator/PmdgStandIn.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ByteOrder.h"
#include "tools/simemulator/EmulatedSimulator.h"
#include "tools/simemulator/EscapedText.h"

namespace {

constexpr std::uint32_t kManager = 0x3C9000;  // the NGX's CDU manager in the image
// Offsets of the CDU pointers in the manager; used only for a model with throughManager, which can
// therefore have two CDUs at most.
constexpr std::uint32_t kCduPointers[2] = {492, 496};
// An item is seven u32 fields (28 bytes), 24 bytes of text and four bytes that setItem leaves
// alone.
constexpr std::uint32_t kItemBytes = 56, kTextBytes = 24;
constexpr int kItemsPerCdu = 64;

}  // namespace

// The image offsets here must agree with kManager, which lies between `expected` and the first CDU
// object. The third object is 0 because `cdus` is 2 and the loops stop there.
const PmdgStandIn::Model PmdgStandIn::kNgx{
    .command = "ngx", .moduleName = "pmdg_737ngx.dll", .imageSize = 0x3CE000, .pointerAt = 0x2B022,
    .expected = 0x3C8050, .throughManager = true, .cdus = 2, .cduObjects = {0x3CA000, 0x3CC000, 0},
    .stateA = 1040, .stateB = 1044, .items = 1136, .itemCount = 6740, .messageFlag = 6749, .hasFonts = false,
    .optionFile = "PMDG/PMDG 737 NGX/737NGX_Options.ini"};
// The 777X's SP1C build.
const PmdgStandIn::Model PmdgStandIn::k777x{
    .command = "p777", .moduleName = "pmdg_777x.dll", .imageSize = 0x45E000, .pointerAt = 0x2BAA3,
    .expected = 0x45729C, .throughManager = false, .cdus = 3, .cduObjects = {0x458000, 0x45A000, 0x45C000},
    .stateA = 952, .stateB = 956, .items = 1048, .itemCount = 6652, .messageFlag = 6661, .hasFonts = true,
    .optionFile = "PMDG/PMDG 777X/777X_Options.ini"};

// Returns false, after printing the error, when the module cannot be loaded; no pointer and no
// options file is written then. For another build only the first pointer changes, leading 0x100
// bytes past the expected place, so a check of it fails.
bool PmdgStandIn::load(bool matchingBuild) {
    AddonModule::Options options;
    options.imageSize = model_.imageSize;
    std::string error;
    if (!module_.load(folder_, model_.moduleName, options, &error)) {
        EmulatedSimulator::say("error: %s %s", model_.command, error.c_str());
        return false;
    }
    // The pointer the profile checks and the CDUs it leads to, for the NGX
    // through its CDU manager.
    module_.putU32(model_.pointerAt, module_.address(matchingBuild ? model_.expected : model_.expected + 0x100));
    // With a manager, `expected` holds one pointer to it and the manager holds the CDU pointers.
    // Without one, `expected` is itself the start of the CDU pointers: 0x45729C, 0x4572A0 and
    // 0x4572A4 for three CDUs.
    if (model_.throughManager) {
        module_.putU32(model_.expected, module_.address(kManager));
        for (int s = 0; s < model_.cdus; ++s)
            module_.putU32(kManager + kCduPointers[s], module_.address(model_.cduObjects[s]));
    } else {
        for (int s = 0; s < model_.cdus; ++s)
            module_.putU32(model_.expected + 4u * static_cast<std::uint32_t>(s), module_.address(model_.cduObjects[s]));
    }
    EmulatedSimulator::say("%s %s loaded at 0x%08X%s", model_.command, model_.moduleName,
                           static_cast<unsigned>(module_.base()), matchingBuild ? "" : " (another build)");
    // Null keeps the settings of a file that is already there.
    writeOptions(nullptr);
    return true;
}

// With a value the file is replaced as a whole; with null it is only created, set to 1, when it
// does not exist. Either way the setting is then read back from the file, so the printed line
// shows what is really there and not what was asked for.
void PmdgStandIn::writeOptions(const char* value) {
    const std::filesystem::path file = std::filesystem::path(folder_) / model_.optionFile;
    std::error_code error;
    if (value || !std::filesystem::exists(file, error)) {
        std::filesystem::create_directories(file.parent_path(), error);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the file is opened again for reading.
        std::ofstream(file, std::ios::binary) << "[SDK]\r\nEnableDataBroadcast=" << (value ? value : "1") << "\r\n";
    }
    std::ifstream in(file, std::ios::binary);
    // The text stays "(no file)" if no line starts with the key; of several such lines the last
    // one is printed.
    std::string line, setting = "(no file)";
    while (std::getline(in, line))
        if (line.rfind("EnableDataBroadcast=", 0) == 0) setting = line.substr(0, line.find_last_not_of("\r") + 1);
    EmulatedSimulator::say("%s options %s", model_.command, setting.c_str());
}

// Writes one display item; `screen` counts from 0. Returns false and writes nothing without a
// module, or when the screen or index is outside the model's range.
bool PmdgStandIn::setItem(int screen, int index, std::int32_t row, std::int32_t subLine, std::int32_t placement,
                          std::int32_t column, std::int32_t colour, std::uint32_t style, std::int32_t font,
                          const std::string& text) {
    if (!module_.loaded() || screen < 0 || screen >= model_.cdus || index < 0 || index >= kItemsPerCdu) return false;
    // For the 777X, screen 1 and index 3 give 0x45A000 + 1048 + 4 + 168 = 0x45A4C4.
    const std::uint32_t at = model_.cduObjects[screen] + model_.items + 4 + kItemBytes * static_cast<std::uint32_t>(index);
    module_.putU32(at + 0, static_cast<std::uint32_t>(subLine));
    module_.putU32(at + 4, static_cast<std::uint32_t>(placement));
    module_.putU32(at + 8, static_cast<std::uint32_t>(row));
    module_.putU32(at + 12, static_cast<std::uint32_t>(column));
    // Written for both models; run() passes 1 for the one without fonts.
    module_.putU32(at + 16, static_cast<std::uint32_t>(font));
    module_.putU32(at + 20, static_cast<std::uint32_t>(colour));
    module_.putU32(at + 24, style);
    // The zeros wipe the rest of a longer earlier text. A text of 24 bytes or more is cut to the
    // field and has no terminator.
    char bytes[kTextBytes] = {};
    std::memcpy(bytes, text.data(), std::min<std::size_t>(text.size(), kTextBytes));
    module_.write(at + 28, bytes, sizeof bytes);
    return true;
}

// A held control stays in the area; a later one set by a client can overwrite it before "take".
void PmdgStandIn::controlSet() {
    if (!holding_) take();
}

// False when the area is missing, is too short for the event and parameter (four bytes each) or
// holds event 0. The caller reports the change to the clients where that is needed.
bool PmdgStandIn::take() {
    auto it = server_.areas.find(kControlArea);
    if (it == server_.areas.end() || it->second.size() < 8) return false;
    std::vector<std::uint8_t>& area = it->second;
    const std::uint32_t event = platform::getU32(area.data());
    if (event == 0) return false;
    // Kept because the event is zeroed below; "control" can then still show the last one.
    lastEvent_ = event;
    lastParameter_ = platform::getU32(area.data() + 4);
    EmulatedSimulator::say("ngx control 0x%X %d", static_cast<unsigned>(event), static_cast<int>(lastParameter_));
    platform::putU32(area.data(), 0);
    return true;
}

void PmdgStandIn::run(const std::string& arguments) {
    std::istringstream in(arguments);
    std::string verb;
    in >> verb;
    // Commands count the CDUs from 1, setItem and the object table from 0.
    auto screenOf = [](int s) { return s - 1; };
    if (verb == "load") {
        std::string which;
        in >> which;
        load(which != "other");
        return;
    }
    if (verb == "unload") {
        unload();
        return EmulatedSimulator::say("%s %s unloaded", model_.command, model_.moduleName);
    }
    if (verb == "item") {
        int s = 0, k = 0, row = 0, subLine = 0, placement = 0, column = 0, colour = 0;
        unsigned long style = 0;
        int font = 1;
        // FONT is read only for a model that has fonts; otherwise the word would be taken from the
        // start of TEXT. The switch back to decimal comes first, so only STYLE is hexadecimal.
        if (!(in >> s >> k >> row >> subLine >> placement >> column >> colour >> std::hex >> style >> std::dec) ||
            (model_.hasFonts && !(in >> font)))
            return EmulatedSimulator::say("error: %s item S K ROW SUBLINE PLACEMENT COLUMN COLOUR STYLE%s TEXT",
                                          model_.command, model_.hasFonts ? " FONT" : "");
        std::string text;
        std::getline(in, text);
        // Removes the separating space alone, so a text can begin with spaces of its own.
        if (!text.empty() && text[0] == ' ') text.erase(0, 1);
        if (!setItem(screenOf(s), k, row, subLine, placement, column, colour, static_cast<std::uint32_t>(style), font,
                     unescaped(text)))
            return EmulatedSimulator::say("error: %s item %d of CDU %d not set", model_.command, k, s);
        return EmulatedSimulator::say("%s item %d of CDU %d set", model_.command, k, s);
    }
    if (verb == "count" || verb == "flag" || verb == "state") {
        int s = 0, a = 0, b = 0;
        // The range check guards the table lookup below, and the module check the writes. B is
        // asked for with "state" only.
        if (!(in >> s >> a) || s < 1 || s > model_.cdus || (verb == "state" && !(in >> b)) || !module_.loaded())
            return EmulatedSimulator::say("error: %s count S N | flag S F | state S A B (module loaded)",
                                          model_.command);
        const std::uint32_t cdu = model_.cduObjects[screenOf(s)];
        // The object keeps single bytes, so just the low eight bits count: 257 is stored as 1.
        const std::uint8_t first = static_cast<std::uint8_t>(a), second = static_cast<std::uint8_t>(b);
        if (verb == "count") module_.write(cdu + model_.itemCount, &first, 1);
        if (verb == "flag") module_.write(cdu + model_.messageFlag, &first, 1);
        if (verb == "state") {
            module_.write(cdu + model_.stateA, &first, 1);
            module_.write(cdu + model_.stateB, &second, 1);
        }
        return EmulatedSimulator::say("%s %s of CDU %d set", model_.command, verb.c_str(), s);
    }
    if (verb == "options") {
        std::string value;
        in >> value;
        // Digits only, so a sign or a word is refused before the file is touched. No value at all
        // means show the setting, not change it.
        if (!value.empty() && value.find_first_not_of("0123456789") != std::string::npos)
            return EmulatedSimulator::say("error: %s options [N]", model_.command);
        return writeOptions(value.empty() ? nullptr : value.c_str());
    }
    // For a model without the manager the verb runs on to the error at the end.
    if (verb == "control" && model_.throughManager) {
        return EmulatedSimulator::say("ngx last control 0x%X %d", static_cast<unsigned>(lastEvent_),
                                      static_cast<int>(lastParameter_));
    }
    if (verb == "hold") {
        holding_ = true;
        return EmulatedSimulator::say("ngx holds controls");
    }
    if (verb == "take") {
        // Cleared first, so that controls set from now on are taken at once; the one already
        // waiting is taken on the next line.
        holding_ = false;
        // Clients are told only if an event was really cleared.
        if (take()) server_.clientDataChanged(kControlArea);
        return EmulatedSimulator::say("ngx takes controls");
    }
    EmulatedSimulator::say("error: %s load|unload|item|count|flag|state|options%s", model_.command,
                           model_.throughManager ? "|hold|take|control" : "");
}
