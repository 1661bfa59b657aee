#pragma once
// The words a profile file uses for the numbers of a profile's data: source and
// action kinds, decode flags, offset operations, rule kinds and the like. The
// reader and the writer of profile files both go by these tables, so a word
// means the same number both ways.
#include <cstdint>
#include <span>
#include <string_view>

#include "interface/aircraft/ProfileData.h"
#include "interface/tokens/MapRows.h"

template <class T>
struct NamedValue {
    const char* name;
    T value;
};

inline constexpr NamedValue<std::uint8_t> kSourceNames[] = {
    {"computed", kSourceProfile}, {"variable", kSourceSimVariable}, {"fsuipc", kSourceFSUIPC},
    {"memory", kSourceSimMemory}, {"block", kSourceLocal},          {"block-bytes", kSourceLocalBytes},
};

inline constexpr NamedValue<std::uint8_t> kActionNames[] = {
    {"event", kActionSimEvent}, {"fsuipc", kActionFSUIPC},   {"keystroke", kActionKeystroke},
    {"memory", kActionSimMemory}, {"command", kActionProfile}, {"module", kActionModule},
};

inline constexpr NamedValue<std::uint16_t> kFlagNames[] = {
    {"bit-test", kFlagBitTest}, {"integer", kFlagInteger}, {"signed", kFlagSigned},
    {"equals", kFlagEquals},    {"integer-only", kFlagIntegerOnly}, {"not", kFlagNot},
    {"float", kFlagFloat},      {"parameter", kFlagParameter},      {"parameter-raw", kFlagParameterRaw},
};

inline constexpr NamedValue<std::uint32_t> kOperationNames[] = {
    {"set-bit", kOpSetBit}, {"clear-bit", kOpClearBit}, {"toggle-bit", kOpToggleBit}, {"follow", kOpFollow},
    {"pulse", kOpPulse},    {"cycle", kOpCycle},        {"write", kOpWrite},
};

inline constexpr NamedValue<std::uint32_t> kStepTypeNames[] = {
    {"integer32", kStepInteger32}, {"signed", kStepSigned}, {"float", kStepFloat},
};

inline constexpr NamedValue<std::uint32_t> kModifierNames[] = {
    {"tab", kKeyTab}, {"control", kKeyControl}, {"shift", kKeyShift},
};

inline constexpr NamedValue<RuleKind> kRuleKindNames[] = {
    {"scale", RuleKind::Scale},
    {"constant", RuleKind::Constant},
    {"level", RuleKind::Level},
    {"blank-outside", RuleKind::BlankOutside},
    {"replace", RuleKind::Replace},
    {"at-least", RuleKind::AtLeast},
    {"negative", RuleKind::Negative},
    {"equals", RuleKind::Equals},
    {"differs", RuleKind::Differs},
    {"copy", RuleKind::Copy},
    {"integer-part", RuleKind::IntegerPart},
    {"hundredths", RuleKind::Hundredths},
    {"expression", RuleKind::Expression},
};

inline constexpr NamedValue<RuleWhen> kRuleWhenNames[] = {
    {"always", RuleWhen::Always},          {"value-is", RuleWhen::ValueIs},   {"value-is-not", RuleWhen::ValueIsNot},
    {"token-is", RuleWhen::TokenIs},       {"token-is-not", RuleWhen::TokenIsNot},
};

inline constexpr NamedValue<CommandKind> kCommandKindNames[] = {
    {"write-value", CommandKind::WriteValue}, {"command-word", CommandKind::CommandWord},
};

inline constexpr NamedValue<Simulator> kSimulatorNames[] = {
    {"FS9", Simulator::FS2004},          {"FSX", Simulator::FSX},           {"P3D", Simulator::Prepar3D},
    {"P3DV2", Simulator::Prepar3DV2},    {"P3D64", Simulator::Prepar3D64},  {"MSFS2020", Simulator::MSFS2020},
    {"MSFS2024", Simulator::MSFS2024},   {"XPLANE", Simulator::XPlane},
};

// The word for `value`; null when the table has none.
template <class Table, class T>
constexpr const char* nameOf(const Table& table, T value) {
    for (const auto& entry : table)
        if (entry.value == value) return entry.name;
    return nullptr;
}

// The number of `name` (exact); false when the table has no such word.
template <class Table, class T>
constexpr bool valueOf(const Table& table, std::string_view name, T& value) {
    for (const auto& entry : table)
        if (name == entry.name) {
            value = entry.value;
            return true;
        }
    return false;
}
