#include "interface/aircraft/ProfileRows.h"

#include <string_view>

#include "interface/aircraft/SharedRowSets.h"

namespace {

const RowSet* findSet(const ProfileData& data, std::string_view name) {
    for (const RowSet& set : data.sets)
        if (name == set.name) return &set;
    return findSharedRowSet(name);
}

std::uint32_t pointedThrough(std::uint32_t code, const SimulatorLayout& layout) {
    if (layout.pointerFrom == layout.pointerTo || (code >> 16) != layout.pointerFrom) return code;
    return static_cast<std::uint32_t>(layout.pointerTo) << 16 | (code & 0xFFFF);
}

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
        for (InputRow row : set->inputs) {
            if (row.actionKind == kActionSimMemory) {
                row.offset.address = pointedThrough(row.offset.address, *layout);
                row.offset.readAddress = pointedThrough(row.offset.readAddress, *layout);
                row.offset.writeAddress = pointedThrough(row.offset.writeAddress, *layout);
            }
            inputs_.push_back(row);
        }
    }
    for (const char* name : layout->outputSets) {
        const RowSet* set = findSet(data, name);
        if (!set) {
            error = std::string("unknown row set ") + name;
            *this = ProfileRows{};
            return false;
        }
        outputSets.push_back(set);
        for (OutputRow row : set->outputs) {
            if (row.sourceKind == kSourceSimMemory) row.address = pointedThrough(row.address, *layout);
            outputs_.push_back(row);
        }
    }
    for (const OutputRow& row : outputs_) {
        firstRule_.push_back(static_cast<std::uint32_t>(rules_.size()));
        for (const RowSet* set : outputSets)
            for (const OutputRule& rule : set->rules) {
                if (rule.on != row.token) continue;
                rules_.push_back({.rule = &rule,
                                  .fromRow = firstRow(outputs_, rule.from),
                                  .toRow = firstRow(outputs_, rule.to),
                                  .whenRow = firstRow(outputs_, rule.whenToken)});
            }
    }
    firstRule_.push_back(static_cast<std::uint32_t>(rules_.size()));
    layout_ = layout;
    return true;
}

std::span<const BoundRule> ProfileRows::rulesOf(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) + 1 >= firstRule_.size()) return {};
    const std::size_t first = firstRule_[static_cast<std::size_t>(row)];
    const std::size_t end = firstRule_[static_cast<std::size_t>(row) + 1];
    return std::span<const BoundRule>(rules_).subspan(first, end - first);
}
