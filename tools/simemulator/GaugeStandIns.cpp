#include "tools/simemulator/GaugeStandIns.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The next multiple of to, or value itself when it is one: with to = 16, 33 gives 48 and 32 stays
// 32. to must not be 0.
std::uint32_t roundUp(std::uint32_t value, std::uint32_t to) { return (value + to - 1) / to * to; }

// The Feelthere 737 keeps its data pointer elsewhere, and its structure at
// another place of the data, under Flight Simulator 2004 than under FSX.
constexpr GaugeStandIns::Layout kB733FS2004 = {"b733main.gau", 0x56644, {0x6464}, 0};
constexpr GaugeStandIns::Layout kB733FSX = {"b733main.gau", 0x1752C0, {0x6438}, 0};
constexpr GaugeStandIns::Layout kEJet = {"ejet.gau", 0x1D231C, {0x644C, 0x6428, 0x63C0, 0x63C4}, 0};
// With -1 as data offset, load takes the image size from the last field, and fieldOffset refuses
// the gauge.
constexpr GaugeStandIns::Layout kPmdgMain = {"pmdg_737ng_main.gau", -1, {}, 0x10000};
constexpr GaugeStandIns::Layout kPmdgAcs = {"PMDG_ACS.GAU", -1, {}, 0x30000};
// The iFly 737 is recognised by its throttle gauge; its data comes through its
// SDK memories (IflyStandIn), not through the gauge.
constexpr GaugeStandIns::Layout kIflyThrottle = {"iFly737-throttle.gau", -1, {}, 0x10000};

// "644C:0990" or "0x644C:0x0990" as the address code 0x644C0990.
bool parseCode(const std::string& text, std::uint32_t& code) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    char* end = nullptr;
    const unsigned long h = std::strtoul(text.c_str(), &end, 16);
    // The first number has to end exactly at the colon and the second at the end of the text; each
    // must fit in 16 bits to share one code.
    if (end != text.c_str() + colon) return false;
    const unsigned long l = std::strtoul(text.c_str() + colon + 1, &end, 16);
    if (*end != '\0' || h > 0xFFFF || l > 0xFFFF) return false;
    code = static_cast<std::uint32_t>(h << 16 | l);
    return true;
}

}  // namespace

GaugeStandIns::GaugeStandIns(EmulatedSimulator::Kind kind, std::string folder) : kind_(kind), folder_(std::move(folder)) {}

const GaugeStandIns::Layout* GaugeStandIns::layout(const std::string& name) const {
    const std::string n = lower(name);
    // Only this gauge differs by simulator: every kind but Fs9 gets the FSX layout.
    if (n == "b733main.gau") return kind_ == EmulatedSimulator::Kind::Fs9 ? &kB733FS2004 : &kB733FSX;
    if (n == "ejet.gau") return &kEJet;
    if (n == "pmdg_737ng_main.gau") return &kPmdgMain;
    if (n == "pmdg_acs.gau") return &kPmdgAcs;
    if (n == "ifly737-throttle.gau") return &kIflyThrottle;
    return nullptr;
}

AddonModule* GaugeStandIns::loaded(const std::string& name) {
    auto it = gauges_.find(lower(name));
    return it == gauges_.end() ? nullptr : it->second.get();
}

bool GaugeStandIns::load(const std::string& name) {
    const Layout* l = layout(name);
    if (!l) {
        EmulatedSimulator::say("error: no stand-in for the gauge %s", name.c_str());
        return false;
    }
    // The old module goes first, as its end also removes the gauge's file; if the load then fails,
    // the gauge stays unloaded.
    unload(name);
    // The data block after the pointer, then the structures after the block.
    AddonModule::Options options;
    std::uint32_t dataBlock = 0;
    // The count stops at a zero entry or at 4, since ejet.gau fills all four places and has no
    // ending zero.
    int structures = 0;
    while (structures < 4 && l->structures[structures]) ++structures;
    if (l->dataOffset >= 0) {
        dataBlock = roundUp(static_cast<std::uint32_t>(l->dataOffset) + 4, AddonModule::kHeaderSize);
        // For ejet.gau this adds 0x7000 for the block and 4 times 0x1000 for the structures, so
        // the image ends 0xB000 after the block's start.
        options.imageSize = dataBlock + kDataBlockSize + static_cast<std::uint32_t>(structures) * kStructureSize;
    } else {
        options.imageSize = l->imageSize;
    }
    auto module = std::make_unique<AddonModule>();
    std::string error;
    if (!module->load(folder_, l->fileName, options, &error)) {
        EmulatedSimulator::say("error: gauge %s: %s", l->fileName, error.c_str());
        return false;
    }
    if (l->dataOffset >= 0) {
        module->putU32(static_cast<std::uint32_t>(l->dataOffset), module->address(dataBlock));
        // Structure i follows the block at i times 0x1000, so the pointer at 0x6428 of ejet.gau's
        // block, the second, leads to 0x8000 after the block's start.
        for (int i = 0; i < structures; ++i)
            module->putU32(dataBlock + l->structures[i],
                           module->address(dataBlock + kDataBlockSize + static_cast<std::uint32_t>(i) * kStructureSize));
    }
    EmulatedSimulator::say("gauge %s loaded at 0x%08X", l->fileName, static_cast<unsigned>(module->base()));
    gauges_[lower(name)] = std::move(module);
    return true;
}

bool GaugeStandIns::unload(const std::string& name) {
    auto it = gauges_.find(lower(name));
    if (it == gauges_.end()) return false;
    // Copied, because the erase destroys the module that holds the name.
    const std::string fileName = it->second->name();
    gauges_.erase(it);
    EmulatedSimulator::say("gauge %s unloaded", fileName.c_str());
    return true;
}

bool GaugeStandIns::fieldOffset(const std::string& name, std::uint32_t code, std::uint32_t& offset) {
    AddonModule* module = loaded(name);
    const Layout* l = layout(name);
    if (!module || !l || l->dataOffset < 0) return false;
    // The same steps as a reader in another process: the data pointer, the
    // structure's pointer in the data block, the field in the structure.
    const std::uint32_t dataBlock = module->u32(static_cast<std::uint32_t>(l->dataOffset));
    std::uint32_t at = 0;
    // Pointers hold addresses, while the module is read by offset, so each is turned back with
    // offsetOf. Code 0x644C0990 looks up the pointer at 0x644C of the block, then the field at
    // 0x0990 of the structure.
    if (!module->offsetOf(dataBlock + (code >> 16), at)) return false;
    const std::uint32_t structure = module->u32(at);
    if (structure == 0) return false;
    return module->offsetOf(structure + (code & 0xFFFF), offset);
}

void GaugeStandIns::run(const std::string& arguments) {
    std::istringstream words(arguments);
    std::string command, name, field, size, value;
    words >> command >> name;
    command = lower(command);
    if (command == "list") {
        for (const auto& [key, module] : gauges_)
            EmulatedSimulator::say("gauge %s loaded at 0x%08X", module->name().c_str(), static_cast<unsigned>(module->base()));
        return;
    }
    if (command == "load") {
        load(name);
        return;
    }
    if (command == "unload") {
        if (!unload(name)) EmulatedSimulator::say("error: gauge %s is not loaded", name.c_str());
        return;
    }
    const bool isFloat = command == "setf" || command == "getf";
    if (command != "set" && command != "get" && !isFloat) {
        EmulatedSimulator::say("error: gauge load|unload NAME, gauge set NAME H:L SIZE VALUE, gauge setf NAME H:L VALUE, "
                               "gauge get NAME H:L SIZE, gauge getf NAME H:L, gauge list");
        return;
    }
    words >> field;
    if (!isFloat) words >> size;
    if (command == "set" || command == "setf") words >> value;
    std::uint32_t code = 0, offset = 0;
    // A missing or unreadable size becomes 0, which the check below refuses.
    const unsigned long bytes = isFloat ? 4 : std::strtoul(size.c_str(), nullptr, 10);
    if (!parseCode(field, code) || (bytes != 1 && bytes != 2 && bytes != 4) || ((command == "set" || command == "setf") && value.empty())) {
        EmulatedSimulator::say("error: gauge %s NAME H:L%s%s", command.c_str(), isFloat ? "" : " SIZE",
                               command[0] == 's' ? " VALUE" : "");
        return;
    }
    if (!fieldOffset(name, code, offset)) {
        EmulatedSimulator::say("error: gauge %s has no data at %04X:%04X", name.c_str(), static_cast<unsigned>(code >> 16),
                               static_cast<unsigned>(code & 0xFFFF));
        return;
    }
    // Not null: fieldOffset succeeds only for a loaded gauge.
    AddonModule& module = *loaded(name);
    if (command == "setf") {
        module.putF32(offset, std::strtof(value.c_str(), nullptr));
    } else if (command == "set") {
        // Base 0 takes decimal and 0x numbers, and a negative one wraps: -1 becomes 0xFFFFFFFF.
        const std::uint32_t v = static_cast<std::uint32_t>(std::strtoll(value.c_str(), nullptr, 0));
        const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                   static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
        module.write(offset, b, bytes);
    }
    // A set comes through here too, so the line shows what the module now holds: 300 set with size
    // 1 keeps the byte 0x2C and prints 44.
    char text[64];
    if (isFloat) {
        std::snprintf(text, sizeof text, "%g", static_cast<double>(module.f32(offset)));
    } else {
        std::uint8_t b[4] = {};
        module.read(offset, b, bytes);
        std::uint32_t v = 0;
        for (unsigned long i = 0; i < bytes; ++i) v |= static_cast<std::uint32_t>(b[i]) << (8 * i);
        std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(v));
    }
    EmulatedSimulator::say("gauge %s 0x%04X:0x%04X = %s", module.name().c_str(), static_cast<unsigned>(code >> 16),
                           static_cast<unsigned>(code & 0xFFFF), text);
}
