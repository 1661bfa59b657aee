/*
 * Fills the server's client-data areas from text commands, as far as the options file allows.
 * "options" writes that file; "data", "cdu" and "power" look up their key in it before they touch
 * an area, then report the change to the server. An area is created or grown on first use.
 * Controls go the other way: controlSet() lets take() print a client's control and zero its event,
 * unless holding_ is set. The Model supplies names, sizes and the number of CDUs, so one class
 * serves both aircraft.
 */
#include "tools/simemulator/PmdgMsfsStandIn.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ByteOrder.h"
#include "tools/simemulator/EmulatedSimulator.h"
#include "tools/simemulator/EscapedText.h"

namespace {

constexpr int kColumns = 24, kRows = 14;
// 24 * 14 * 3 = 1008 bytes of cells, so the power byte has index 1008 and the area 1009 bytes.
constexpr std::size_t kPoweredAt = kColumns * kRows * 3, kScreenBytes = kPoweredAt + 1;

}  // namespace

const PmdgMsfsStandIn::Model PmdgMsfsStandIn::kNg3{"ng3", "PMDG_NG3_", 916, 2, "pmdg-aircraft-738",
                                                   "737NG3_Options.ini"};
const PmdgMsfsStandIn::Model PmdgMsfsStandIn::k777{"b777", "PMDG_777X_", 684, 3, "pmdg-aircraft-77w",
                                                   "777_Options.ini"};

// Without LOCALAPPDATA the path starts in the current directory.
std::string PmdgMsfsStandIn::optionsPath() const {
    const char* base = std::getenv("LOCALAPPDATA");
    const std::filesystem::path work = std::filesystem::path(base ? base : ".") / "Packages" /
                                       "Microsoft.FlightSimulator_8wekyb3d8bbwe" / "LocalState" / "packages" /
                                       model_.package / "work";
    return (work / model_.optionsFile).string();
}

// Reads the file anew on each call, so a changed option counts from the next command on. The whole
// line must match apart from its carriage return: "EnableDataBroadcast=1" does,
// "EnableDataBroadcast=10" does not. A missing file counts as off.
bool PmdgMsfsStandIn::keyOn(const char* key) const {
    std::ifstream in(optionsPath(), std::ios::binary);
    std::string line;
    const std::string wanted = std::string(key) + "=1";
    while (std::getline(in, line))
        if (line.substr(0, line.find_last_not_of("\r") + 1) == wanted) return true;
    return false;
}

// Writes one cell for each byte of `text` and drops what would pass column 23. The row is not
// checked here; run() admits only 0 to 13.
void PmdgMsfsStandIn::writeCells(int screen, int row, int column, int colour, int flags, const std::string& text) {
    std::vector<std::uint8_t>& area = server_.areas[screenArea(screen)];
    if (area.size() < kScreenBytes) area.resize(kScreenBytes, 0);
    for (std::size_t i = 0; i < text.size() && column + static_cast<int>(i) < kColumns; ++i) {
        // Cells run down a column before the next one starts: column 2, row 5 is cell 2 * 14 + 5 =
        // 33, at byte 99.
        const std::size_t at = (static_cast<std::size_t>(column + static_cast<int>(i)) * kRows +
                                static_cast<std::size_t>(row)) * 3;
        area[at] = static_cast<std::uint8_t>(text[i]);
        area[at + 1] = static_cast<std::uint8_t>(colour);
        area[at + 2] = static_cast<std::uint8_t>(flags);
    }
}

// While controls are held, the event stays in the area until "take".
void PmdgMsfsStandIn::controlSet() {
    if (!holding_) take();
}

// Returns true only if an event other than 0 was there. It clears the event but leaves the
// parameter, and does not report the change, so a caller outside controlSet() must do so.
bool PmdgMsfsStandIn::take() {
    auto it = server_.areas.find(controlArea());
    if (it == server_.areas.end() || it->second.size() < 8) return false;
    std::vector<std::uint8_t>& area = it->second;
    const std::uint32_t event = platform::getU32(area.data());
    if (event == 0) return false;
    EmulatedSimulator::say("%s control %u %u", model_.command, static_cast<unsigned>(event),
                           static_cast<unsigned>(platform::getU32(area.data() + 4)));
    platform::putU32(area.data(), 0);
    return true;
}

void PmdgMsfsStandIn::run(const std::string& arguments) {
    std::istringstream in(arguments);
    std::string verb;
    in >> verb;
    if (verb == "options") {
        // Room for the data key and up to three CDU keys; a model with more CDUs would need a
        // larger array.
        int keys[4] = {};
        bool read = true;
        for (int k = 0; k < 1 + model_.cdus; ++k) read = read && static_cast<bool>(in >> keys[k]);
        if (!read) return EmulatedSimulator::say("error: %s options DATA CDU0 ...", model_.command);
        const std::filesystem::path path = optionsPath();
        std::error_code error;
        // With an error code the call does not throw when the folder cannot be made.
        std::filesystem::create_directories(path.parent_path(), error);
        std::ofstream out(path, std::ios::binary);
        // The file is opened in binary so that "\r\n" is written as it stands. It is replaced as a
        // whole, so other keys in it are lost.
        out << "[SDK]\r\nEnableDataBroadcast=" << keys[0] << "\r\n";
        std::string written = std::to_string(keys[0]);
        for (int k = 0; k < model_.cdus; ++k) {
            out << "EnableCDUBroadcast." << k << "=" << keys[k + 1] << "\r\n";
            written += " " + std::to_string(keys[k + 1]);
        }
        return EmulatedSimulator::say("%s options written %s", model_.command, written.c_str());
    }
    if (verb == "data") {
        std::size_t offset = 0;
        std::string hex;
        // Two digits make one byte, so an odd count is refused, and the last byte must lie inside
        // the area: with 916 bytes, offset 915 takes "0A" but not "0A1F".
        if (!(in >> offset >> hex) || hex.size() % 2 != 0 || offset + hex.size() / 2 > model_.dataBytes)
            return EmulatedSimulator::say("error: %s data OFFSET HEXBYTES", model_.command);
        if (!keyOn("EnableDataBroadcast")) return EmulatedSimulator::say("%s data not broadcast", model_.command);
        std::vector<std::uint8_t>& area = server_.areas[dataArea()];
        // New bytes are 0, so parts not yet written read as 0.
        if (area.size() < model_.dataBytes) area.resize(model_.dataBytes, 0);
        for (std::size_t i = 0; i < hex.size() / 2; ++i)
            area[offset + i] = static_cast<std::uint8_t>(std::strtoul(hex.substr(2 * i, 2).c_str(), nullptr, 16));
        server_.clientDataChanged(dataArea());
        return EmulatedSimulator::say("%s data written", model_.command);
    }
    if (verb == "cdu" || verb == "power") {
        // Stays -1 when the number is missing, which the check below refuses.
        int screen = -1;
        in >> screen;
        if (screen < 0 || screen >= model_.cdus)
            return EmulatedSimulator::say("error: %s %s S ...", model_.command, verb.c_str());
        const std::string key = "EnableCDUBroadcast." + std::to_string(screen);
        if (!keyOn(key.c_str())) return EmulatedSimulator::say("%s cdu %d not broadcast", model_.command, screen);
        std::vector<std::uint8_t>& area = server_.areas[screenArea(screen)];
        // Has to come before the power byte is set below, as a new area is empty.
        if (area.size() < kScreenBytes) area.resize(kScreenBytes, 0);
        if (verb == "power") {
            // Without a number the power goes off.
            int on = 0;
            in >> on;
            area[kPoweredAt] = on ? 1 : 0;
        } else {
            int row = 0, column = 0, colour = 0, flags = 0;
            if (!(in >> row >> column >> colour >> flags) || row < 0 || row >= kRows || column < 0 ||
                column >= kColumns)
                return EmulatedSimulator::say("error: %s cdu S ROW COLUMN COLOUR FLAGS TEXT", model_.command);
            std::string text;
            // Skips the spaces before TEXT, so leading blanks do not move the text to the right.
            std::getline(in >> std::ws, text);
            // Writing text also powers the CDU, so no "power" command is needed first.
            area[kPoweredAt] = 1;
            writeCells(screen, row, column, colour, flags, unescaped(text));
        }
        server_.clientDataChanged(screenArea(screen));
        return EmulatedSimulator::say("%s cdu %d written", model_.command, screen);
    }
    if (verb == "hold") {
        holding_ = true;
        return EmulatedSimulator::say("%s holds controls", model_.command);
    }
    if (verb == "take") {
        holding_ = false;
        // The event was cleared outside a client's own change, so the clients have to be told of
        // it.
        if (take()) server_.clientDataChanged(controlArea());
        return EmulatedSimulator::say("%s takes controls", model_.command);
    }
    EmulatedSimulator::say("error: %s options|data|cdu|power|hold|take", model_.command);
}
