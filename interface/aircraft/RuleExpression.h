#pragma once
// The small language of expression rules (README, "Profile files"): a text
// such as "value / 100" checked and compiled once into a fixed program of
// stack operations, then run on the value path for every change of the row.
// Running it allocates nothing and cannot fail: whatever it cannot compute
// (a division by zero, a result beyond a double) is NaN, "no number", as a
// value not read yet is.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class RuleExpression {
public:
    // Limits that keep a program small and its run bounded; a text beyond
    // them is refused, naming the limit.
    static constexpr std::size_t kMaxLength = 255;  // characters of the text
    static constexpr std::size_t kMaxOps = 64;      // operations of the program
    static constexpr std::size_t kMaxStack = 16;    // values waiting while it runs
    static constexpr int kMaxNesting = 32;          // parentheses, unary operators, calls, conditionals inside each other

    enum class Op : std::uint8_t {
        Number, Value,
        Negate, Not, Abs, Floor, Ceil, Round,
        Multiply, Divide, Remainder, Add, Subtract,
        Less, LessOrEqual, Greater, GreaterOrEqual, Equal, NotEqual,
        BitAnd, BitOr, And, Or, Min, Max, Bit,
        Choose,
    };
    struct Step {
        Op op = Op::Number;
        double number = 0;  // what Op::Number pushes
    };

    // Checks `text` and makes its program. False at the first fault, with the
    // fault's column (1-based byte of the text) and a short reason; the
    // program is then empty.
    bool compile(std::string_view text, std::size_t& column, std::string& reason);

    // The result for `value` (what the rule reads): a finite number or NaN.
    // An empty program gives NaN.
    double evaluate(double value) const;

    std::size_t size() const { return count_; }

private:
    friend class RuleExpressionCompiler;

    std::array<Step, kMaxOps> steps_{};
    std::size_t count_ = 0;
};
