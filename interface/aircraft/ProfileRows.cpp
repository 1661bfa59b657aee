/*
 * Turns a profile's named row sets into the flat input and output rows for one simulator
 * generation. build() picks a layout, gathers the rows of the sets it names, redirects memory
 * addresses, compiles rule expressions and finally binds the rules to rows by index. The order
 * matters, since binding looks up finished output rows and compiled expressions. The layout and
 * the bound rules are kept as pointers into the profile's data and the shared sets, which must
 * therefore outlive the result.
 */
#include "interface/aircraft/ProfileRows.h"

#include <string_view>

#include "interface/aircraft/SharedRowSets.h"
#include "interface/tokens/KRTokens.h"

namespace {

// The profile's own sets are searched first, so one of them hides a shared set of the same name.
const RowSet* findSet(const ProfileData& data, std::string_view name) {
    for (const RowSet& set : data.sets)
        if (name == set.name) return &set;
    return findSharedRowSet(name);
}

// Replaces the high 16 bits when they equal pointerFrom and keeps the low 16: with pointerFrom 2
// and pointerTo 5, 0x00020010 becomes 0x00050010.
std::uint32_t pointedThrough(std::uint32_t code, const SimulatorLayout& layout) {
    if (layout.pointerFrom == layout.pointerTo || (code >> 16) != layout.pointerFrom) return code;
    return static_cast<std::uint32_t>(layout.pointerTo) << 16 | (code & 0xFFFF);
}

// The copy of `row` that RowCopy `copy` makes; false when its renamed token
// does not exist.
bool copiedRow(InputRow& row, const RowCopy& copy) {
    const std::string name = token_name(row.token);
    const std::string_view from = copy.fromPrefix;
    // A row without the prefix keeps its token but still goes through the shift and the
    // replacements below.
    if (name.compare(0, from.size(), from) == 0) {
        const std::string renamed = copy.toPrefix + name.substr(from.size());
        const int token = token_index(renamed.c_str());
        if (token == 0) return false;
        row.token = static_cast<std::uint32_t>(token);
    }
    if (row.actionKind == kActionSimEvent) row.event.controlNumber += static_cast<std::uint32_t>(copy.shift);
    if (row.actionKind == kActionProfile) row.profile.number += static_cast<std::uint32_t>(copy.shift);
    // Replacements are matched against the renamed token and taken whole, so the shift does not
    // apply to them. If several match, the last one wins.
    for (const InputRow& replacement : copy.replacing)
        if (replacement.token == row.token && replacement.position == row.position) row = replacement;
    return true;
}

// Gives -1 both for token 0, which stands for no token, and for a token that has no row.
int firstRow(const std::vector<OutputRow>& rows, std::uint32_t token) {
    if (token == 0) return -1;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].token == token) return static_cast<int>(i);
    return -1;
}

}  // namespace

bool ProfileRows::build(const ProfileData& data, int generation, std::string& error) {
    *this = ProfileRows{};
    const SimulatorLayout* layout = nullptr;
    // The first fitting layout wins and generation 0 fits any simulator, so a layout for one
    // generation must come before a general one.
    for (const SimulatorLayout& l : data.layouts)
        if (l.generation == 0 || l.generation == generation) {
            layout = &l;
            break;
        }
    if (!layout) {
        error = "no layout for simulator generation " + std::to_string(generation);
        return false;
    }
    std::vector<const RowSet*> outputSets;
    for (const char* name : layout->inputSets) {
        const RowSet* set = findSet(data, name);
        if (!set) {
            error = std::string("unknown row set ") + name;
            *this = ProfileRows{};
            return false;
        }
        if (!appendInputs(data, *set, 0, error)) {
            *this = ProfileRows{};
            return false;
        }
    }
    // Runs once all input sets are gathered, so copied and replacement rows are redirected too.
    for (InputRow& row : inputs_) {
        if (row.actionKind != kActionSimMemory) continue;
        row.offset.address = pointedThrough(row.offset.address, *layout);
        row.offset.readAddress = pointedThrough(row.offset.readAddress, *layout);
        row.offset.writeAddress = pointedThrough(row.offset.writeAddress, *layout);
    }
    for (const char* name : layout->outputSets) {
        const RowSet* set = findSet(data, name);
        if (!set) {
            error = std::string("unknown row set ") + name;
            *this = ProfileRows{};
            return false;
        }
        outputSets.push_back(set);
        // Rows are taken by value, so the redirect leaves the profile's data unchanged. The set's
        // copy is not followed here; it brings in input rows only.
        for (OutputRow row : set->outputs) {
            if (row.sourceKind == kSourceSimMemory) row.address = pointedThrough(row.address, *layout);
            outputs_.push_back(row);
        }
    }
    if (!compileExpressions(outputSets, error)) {
        *this = ProfileRows{};
        return false;
    }
    // Rules are stored row by row, and firstRule_ holds where those of each row begin. Rows with
    // 2, 0 and 1 rules give 0, 2, 2 and, from the closing push after the loop, 3. A rule on a
    // token that several rows share is bound to each of them.
    for (const OutputRow& row : outputs_) {
        firstRule_.push_back(static_cast<std::uint32_t>(rules_.size()));
        for (const RowSet* set : outputSets)
            for (const OutputRule& rule : set->rules) {
                if (rule.on != row.token) continue;
                rules_.push_back({.rule = &rule,
                                  .fromRow = firstRow(outputs_, rule.from),
                                  .toRow = firstRow(outputs_, rule.to),
                                  .whenRow = firstRow(outputs_, rule.whenToken),
                                  .expression = expressionIndex(rule)});
            }
    }
    firstRule_.push_back(static_cast<std::uint32_t>(rules_.size()));
    layout_ = layout;
    return true;
}

bool ProfileRows::appendInputs(const ProfileData& data, const RowSet& set, int depth, std::string& error) {
    // Sets at depth 0 to 3 may copy another and one at depth 4 may not, so a chain of four copies
    // works and a loop ends in an error.
    if (set.copy.of) {
        // A copy of a copy is fine; a loop of them is not.
        const RowSet* original = depth < 4 ? findSet(data, set.copy.of) : nullptr;
        if (!original) {
            error = std::string("row set ") + set.name + " copies " + (depth < 4 ? "unknown row set " : "too deep: ") +
                    set.copy.of;
            return false;
        }
        const std::size_t first = inputs_.size();
        if (!appendInputs(data, *original, depth + 1, error)) return false;
        // Changes only the rows the call above added. On failure the token is not yet renamed, so
        // the message names the original one.
        for (std::size_t i = first; i < inputs_.size(); ++i)
            if (!copiedRow(inputs_[i], set.copy)) {
                error = std::string("row set ") + set.name + ": no token for the copy of " + token_name(inputs_[i].token);
                return false;
            }
    }
    // The set's own rows follow the copied ones and are untouched by its prefix and shift.
    inputs_.insert(inputs_.end(), set.inputs.begin(), set.inputs.end());
    return true;
}

bool ProfileRows::compileExpressions(std::span<const RowSet* const> sets, std::string& error) {
    for (const RowSet* set : sets)
        for (const OutputRule& rule : set->rules) {
            // A set the layout lists twice brings the same rule objects again; each is compiled
            // once.
            if (rule.kind != RuleKind::Expression || expressionIndex(rule) >= 0) continue;
            const char* text = rule.expression ? rule.expression : "";
            RuleExpression program;
            std::size_t column = 0;
            std::string reason;
            if (!program.compile(text, column, reason)) {
                error = std::string("row set ") + set->name + ": the expression of a rule on " + token_name(rule.on) +
                        ", \"" + text + "\", column " + std::to_string(column) + ": " + reason;
                return false;
            }
            // Both vectors grow together, so one index finds a program and the rule it came from.
            expressions_.push_back(program);
            expressionRules_.push_back(&rule);
        }
    return true;
}

// Compares addresses, not contents, so it must be given the rule object in the set itself, not a
// copy.
int ProfileRows::expressionIndex(const OutputRule& rule) const {
    for (std::size_t i = 0; i < expressionRules_.size(); ++i)
        if (expressionRules_[i] == &rule) return static_cast<int>(i);
    return -1;
}

const RuleExpression* ProfileRows::expressionOf(const BoundRule& bound) const {
    if (bound.expression < 0 || static_cast<std::size_t>(bound.expression) >= expressions_.size()) return nullptr;
    return &expressions_[static_cast<std::size_t>(bound.expression)];
}

std::span<const BoundRule> ProfileRows::rulesOf(int row) const {
    // The closing entry is not a row: three rows make four entries, so row 2 is the last accepted.
    // Without a successful build firstRule_ is empty and no row has rules.
    if (row < 0 || static_cast<std::size_t>(row) + 1 >= firstRule_.size()) return {};
    const std::size_t first = firstRule_[static_cast<std::size_t>(row)];
    const std::size_t end = firstRule_[static_cast<std::size_t>(row) + 1];
    return std::span<const BoundRule>(rules_).subspan(first, end - first);
}
