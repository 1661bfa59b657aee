#pragma once
// A profile's tables as the engine runs them, made once from its data for the
// simulator it flies: the layout's row sets joined in order, memory codes
// pointed through the layout's pointer, and each output row's rules with the
// rows they read and publish to found in advance.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "interface/aircraft/ProfileData.h"
#include "interface/aircraft/RuleExpression.h"

// A rule with the rows it names: -1 where a token names no row of the table.
struct BoundRule {
    const OutputRule* rule = nullptr;
    int fromRow = -1;
    int toRow = -1;
    int whenRow = -1;
    int expression = -1;  // an Expression rule's program (ProfileRows::expressionOf)
};

class ProfileRows {
public:
    // Makes the tables of `data` for simulator generation `generation`. False,
    // with empty tables and the reason in `error`, when no layout fits, a set
    // it names does not exist or an expression rule's text does not compile.
    bool build(const ProfileData& data, int generation, std::string& error);

    // The layout the tables were made for; null before a successful build.
    const SimulatorLayout* layout() const { return layout_; }
    const std::vector<InputRow>& inputs() const { return inputs_; }
    const std::vector<OutputRow>& outputs() const { return outputs_; }
    // The rules of output row `row`, in their order; none outside the table.
    std::span<const BoundRule> rulesOf(int row) const;
    // The compiled program of an Expression rule; null for the other kinds.
    const RuleExpression* expressionOf(const BoundRule& bound) const;

private:
    // Appends the input rows of `set` (a copy's first); false with `error` when
    // a copy names a set or token that does not exist.
    bool appendInputs(const ProfileData& data, const RowSet& set, int depth, std::string& error);
    // Compiles the expression rules of `sets`, each once; false with `error`
    // at the first whose text does not compile.
    bool compileExpressions(std::span<const RowSet* const> sets, std::string& error);
    int expressionIndex(const OutputRule& rule) const;

    const SimulatorLayout* layout_ = nullptr;
    std::vector<InputRow> inputs_;
    std::vector<OutputRow> outputs_;
    std::vector<BoundRule> rules_;
    std::vector<std::uint32_t> firstRule_;  // per output row, and one past the last
    // The programs of the expression rules, and the rule each was made from.
    std::vector<RuleExpression> expressions_;
    std::vector<const OutputRule*> expressionRules_;
};
