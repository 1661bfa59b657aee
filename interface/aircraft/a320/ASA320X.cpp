/*
 * Gives the add-on's MCDU keys their module variables and copies its MCDU screen out of the
 * simulator's memory to the terminal. attach() must come first, since the other steps work through
 * the profile it stores, and the module's version must be known before the first poll(). That
 * first poll only probes: it settles which build is running and where its MCDU lies. Later polls
 * follow the pointers from there to the items of the current page, compose them into lines and
 * publish these. A read that fails on the way ends the poll with the old screen in place.
 */
#include "interface/aircraft/a320/ASA320X.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "interface/aircraft/BuiltInProfiles.h"
#include "interface/aircraft/CommonRows.h"
#include "interface/base/Log.h"
#include "platform/ByteOrder.h"

namespace {

constexpr const char* kTag = "ASA320X";

// The profile's data blocks, in the order the constructor hands them over: the
// two screens' lines (the second is never filled).
enum : std::uint8_t { kScreen1Block, kScreen2Block };

// Key rows differ only in token and variable. The variable names follow the add-on's own spelling,
// so they cannot be derived from the token: RSK1 is "MCDU_LSK1R", and the page keys have the form
// "MCDU1_..._key".
constexpr InputRow key(std::uint32_t token, const char* variable) {
    return {.actionKind = kActionModule, .token = token, .position = 1, .variableName = variable};
}

constexpr InputRow kOwnInputs[] = {
    key(tok::CDU1_KEY_A, "MCDU_A"), key(tok::CDU1_KEY_B, "MCDU_B"), key(tok::CDU1_KEY_C, "MCDU_C"),
    key(tok::CDU1_KEY_D, "MCDU_D"), key(tok::CDU1_KEY_E, "MCDU_E"), key(tok::CDU1_KEY_F, "MCDU_F"),
    key(tok::CDU1_KEY_G, "MCDU_G"), key(tok::CDU1_KEY_H, "MCDU_H"), key(tok::CDU1_KEY_I, "MCDU_I"),
    key(tok::CDU1_KEY_J, "MCDU_J"), key(tok::CDU1_KEY_K, "MCDU_K"), key(tok::CDU1_KEY_L, "MCDU_L"),
    key(tok::CDU1_KEY_M, "MCDU_M"), key(tok::CDU1_KEY_N, "MCDU_N"), key(tok::CDU1_KEY_O, "MCDU_O"),
    key(tok::CDU1_KEY_P, "MCDU_P"), key(tok::CDU1_KEY_Q, "MCDU_Q"), key(tok::CDU1_KEY_R, "MCDU_R"),
    key(tok::CDU1_KEY_S, "MCDU_S"), key(tok::CDU1_KEY_T, "MCDU_T"), key(tok::CDU1_KEY_U, "MCDU_U"),
    key(tok::CDU1_KEY_V, "MCDU_V"), key(tok::CDU1_KEY_W, "MCDU_W"), key(tok::CDU1_KEY_X, "MCDU_X"),
    key(tok::CDU1_KEY_Y, "MCDU_Y"), key(tok::CDU1_KEY_Z, "MCDU_Z"),
    key(tok::CDU1_KEY_0, "MCDU_0"), key(tok::CDU1_KEY_1, "MCDU_1"), key(tok::CDU1_KEY_2, "MCDU_2"),
    key(tok::CDU1_KEY_3, "MCDU_3"), key(tok::CDU1_KEY_4, "MCDU_4"), key(tok::CDU1_KEY_5, "MCDU_5"),
    key(tok::CDU1_KEY_6, "MCDU_6"), key(tok::CDU1_KEY_7, "MCDU_7"), key(tok::CDU1_KEY_8, "MCDU_8"),
    key(tok::CDU1_KEY_9, "MCDU_9"),
    key(tok::CDU1_KEY_LSK1, "MCDU_LSK1L"), key(tok::CDU1_KEY_LSK2, "MCDU_LSK2L"), key(tok::CDU1_KEY_LSK3, "MCDU_LSK3L"),
    key(tok::CDU1_KEY_LSK4, "MCDU_LSK4L"), key(tok::CDU1_KEY_LSK5, "MCDU_LSK5L"), key(tok::CDU1_KEY_LSK6, "MCDU_LSK6L"),
    key(tok::CDU1_KEY_RSK1, "MCDU_LSK1R"), key(tok::CDU1_KEY_RSK2, "MCDU_LSK2R"), key(tok::CDU1_KEY_RSK3, "MCDU_LSK3R"),
    key(tok::CDU1_KEY_RSK4, "MCDU_LSK4R"), key(tok::CDU1_KEY_RSK5, "MCDU_LSK5R"), key(tok::CDU1_KEY_RSK6, "MCDU_LSK6R"),
    key(tok::CDU1_KEY_SP, "MCDU_SP"), key(tok::CDU1_KEY_SLASH, "MCDU_SL"), key(tok::CDU1_KEY_CLR, "MCDU_CLR"),
    key(tok::CDU1_KEY_MINUS, "MCDU_SGN"), key(tok::CDU1_KEY_POINT, "MCDU_ST"),
    key(tok::CDU1_KEY_DIR, "MCDU1_DIR_key"), key(tok::CDU1_KEY_PROG, "MCDU1_PROG_key"),
    key(tok::CDU1_KEY_PERF, "MCDU1_PERF_key"), key(tok::CDU1_KEY_INIT, "MCDU1_INIT_key"),
    key(tok::CDU1_KEY_DATA, "MCDU1_DATA_key"), key(tok::CDU1_KEY_FPLN, "MCDU1_FPLN_key"),
    key(tok::CDU1_KEY_RAD, "MCDU1_RAD_key"), key(tok::CDU1_KEY_FUEL, "MCDU1_FUEL_key"),
    key(tok::CDU1_KEY_SPLN, "MCDU1_SPLN_key"), key(tok::CDU1_KEY_ATC, "MCDU1_ATC_key"),
    key(tok::CDU1_KEY_MENU, "MCDU1_MENU_key"), key(tok::CDU1_KEY_ARPRT, "MCDU1_ARPRT_key"),
    key(tok::CDU1_KEY_LEFT, "MCDU_ARROWLeft"), key(tok::CDU1_KEY_RIGHT, "MCDU_ARROWRight"),
    key(tok::CDU1_KEY_UP, "MCDU_ARROWUp"), key(tok::CDU1_KEY_DOWN, "MCDU_ARROWDn"),
    key(tok::CDU1_KEY_OVFLY, "MCDU_OVFLY"), key(tok::CDU1_KEY_BRT, "MCDU_BRT"), key(tok::CDU1_KEY_DIM, "MCDU_DIM"),
};

constexpr OutputRow kOwnOutputs[] = {
    KR_CDU_SCREEN_ROWS(kScreen1Block, CDU1),
    KR_CDU_SCREEN_ROWS(kScreen2Block, CDU2),
};

// The tables below pick sets by name, so "a320" must stay the same in all three places; "common"
// is the shared set of that name.
constexpr RowSet kSets[] = {{.name = "a320", .inputs = kOwnInputs, .outputs = kOwnOutputs}};
constexpr const char* kInputTable[] = {"common", "a320"};
constexpr const char* kOutputTable[] = {"a320", "common"};
constexpr SimulatorLayout kLayouts[] = {{.inputSets = kInputTable, .outputSets = kOutputTable, .module = "fmgs.dll"}};

// The add-on's glyphs the terminals show otherwise: its boxes and its degree sign.
char a320Glyph(char cell) {
    // A cell must pass through here only once: a backslash becomes '#', and a second pass would
    // turn that into '}'.
    switch (cell) {
    case '!': return '{';
    case '#': return '}';
    case '\\': return '#';
    default: return cell;
    }
}

constexpr std::uint64_t kAddressSpace = 0x100000000ull;  // the simulator is a 32-bit process

}  // namespace

// The add-on's colour is the index into the table, so 4 gives 2 and 6 gives 6. A number outside 0
// to 8 is passed on unchanged.
int a320TerminalColour(std::int32_t addonColour) {
    static constexpr int kColours[] = {4, 1, 1, 3, 2, 3, 6, 0, 4};
    if (addonColour >= 0 && addonColour < static_cast<std::int32_t>(std::size(kColours))) return kColours[addonColour];
    return addonColour;
}

// Each item is a record of kA320ItemBytes: up to 28 characters of text, then the column at byte
// 28, the line at 32, the colour at 36 and the size at 40. The block must hold kA320Items of them.
// The first pass writes the texts, the second puts the '*' marks on top.
void composeA320Items(const std::uint8_t* block, CduScreen& screen) {
    screen.begin();
    int stop = kA320Items;
    for (int k = 0; k < kA320Items; ++k) {
        const std::uint8_t* item = block + kA320ItemBytes * static_cast<std::size_t>(k);
        const auto line = static_cast<std::int32_t>(platform::getU32(item + 32));
        // A line number past the screen ends the list, and what follows is not read as items. A
        // negative one skips just its own item.
        if (line >= kCduLineCount) {
            stop = k;
            break;
        }
        // A text that fills all 28 bytes has no closing zero, so the length is bounded here.
        std::string_view text(reinterpret_cast<const char*>(item), strnlen(reinterpret_cast<const char*>(item), 28));
        if (text.empty() || line < 0) continue;
        // Wider than the stored number, so that adding the spaces to a huge column cannot
        // overflow; such a column then leaves n at or below zero and the item is skipped.
        long long column = static_cast<std::int32_t>(platform::getU32(item + 28));
        const std::size_t spaces = text.find_first_not_of(' ');
        if (spaces == std::string_view::npos) continue;
        // Leading spaces move the start instead of being written, so they do not blank what an
        // earlier item put there: "  ABC" at column 5 becomes "ABC" at column 7, with a run of
        // length 3.
        text.remove_prefix(spaces);
        column += static_cast<long long>(spaces);
        long long n = static_cast<long long>(text.size());
        if (column + n > kCduColumns) n = kCduColumns - column;
        if (n <= 0) continue;
        screen.write(line, static_cast<int>(column), text.substr(0, static_cast<std::size_t>(n)));
        screen.addRun(line, {.colour = a320TerminalColour(static_cast<std::int32_t>(platform::getU32(item + 36))),
                             .size = item[40], .column = static_cast<int>(column), .length = static_cast<int>(n)});
    }
    // The '*' marks go over whatever later items wrote there.
    for (int k = 0; k < stop; ++k) {
        // Only items before the end found by the first pass are looked at, so their lines are
        // already known to be below kCduLineCount.
        const std::uint8_t* item = block + kA320ItemBytes * static_cast<std::size_t>(k);
        if (item[0] != '*') continue;
        const auto line = static_cast<std::int32_t>(platform::getU32(item + 32));
        const auto column = static_cast<std::int32_t>(platform::getU32(item + 28));
        if (line >= 0 && column >= 0) screen.setCell(line, column, '*');
    }
}

ASA320X::ASA320X(CduCompositionTimer::TickSource ticks)
    : timer_(std::move(ticks)), screen_(lines_[0], CduRunFormat::Sized, a320Glyph, kTag) {}

// Keeps a pointer to the profile, which must therefore outlive this object's use. The blocks are
// added in the order of kScreen1Block and kScreen2Block, because the output rows name them by that
// number.
void ASA320X::attach(Aircraft& profile) {
    profile_ = &profile;
    profile.blocks.add(lines_[0]);
    profile.blocks.add(lines_[1]);
}

void ASA320X::start() { profile_->readModuleVersion(profile_->modulePath); }

bool ASA320X::readU32(std::uint64_t address, std::uint32_t& value) const {
    // Zero is a null pointer in the simulator. Addresses are summed in 64 bits, so a bad pointer
    // plus an offset ends up past the limit and is refused instead of wrapping round. The last
    // address that passes is 0xFFFFFFFC. On failure `value` keeps what it had.
    if (address == 0 || address + 4 > kAddressSpace) return false;
    std::uint8_t bytes[4];
    if (!profile_->moduleAccess.readMemory(profile_->processHandle, address, bytes, sizeof bytes)) return false;
    value = platform::getU32(bytes);
    return true;
}

bool ASA320X::isVersion(int major, int minor, int build) const {
    // The version is stored backwards: major at index 3, minor at 2, build at 1. Index 0 holds the
    // last part, which probe() looks at itself.
    return profile_->gaugeVersion[3] == major && profile_->gaugeVersion[2] == minor && profile_->gaugeVersion[1] == build;
}

// Tells whether the loaded module is the given build, 1 to 4, by what its memory holds. On success
// `pointer` is an address inside the module from which probe() reads on; on failure it is
// unchanged.
bool ASA320X::checkBuild(int build, std::uint32_t& pointer) const {
    const std::uint64_t module = profile_->moduleBase;
    if (module == 0) return false;
    // Builds 2 to 4 keep a pointer to a known place of the module.
    struct PointerCheck {
        std::uint32_t at, expected;
    };
    // Indexed by build; the first two pairs only fill places, as build 1 is checked by its path.
    // The expected values are relative to the module's base: loaded at 0x10000000, build 2 must
    // hold 0x100EF75C at 0x100997B3.
    static constexpr PointerCheck kChecks[] = {{0, 0}, {0, 0}, {0x997B3, 0xEF75C}, {0x8AD24, 0xE0924}, {0x8A598, 0xDF924}};
    if (build == 1) {
        // The module's path to its display picture.
        std::uint8_t wide[520];
        if (!profile_->moduleAccess.readMemory(profile_->processHandle, module + 0xF0768, wide, sizeof wide)) return false;
        // One char more than the 260 that can be copied, so the text ends in zero even when the
        // path fills the whole buffer.
        char path[261] = {};
        for (int i = 0; i < 260; ++i) {
            const std::uint16_t c = platform::getU16(wide + 2 * i);
            if (c == 0) break;
            path[i] = c > 0xFF ? '?' : static_cast<char>(c);
        }
        if (!std::strstr(path, "MCDU_Dspl.png")) {
            writeLog(kTag, "path error:%s", path);
            return false;
        }
        pointer = static_cast<std::uint32_t>(module + 0xF075C);
        return true;
    }
    std::uint32_t value = 0;
    if (!readU32(module + kChecks[build].at, value) || value != module + kChecks[build].expected) return false;
    pointer = value;
    return true;
}

void ASA320X::probe() {
    // Set first, so that whichever way the probe ends without an address, poll() does not start it
    // again.
    mcduAddress_ = kProbeFailed;
    struct Candidate {
        int build;
        bool applies;
        Layout layout;
    };
    const bool v126 = isVersion(1, 2, 6), v123 = isVersion(1, 2, 3);
    // The order matters, as the first candidate that passes wins and the narrower one of each
    // version stands first. Version 1.2.6 with a last part of 16 or more tries build 1 and falls
    // back to 2; with 15 or less only build 2 is tried.
    const Candidate candidates[] = {
        {1, v126 && profile_->gaugeVersion[0] >= 16, {1, 176, 504, 16}},
        {2, v126, {2, 176, 504, 16}},
        {3, v123 && profile_->gaugeVersion[0] == 76, {3, 168, 480, 20}},
        {4, v123, {4, 168, 480, 20}},
    };
    std::uint32_t pointer = 0;
    for (const Candidate& c : candidates) {
        if (!c.applies || !checkBuild(c.build, pointer)) continue;
        writeLog(kTag, "CDU Data Link OK");
        layout_ = c.layout;
        profile_->cduLinkReady = 1;
        break;
    }
    if (!profile_->cduLinkReady) return;
    std::uint32_t manager = 0, address = 0;
    // Two steps: the place in the module holds the manager's address, and the manager holds the
    // MCDU's address at managerOffset.
    if (!readU32(pointer, manager) || !readU32(static_cast<std::uint64_t>(manager) + layout_.managerOffset, address)) {
        // The build matched but its MCDU cannot be reached: no screen to show.
        writeLog(kTag, "MCDU not found");
        profile_->cduLinkReady = 0;
        return;
    }
    mcduAddress_ = address;
}

// Returns 1 only when a screen was published. The first call just probes and restarts the timer,
// so a screen comes with a later call at the earliest.
int ASA320X::poll(int) {
    if (mcduAddress_ == kNotProbed) {
        probe();
        timer_.restart();
        return 0;
    }
    if (!profile_->cduLinkReady || !timer_.due()) return 0;
    // The page the MCDU shows, then its items; a failed read keeps the screen.
    const std::uint64_t mcdu = mcduAddress_;
    std::uint32_t page = 0, entry = 0, items = 0;
    if (!readU32(mcdu + layout_.pageIndexOffset, page)) return 0;
    // Table entries lie 8 bytes apart, so page 3 is 24 bytes in. The product is made in 64 bits:
    // in 32 bits, page 0x20000000 would wrap to 0 and read the entry of page 0.
    if (!readU32(mcdu + layout_.pageTableOffset + 8ull * page, entry)) return 0;
    if (!readU32(mcdu + 4ull * entry + 12, items)) return 0;
    // The items start 20 bytes into what the pointer names. The pointer itself is tested for zero
    // below, since the sum would hide it. The block is read in one go and composed only if the
    // read succeeds.
    const std::uint64_t block = static_cast<std::uint64_t>(items) + 20;
    if (items == 0 || block + kA320ItemBlock > kAddressSpace ||
        !profile_->moduleAccess.readMemory(profile_->processHandle, block, itemBlock_, sizeof itemBlock_))
        return 0;
    composeA320Items(itemBlock_, screen_);
    screen_.publish(profile_->parameters, 0);
    return 1;
}

bool ASA320X::acceptsTerminal(std::uint16_t softwareVersion) {
    // Only version 1.2.6 sets a minimum: there 0x010F is turned away and 0x0110 accepted, while
    // with another version each terminal is accepted.
    return !(isVersion(1, 2, 6) && softwareVersion < 0x0110);
}

const ProfileData kASA320XProfile{.name = "ASA320X", .module = "fmgs.dll", .layouts = kLayouts, .sets = kSets};
