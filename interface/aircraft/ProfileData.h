#pragma once
// An aircraft profile described as data: what the table engine (Aircraft) runs.
// Every field is a number, a token, a name, a short text or a list of them, so
// that a profile can be written down as text as well as in code. A built-in
// profile is constant data of the program; nothing here is ever written at run
// time. A profile owns no buffers: its rows name data blocks by number
// (BlockBytes), and the blocks belong to the profile object made from it.
#include <cstdint>
#include <span>

#include "interface/base/Simulator.h"
#include "interface/tokens/MapRows.h"

// What an output rule computes from the value it reads (x) and its operands.
enum class RuleKind : std::uint8_t {
    Scale,         // x * a / b
    Constant,      // a
    Level,         // 0 stays 0, anything else becomes a
    BlankOutside,  // 0 outside [a, b], else x
    Replace,       // b when x is a, else x
    AtLeast,       // a when x is below a, else x
    Negative,      // 1 when x is below 0, else 0
    Equals,        // 1 when x is a, else 0
    Differs,       // 1 when x is not a, else 0
    Copy,          // x
    IntegerPart,   // x rounded down
    Hundredths,    // the hundredths of x after its integer part, rounded
    Expression,    // `expression` computed with x as its value (RuleExpression)
};

// When an output rule runs.
enum class RuleWhen : std::uint8_t {
    Always,
    ValueIs,     // the value being derived is `whenValue`
    ValueIsNot,  // the value being derived is not `whenValue`
    TokenIs,     // the value of `whenToken` is `whenValue`
    TokenIsNot,  // the value of `whenToken` is not `whenValue`
};

// What happens after the value of an output row of token `on` changed, before
// it is sent: the rules of a token run in their order on the value being
// derived. A rule reads `from` (0: the value being derived) and computes its
// result; the result goes to `to`:
//   - 0: it becomes the value being derived (and so what the row sends);
//   - `on` itself: both, and the row's value is published at once;
//   - any other token: published as that row's value (the first row of it).
// Values are the profile's as decoded (a row's value before its rules ran).
struct OutputRule {
    std::uint32_t on = 0;
    RuleKind kind = RuleKind::Copy;
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    double a = 0;
    double b = 0;
    RuleWhen when = RuleWhen::Always;
    std::uint32_t whenToken = 0;
    double whenValue = 0;
    // True: a result that is no number (a value not read yet) goes nowhere.
    bool onlyKnown = false;
    // The text an Expression rule computes ("value / 100"); checked and
    // compiled when the profile's tables are made.
    const char* expression = nullptr;
};

// Input rows made from another set's for a second unit of the same kind (the
// first officer's CDU keys from the captain's): each row of set `of` with its
// token's name beginning with `fromPrefix` renamed to begin with `toPrefix`,
// the number it sends (a simulator event, a command) `shift` higher, then any
// row of `replacing` in place of the made row of the same token and position.
struct RowCopy {
    const char* of = nullptr;
    const char* fromPrefix = "";
    const char* toPrefix = "";
    std::int32_t shift = 0;
    std::span<const InputRow> replacing{};
};

// A named list of rows (and the rules that belong to them) that profiles
// include by name: the profile's own parts, or sets that several profiles share.
// A set with a copy has the copy's input rows, then its own.
struct RowSet {
    const char* name = "";
    std::span<const InputRow> inputs{};
    std::span<const OutputRow> outputs{};
    std::span<const OutputRule> rules{};
    RowCopy copy{};
};

// What the profile's rows look like for one simulator generation: the row sets
// its tables are made of, in order, and where the add-on gauge's data lies in
// the simulator's process.
struct SimulatorLayout {
    int generation = 0;  // simulatorGeneration() this layout is for; 0: any
    std::span<const char* const> inputSets{};
    std::span<const char* const> outputSets{};
    // The gauge: its module (null: none), where the data lies from the module's
    // base, and whether a pointer to it is stored there.
    const char* module = nullptr;
    std::int32_t moduleOffset = 0;
    std::int32_t dataOffset = 0;
    bool indirect = false;
    std::uint32_t fixedBase = 0;
    // Memory rows (source and action kind 5) whose address code points through
    // `pointerFrom` read through `pointerTo` in this layout (0, 0: as written).
    std::uint16_t pointerFrom = 0;
    std::uint16_t pointerTo = 0;
};

// What an input row of action kind 8 does in a profile without a driver: the
// row's `profile.number` picks the command.
enum class CommandKind : std::uint8_t {
    // A value element's value, divided by `divisor` (toward zero), written as
    // two bytes at FSUIPC offset `offset`; other elements do nothing.
    WriteValue,
    // The element's value plus the integer part of (`addToken`'s value /
    // `divisor`) written as two bytes after a command byte (the number) at
    // `offset`: a program's command word.
    CommandWord,
};

struct ProfileCommand {
    std::uint32_t number = 0;
    CommandKind kind = CommandKind::WriteValue;
    std::uint32_t offset = 0;
    std::uint32_t addToken = 0;
    std::int32_t divisor = 1;
};

// A byte at an FSUIPC offset that must hold at least `minimum` when the
// profile starts (a setting of the add-on's program).
struct SetupMinimum {
    std::uint32_t offset = 0;
    std::uint8_t minimum = 0;
};

struct ProfileData {
    const char* name = "";  // as the settings file and the control panel name it
    // Recognised by this add-on module in the simulator's process (lower case;
    // null: chosen through the profile list only), on this simulator generation
    // only (0: any).
    const char* module = nullptr;
    int moduleGeneration = 0;
    // Recognised by the loaded aircraft's title: a title that holds one of
    // `titles` (in any case) on one of `titleSimulators` (none: any). Titles
    // are looked at before modules, and are all there is to go by where the
    // simulator loads no add-on modules.
    std::span<const char* const> titles{};
    std::span<const Simulator> titleSimulators{};
    // The first layout for the simulator's generation is used.
    std::span<const SimulatorLayout> layouts{};
    std::span<const RowSet> sets{};  // looked up before the shared sets
    std::span<const ProfileCommand> commands{};
    std::span<const SetupMinimum> setup{};
    // Keystrokes go to the simulator's main window rather than the one in front.
    bool keysToSimulator = false;
};
