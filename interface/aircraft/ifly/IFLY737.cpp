/*
 * Connects the iFly 737 to the panel through three shared memories that the constructor opens.
 * Output rows name a data block and an offset in copies this class keeps; input rows carry a
 * command number. When its timer is due, poll refreshes the copies, composes both CDU screens if
 * their area changed and decodes the window digits, while derive adjusts the few values that
 * cannot be shown raw. In the other direction, act posts a row's number to the command record.
 * attach must run before poll and derive, since both go through the profile pointer it stores.
 */
#include "interface/aircraft/ifly/IFLY737.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "interface/aircraft/BuiltInProfiles.h"
#include "interface/aircraft/CommonRows.h"
#include "interface/aircraft/ifly/IflyCduArea.h"
#include "interface/aircraft/ifly/IflySdk.h"
#include "interface/base/Log.h"
#include "platform/ByteOrder.h"

namespace {

// The profile's data blocks, in the order the constructor hands them over.
enum : std::uint8_t { kStateBlock, kCduBlock, kScreen1Block, kScreen2Block, kReadoutBlock };

// The MCP windows as the add-on keeps them: one 4-byte number per digit.
struct DigitReadout {
    std::uint32_t token;
    std::uint32_t first;  // state offset of the first digit
    int count;
};
// An entry's position is its slot in readouts_. readoutRow takes token and slot from the same
// entry, so the two cannot drift apart. Each entry covers count * 4 bytes: MCP_ALTSEL fills 472 to
// 491, right up to the flags word at 492.
constexpr DigitReadout kReadouts[] = {
    {tok::MCP_RCRS, 520, 3},   {tok::MCP_VSSEL, 496, 4}, {tok::MCP_ALTSEL, 472, 5},
    {tok::MCP_HDGSEL, 456, 3}, {tok::MCP_IAS, 440, 3},   {tok::MCP_LCRS, 416, 3},
};
constexpr int kDigitBytes = 4;
// copyState writes one slot of readouts_ for each entry, so a list longer than that array would
// write past its end.
static_assert(std::size(kReadouts) == IFLY737::kReadoutCount);

constexpr std::uint32_t kMachShown = 1400;  // the speed window shows Mach from here on

// The row gets the offset and the bytes left after it: MIP_LIGHT at 3260 leaves 3944 - 3260 = 684.
// Offsets count from the end of the memory's header, because copyState leaves the header out of
// the block.
constexpr OutputRow stateRow(std::uint32_t token, std::size_t offset) {
    return {.sourceKind = kSourceLocal, .token = token,
            .local = blockBytes(kStateBlock, static_cast<std::uint32_t>(offset),
                                static_cast<std::uint32_t>(ifly::kStateSize - offset)),
            .flags = kFlagInteger, .size = 4};
}
// Reads one byte of a 4-byte little-endian field, which is its lowest byte. Exec on screen 1 lies
// at 6728 + 8 * 1 + 4 * 1 = 6740. The row reads cduCopy_, so it changes only when poll has copied
// a changed area.
constexpr OutputRow annunciatorRow(std::uint32_t token, ifly::Annunciator which, int screen) {
    const std::size_t at = ifly::annunciatorAt(which, screen);
    return {.sourceKind = kSourceLocal, .token = token,
            .local = blockBytes(kCduBlock, static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(ifly::kCduSize - at)),
            .flags = kFlagInteger, .size = 1};
}
// Entry 2 lies at byte 2 * 4 = 8 of readouts_, with (6 - 2) * 4 = 16 bytes left. The row reads a
// number that copyState has already put together, not the add-on's digits.
constexpr OutputRow readoutRow(int entry) {
    return {.sourceKind = kSourceLocal, .token = kReadouts[entry].token,
            .local = blockBytes(kReadoutBlock, static_cast<std::uint32_t>(entry * 4),
                                static_cast<std::uint32_t>((IFLY737::kReadoutCount - entry) * 4)),
            .flags = kFlagIntegerOnly, .size = 4};
}

using ifly::Annunciator;
// The two groups of screen rows stand first, in the order in which poll publishes the screens.
// MCP_MACH and MCP_HIDEIAS have no block to read: derive works out the first, and the rule in
// kRules copies MCP_VNAV into the second.
constexpr OutputRow kOwnOutputs[] = {
    KR_CDU_SCREEN_ROWS(kScreen1Block, CDU1),
    KR_CDU_SCREEN_ROWS(kScreen2Block, CDU2),
    annunciatorRow(tok::CDU1_MSG, Annunciator::Msg, 0),
    annunciatorRow(tok::CDU1_EXEC, Annunciator::Exec, 0),
    annunciatorRow(tok::CDU1_DSPY, Annunciator::Dspy, 0),
    annunciatorRow(tok::CDU1_OFST, Annunciator::Ofst, 0),
    annunciatorRow(tok::CDU2_MSG, Annunciator::Msg, 1),
    annunciatorRow(tok::CDU2_EXEC, Annunciator::Exec, 1),
    annunciatorRow(tok::CDU2_DSPY, Annunciator::Dspy, 1),
    annunciatorRow(tok::CDU2_OFST, Annunciator::Ofst, 1),
    stateRow(tok::MIP_LIGHT, 3260),
    readoutRow(0),  // MCP_RCRS
    readoutRow(5),  // MCP_LCRS
    readoutRow(1),  // MCP_VSSEL
    readoutRow(2),  // MCP_ALTSEL
    readoutRow(3),  // MCP_HDGSEL
    readoutRow(4),  // MCP_IAS
    stateRow(tok::MCP_VOR, 560),
    stateRow(tok::MCP_HDG, 608),
    stateRow(tok::MCP_LNAV, 468),
    stateRow(tok::MCP_APP, 612),
    stateRow(tok::MCP_LVLCHG, 604),
    stateRow(tok::MCP_VNAV, 452),
    stateRow(tok::MCP_VS, 620),
    stateRow(tok::MCP_ALT, 616),
    stateRow(tok::MCP_SPEED, 600),
    stateRow(tok::MCP_AT, 428),
    stateRow(tok::MCP_N1, 596),
    stateRow(tok::MCP_RFD, 628),
    stateRow(tok::MCP_LFD, 592),
    stateRow(tok::MCP_CMDA, 512),
    stateRow(tok::MCP_CWSA, 576),
    stateRow(tok::MCP_CMDB, 516),
    stateRow(tok::MCP_CWSB, 580),
    stateRow(tok::MCP_HIDEVS, 492),  // both read the vertical-speed window's flags
    stateRow(tok::MCP_NEGVS, 492),
    {.sourceKind = kSourceProfile, .token = tok::MCP_MACH, .flags = kFlagInteger, .size = 4},
    {.sourceKind = kSourceProfile, .token = tok::MCP_HIDEIAS, .flags = kFlagInteger, .size = 4},
};

// Ties a token and a position to the number that act posts unchanged. A token with two directions
// needs two rows: MCP_IAS posts 0xD0 at position 0 and 0xCF at position 1.
constexpr InputRow command(std::uint32_t token, std::uint8_t position, std::uint32_t number) {
    return {.actionKind = kActionProfile, .token = token, .position = position, .profile = {.number = number}};
}

// The captain's 69 CDU keys.
// clang-format off
constexpr InputRow kCaptainCduKeys[] = {
    command(tok::CDU1_KEY_A, 1, 0x3F8), command(tok::CDU1_KEY_B, 1, 0x3F9), command(tok::CDU1_KEY_C, 1, 0x3FA),
    command(tok::CDU1_KEY_D, 1, 0x3FB), command(tok::CDU1_KEY_E, 1, 0x3FC), command(tok::CDU1_KEY_F, 1, 0x3FD),
    command(tok::CDU1_KEY_G, 1, 0x3FE), command(tok::CDU1_KEY_H, 1, 0x3FF), command(tok::CDU1_KEY_I, 1, 0x400),
    command(tok::CDU1_KEY_J, 1, 0x401), command(tok::CDU1_KEY_K, 1, 0x402), command(tok::CDU1_KEY_L, 1, 0x403),
    command(tok::CDU1_KEY_M, 1, 0x404), command(tok::CDU1_KEY_N, 1, 0x405), command(tok::CDU1_KEY_O, 1, 0x406),
    command(tok::CDU1_KEY_P, 1, 0x407), command(tok::CDU1_KEY_Q, 1, 0x408), command(tok::CDU1_KEY_R, 1, 0x409),
    command(tok::CDU1_KEY_S, 1, 0x40A), command(tok::CDU1_KEY_T, 1, 0x40B), command(tok::CDU1_KEY_U, 1, 0x40C),
    command(tok::CDU1_KEY_V, 1, 0x40D), command(tok::CDU1_KEY_W, 1, 0x40E), command(tok::CDU1_KEY_X, 1, 0x40F),
    command(tok::CDU1_KEY_Y, 1, 0x410), command(tok::CDU1_KEY_Z, 1, 0x411), command(tok::CDU1_KEY_SP, 1, 0x415),
    command(tok::CDU1_KEY_DEL, 1, 0x413), command(tok::CDU1_KEY_SLASH, 1, 0x412),
    command(tok::CDU1_KEY_CLR, 1, 0x414), command(tok::CDU1_KEY_1, 1, 0x3EC), command(tok::CDU1_KEY_2, 1, 0x3ED),
    command(tok::CDU1_KEY_3, 1, 0x3EE), command(tok::CDU1_KEY_4, 1, 0x3EF), command(tok::CDU1_KEY_5, 1, 0x3F0),
    command(tok::CDU1_KEY_6, 1, 0x3F1), command(tok::CDU1_KEY_7, 1, 0x3F2), command(tok::CDU1_KEY_8, 1, 0x3F3),
    command(tok::CDU1_KEY_9, 1, 0x3F4), command(tok::CDU1_KEY_POINT, 1, 0x3F6), command(tok::CDU1_KEY_0, 1, 0x3F5),
    command(tok::CDU1_KEY_MINUS, 1, 0x3F7), command(tok::CDU1_KEY_INITREF, 1, 0x3DD),
    command(tok::CDU1_KEY_RTE, 1, 0x3DE), command(tok::CDU1_KEY_CLB, 1, 0x3DF), command(tok::CDU1_KEY_CRZ, 1, 0x3E0),
    command(tok::CDU1_KEY_DES, 1, 0x3E1), command(tok::CDU1_KEY_MENU, 1, 0x3E2),
    command(tok::CDU1_KEY_LEGS, 1, 0x3E3), command(tok::CDU1_KEY_DEPARR, 1, 0x3E4),
    command(tok::CDU1_KEY_HOLD, 1, 0x3E5), command(tok::CDU1_KEY_PROG, 1, 0x3E6),
    command(tok::CDU1_KEY_N1LIMIT, 1, 0x3E7), command(tok::CDU1_KEY_FIX, 1, 0x3E8),
    command(tok::CDU1_KEY_PREVP, 1, 0x3E9), command(tok::CDU1_KEY_NEXTP, 1, 0x3EA),
    command(tok::CDU1_KEY_EXEC, 1, 0x3EB), command(tok::CDU1_KEY_RSK1, 1, 0x3D5),
    command(tok::CDU1_KEY_RSK2, 1, 0x3D6), command(tok::CDU1_KEY_RSK3, 1, 0x3D7),
    command(tok::CDU1_KEY_RSK4, 1, 0x3D8), command(tok::CDU1_KEY_RSK5, 1, 0x3D9),
    command(tok::CDU1_KEY_RSK6, 1, 0x3DA), command(tok::CDU1_KEY_LSK1, 1, 0x3CF),
    command(tok::CDU1_KEY_LSK2, 1, 0x3D0), command(tok::CDU1_KEY_LSK3, 1, 0x3D1),
    command(tok::CDU1_KEY_LSK4, 1, 0x3D2), command(tok::CDU1_KEY_LSK5, 1, 0x3D3),
    command(tok::CDU1_KEY_LSK6, 1, 0x3D4),
};
// clang-format on

constexpr InputRow kOwnInputs[] = {
    // Encoders: position 0 turns down, 1 up.
    command(tok::MCP_RCRS, 0, 0xC8), command(tok::MCP_RCRS, 1, 0xC7),
    command(tok::MCP_VSSEL, 0, 0xD9), command(tok::MCP_VSSEL, 1, 0xDA),
    command(tok::MCP_ALTSEL, 0, 0xD7), command(tok::MCP_ALTSEL, 1, 0xD6),
    command(tok::MCP_HDGSEL, 0, 0xE0), command(tok::MCP_HDGSEL, 1, 0xDF),
    command(tok::MCP_IAS, 0, 0xD0), command(tok::MCP_IAS, 1, 0xCF),
    command(tok::MCP_LCRS, 0, 0xC6), command(tok::MCP_LCRS, 1, 0xC5),
    // Push buttons: the command goes when the button is let go.
    command(tok::MCP_CMDA, 0, 0xB8), command(tok::MCP_CMDB, 0, 0xB9), command(tok::MCP_CWSA, 0, 0xBA),
    command(tok::MCP_CWSB, 0, 0xBB), command(tok::MCP_VS, 0, 0xD8), command(tok::MCP_LVLCHG, 0, 0xD3),
    command(tok::MCP_ALT, 0, 0xD5), command(tok::MCP_VNAV, 0, 0xD2), command(tok::MCP_LNAV, 0, 0xDC),
    command(tok::MCP_N1, 0, 0xCD), command(tok::MCP_CO, 0, 0xCC), command(tok::MCP_VOR, 0, 0xDD),
    command(tok::MCP_APP, 0, 0xD4), command(tok::MCP_HDG, 0, 0xDE), command(tok::MCP_SPEED, 0, 0xCE),
    // Two-position switches: on, then off.
    command(tok::MCP_LFD, 1, 0xBE), command(tok::MCP_LFD, 0, 0xBD),
    command(tok::MCP_RFD, 1, 0xC1), command(tok::MCP_RFD, 0, 0xC0),
    command(tok::MCP_AT, 1, 0xCB), command(tok::MCP_AT, 0, 0xCA),
    command(tok::MCP_APDISC, 1, 0xC4), command(tok::MCP_APDISC, 0, 0xC3),
    command(tok::MCP_ALTINT, 0, 0xDB), command(tok::MCP_SPDINT, 0, 0xD1), command(tok::MCP_TOGA, 0, 0xEA),
    command(tok::MCP_BANK, 0, 0xE2), command(tok::MCP_BANK, 1, 0xE1),
    command(tok::MCP_BANK10, 1, 0xE3), command(tok::MCP_BANK15, 1, 0xE4), command(tok::MCP_BANK20, 1, 0xE5),
    command(tok::MCP_BANK25, 1, 0xE6), command(tok::MCP_BANK30, 1, 0xE7),
};

// In VNAV the speed window is blank.
constexpr OutputRule kRules[] = {{.on = tok::MCP_VNAV, .kind = RuleKind::Copy, .to = tok::MCP_HIDEIAS}};

// The copied set swaps the token prefix and adds the shift: CDU1_KEY_A with 0x3F8 becomes
// CDU2_KEY_A with 0x43F. The captain's numbers lie between 0x3CF and 0x415, a span of 0x47, so the
// copy starts at 0x416 and cannot overlap them.
constexpr RowSet kSets[] = {
    {.name = "ifly", .inputs = kOwnInputs, .outputs = kOwnOutputs, .rules = kRules},
    {.name = "ifly-captain-cdu-keys", .inputs = kCaptainCduKeys},
    // The first officer's CDU: every command number 0x47 higher.
    {.name = "ifly-first-officer-cdu-keys",
     .copy = {.of = "ifly-captain-cdu-keys", .fromPrefix = "CDU1_", .toPrefix = "CDU2_", .shift = 0x47}},
};
// Sets are joined by name, so a set renamed in kSets must be renamed in these tables too.
constexpr const char* kInputTable[] = {"common", "ifly", "ifly-captain-cdu-keys", "ifly-first-officer-cdu-keys"};
constexpr const char* kOutputTable[] = {"ifly", "common"};
constexpr SimulatorLayout kLayouts[] = {{.inputSets = kInputTable, .outputSets = kOutputTable}};

constexpr const char* kTag = "IFLY737";

}  // namespace

// The screens are built on lines_, which the class declares earlier and which therefore exists by
// now. commands_ starts without a record, because the record's address is known only after
// command_ has been opened.
IFLY737::IFLY737(CduCompositionTimer::TickSource ticks, IflyCommandRecord::Clock commandClock)
    : timer_(std::move(ticks)),
      // The add-on's own characters, `_` among them (FL___/___).
      screens_{CduScreen(lines_[0], CduRunFormat::Plain, nullptr, kTag, CduUnderscore::Shown),
               CduScreen(lines_[1], CduRunFormat::Plain, nullptr, kTag, CduUnderscore::Shown)},
      commands_(nullptr) {
    // A memory that does not open is no error here: copyState, act and poll each test isOpen
    // before they touch theirs.
    state_.openReadOnly(ifly::kStateName, ifly::kStateMapped);
    command_.open(ifly::kCommandName, ifly::kCommandMapped);
    if (!cdu_.openReadOnly(ifly::kCduName, ifly::kCduMapped))
        writeLog("IFL737", "InitMemoryMap not able to get CDU data");
    // The record keeps a bare pointer into the mapping of command_, so that mapping must outlive
    // it. It does, because command_ is declared before commands_ and is destroyed after it.
    commands_ = IflyCommandRecord(command_.data(), std::move(commandClock));
}

IFLY737::~IFLY737() = default;  // the memories close with their members

// The order of these calls must match the block enum at the top, since the rows name their block
// by that number. Swapping two calls would make rows read the wrong memory without any error.
void IFLY737::attach(Aircraft& profile) {
    profile_ = &profile;
    profile.blocks.add(stateCopy_);
    profile.blocks.add(cduCopy_);
    profile.blocks.add(lines_[0]);
    profile.blocks.add(lines_[1]);
    profile.blocks.add(readouts_);
}

// Only the screen number is checked here; the line number goes on to CduScreen as given.
const char* IFLY737::screenLine(int screen, int line) const {
    if (screen < 0 || screen > 1) return "";
    return screens_[screen].line(line);
}

// Takes ten times the value so far plus the next digit: 3, 5, 0, 0, 0 gives 3, 35, 350, 3500 and
// 35000. A digit is not held to 9, and the Mach test in derive depends on that. The sum is
// unsigned and wraps at 2^32.
std::uint32_t IFLY737::readDigits(const std::uint8_t* state, std::size_t size, std::uint32_t first, int count,
                                  int digitBytes) {
    if (count <= 0 || !state || digitBytes < 1 || digitBytes > 4) return 0;
    std::uint32_t value = 0;
    for (int k = 0; k < count; ++k) {
        const std::size_t at = first + static_cast<std::size_t>(k) * static_cast<std::size_t>(digitBytes);
        std::uint32_t digit = 0;
        // A digit that does not fit wholly in the block stays 0 but keeps its place: with 4-byte
        // digits 1 and 2 in an 8-byte block, a count of 3 gives 120. The bytes are joined from the
        // highest down, so 2C 01 00 00 reads as 300.
        if (at + static_cast<std::size_t>(digitBytes) <= size)
            for (int b = digitBytes - 1; b >= 0; --b) digit = digit << 8 | state[at + static_cast<std::size_t>(b)];
        value = value * 10 + digit;
    }
    return value;
}

void IFLY737::copyState() {
    // Without the state memory the copy keeps what it has: zeros.
    if (state_.isOpen()) std::memcpy(stateCopy_, state_.data() + ifly::kStateHeader, ifly::kStateSize);
    // Decoding comes after the copy and works on it, so the windows and the state rows show the
    // same snapshot. Done first, it would leave the windows one poll behind.
    for (std::size_t e = 0; e < std::size(kReadouts); ++e)
        readouts_[e] = readDigits(stateCopy_, sizeof stateCopy_, kReadouts[e].first, kReadouts[e].count, kDigitBytes);
}

// Returns 0 while the timer is not due, and 1 after a refresh even if no value changed.
int IFLY737::poll(int) {
    if (!timer_.due()) return 0;
    // The copy starts as zeros, so an area that is still all zero publishes nothing and leaves
    // cduLinkReady alone. The compared bytes include the annunciators, so a single light that
    // changes also recomposes both screens. If the add-on writes during or after the copy, the
    // next due poll finds the difference and composes again.
    if (cdu_.isOpen() && std::memcmp(cdu_.data(), cduCopy_, ifly::kCduSize) != 0) {
        writeLog(kTag, "UpdateData : CDU data has changed");
        profile_->cduLinkReady = 1;
        // One copy, then everything from the copy: the add-on writes the area at
        // any time.
        std::memcpy(cduCopy_, cdu_.data(), ifly::kCduSize);
        // Screen 0 publishes from index 0 and screen 1 from kCduLineCount, so the second screen's
        // lines follow directly on the first's.
        for (int s = 0; s < 2; ++s) {
            composeIflyScreen(cduCopy_, sizeof cduCopy_, s, screens_[s]);
            screens_[s].publish(profile_->parameters, s * kCduLineCount);
        }
    }
    // Stands outside the CDU test, so the panel values keep moving while the screens are unchanged
    // or the CDU memory is missing.
    copyState();
    return 1;
}

double IFLY737::derive(int row, double v) {
    Aircraft& p = *profile_;
    const std::int32_t n = Aircraft::integerPart(v);
    switch (p.outputTable[row].token) {
    case tok::MCP_IAS:
        // Three digits of 0 to 9 end at 999, so only a digit above 9 can reach the limit. Digits
        // 14, 7, 8 make 1478: MCP_MACH becomes 1 and the window gets 78. Digits 2, 5, 0 stay 250
        // and set MCP_MACH back to 0.
        if (v >= kMachShown) {
            p.publishTo(tok::MCP_MACH, 1);
            return v - kMachShown;
        }
        p.publishTo(tok::MCP_MACH, 0);
        return v;
    case tok::MCP_MACH: {
        const double r = p.valueOf(tok::MCP_IAS) >= kMachShown ? 1 : 0;
        p.publish(row, r);
        return r;
    }
    // This row and MCP_HIDEVS take one bit each from the same word, and the sense of bit 0 is
    // inverted. A word of 1 gives MCP_NEGVS 0 and MCP_HIDEVS 0; a word of 2 gives 1 and 1.
    case tok::MCP_NEGVS: {
        const double r = (n & 1) ? 0 : 1;
        p.publish(row, r);
        return r;
    }
    case tok::MCP_HIDEVS: {
        const double r = (n & 2) ? 1 : 0;
        p.publish(row, r);
        return r;
    }
    default: return v;
    }
}

// Returns 1 in every case, also when the command was dropped or there is no command memory. The
// sign of the value is not used, since the row already stands for one direction.
std::optional<int> IFLY737::act(int elementType, const InputRow* row, int value) {
    if (!command_.isOpen()) return 1;
    // A rotary encoder sends its command once per step; the most negative
    // count has no magnitude and sends nothing.
    long long repetitions = 1;
    // A turn of -3 posts the row's command three times. Each post may wait almost kTakeLimitMs for
    // the add-on, so a fast turn can hold the caller for several such waits.
    if (elementType == kElementRotary) repetitions = value == INT32_MIN ? 0 : std::llabs(static_cast<long long>(value));
    for (long long i = 0; i < repetitions; ++i) {
        // An add-on that does not take a command in time (paused, gone) costs
        // the rest of this input, not the cockpit.
        if (commands_.post(row->profile.number) != IflyCommandRecord::Result::Posted) break;
    }
    return 1;
}

const ProfileData kIFLY737Profile{
    .name = "IFLY737", .module = "ifly737-throttle.gau", .layouts = kLayouts, .sets = kSets};
