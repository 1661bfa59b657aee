/*
 * Compiles a small C-like formula over one input, `value`, into a list of stack operations and
 * runs that list. The compiler reads the text in one pass and emits operands before their
 * operator, so evaluation is a plain loop without jumps or recursion. Limits on length, steps,
 * stack depth and nesting are enforced while compiling, and evaluation relies on them instead of
 * checking again. A failed compile leaves an empty program, which evaluates to NaN. NaN also
 * stands for a result that is no number, such as a division by zero.
 */
#include "interface/aircraft/RuleExpression.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Arithmetic carries a NaN through by itself; comparisons, conditions, min and max do not, so
// those operations below state what they do with one.
constexpr double kNoNumber = std::numeric_limits<double>::quiet_NaN();
// Every whole number below this is a double exactly: the bitwise operators
// work on integer parts in this range.
constexpr double kWholeLimit = 9007199254740992.0;  // 2^53
// Indexed by the count of digits after the point. The number reader accepts at most 15 digits in
// total, so the index stays inside the table; raising that limit means extending it.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

enum class Tok : std::uint8_t {
    End, Number, Name, Open, Close, Comma, Question, Colon,
    Plus, Minus, Star, Slash, Percent, Bang,
    Less, LessOrEqual, Greater, GreaterOrEqual, Equal, NotEqual,
    Amp, AmpAmp, Pipe, PipePipe,
};

// `text` is a view into the source text, not a copy, and `number` is filled for Tok::Number alone.
// A default token is End, which is how the end of the text is reported.
struct Token {
    Tok kind = Tok::End;
    std::size_t column = 1;  // 1-based
    std::string_view text;
    double number = 0;
};

using Op = RuleExpression::Op;

// The binary operators from the loosest to the tightest, as C binds them;
// `?:` is looser than all of them, the unary operators tighter.
struct BinaryLevel {
    Tok tokens[4];
    Op ops[4];
    // Slots beyond `count` are zero-filled and so hold Tok::End. A scan over all four would take
    // the end of the text for an operator.
    int count;
};
// The position in this table is the level that binaryLevel starts from. As in C, & binds looser
// than the comparisons: `value & 4 != 0` means value & (4 != 0), so testing a bit this way needs
// parentheses.
constexpr BinaryLevel kLevels[] = {
    {{Tok::PipePipe}, {Op::Or}, 1},
    {{Tok::AmpAmp}, {Op::And}, 1},
    {{Tok::Pipe}, {Op::BitOr}, 1},
    {{Tok::Amp}, {Op::BitAnd}, 1},
    {{Tok::Equal, Tok::NotEqual}, {Op::Equal, Op::NotEqual}, 2},
    {{Tok::Less, Tok::LessOrEqual, Tok::Greater, Tok::GreaterOrEqual},
     {Op::Less, Op::LessOrEqual, Op::Greater, Op::GreaterOrEqual}, 4},
    {{Tok::Plus, Tok::Minus}, {Op::Add, Op::Subtract}, 2},
    {{Tok::Star, Tok::Slash, Tok::Percent}, {Op::Multiply, Op::Divide, Op::Remainder}, 3},
};
constexpr int kLevelCount = static_cast<int>(std::size(kLevels));

struct Function {
    std::string_view name;
    Op op;
    // Has to agree with stackEffect: one argument leaves the depth unchanged, two lower it by one.
    int arguments;
};
constexpr Function kFunctions[] = {
    {"abs", Op::Abs, 1},   {"floor", Op::Floor, 1}, {"ceil", Op::Ceil, 1}, {"round", Op::Round, 1},
    {"min", Op::Min, 2},   {"max", Op::Max, 2},     {"bit", Op::Bit, 2},
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || isDigit(c); }

int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    // Expects a hexadecimal digit. Setting bit 0x20 turns capitals into small letters, so B (0x42)
    // becomes b (0x62) and gives 1 + 10 = 11.
    return (c | 0x20) - 'a' + 10;
}

// How many values an operation takes off the stack minus what it leaves.
int stackEffect(Op op) {
    // The result is the change in stack depth: +1 for a push, 0 when one value replaces another,
    // -2 for Choose, which takes three and leaves one. The default covers the binary operators and
    // the two-argument functions, so a new operation of another shape needs its own case.
    switch (op) {
    case Op::Number:
    case Op::Value: return 1;
    case Op::Negate:
    case Op::Not:
    case Op::Abs:
    case Op::Floor:
    case Op::Ceil:
    case Op::Round: return 0;
    case Op::Choose: return -2;
    default: return -1;
    }
}

// The integer part of `x` (toward zero) when a double holds it exactly.
bool wholeOf(double x, std::int64_t& whole) {
    // Written as a negated test so that NaN, for which the comparison is false, is refused too.
    // Casting NaN or a value out of range to an integer would be undefined. -2.7 passes and gives
    // -2.
    if (!(std::fabs(x) < kWholeLimit)) return false;
    whole = static_cast<std::int64_t>(x);
    return true;
}

// A condition as C reads one, but a condition that is no number decides nothing.
double truth(double x) { return std::isnan(x) ? kNoNumber : (x != 0 ? 1 : 0); }

// `a` is the left operand and `b` the right. Both have been computed by now, so && and || choose a
// result here but skip no work.
double binary(Op op, double a, double b) {
    std::int64_t i = 0, j = 0;
    switch (op) {
    case Op::Multiply: return a * b;
    case Op::Divide: return b == 0 ? kNoNumber : a / b;
    // fmod keeps fractions and takes the sign of the left side: 5.5 % 2 is 1.5 and -7 % 3 is -1.
    case Op::Remainder: return b == 0 ? kNoNumber : std::fmod(a, b);
    case Op::Add: return a + b;
    case Op::Subtract: return a - b;
    // Comparisons as C compares: no number is unequal to everything, as the
    // fixed rule kinds `equals`, `differs` and `negative` see it.
    case Op::Less: return a < b ? 1 : 0;
    case Op::LessOrEqual: return a <= b ? 1 : 0;
    case Op::Greater: return a > b ? 1 : 0;
    case Op::GreaterOrEqual: return a >= b ? 1 : 0;
    case Op::Equal: return a == b ? 1 : 0;
    case Op::NotEqual: return a != b ? 1 : 0;
    // Fractions are cut first, so 6.9 & 3 is 6 & 3 = 2. Negative numbers act as 64-bit two's
    // complement: -1 & 255 is 255.
    case Op::BitAnd: return wholeOf(a, i) && wholeOf(b, j) ? static_cast<double>(i & j) : kNoNumber;
    case Op::BitOr: return wholeOf(a, i) && wholeOf(b, j) ? static_cast<double>(i | j) : kNoNumber;
    // The left side alone decides when it can, as C's && and || do.
    case Op::And: return truth(a) == 0 ? 0 : std::isnan(a) ? kNoNumber : truth(b);
    // The result is 0 or 1, not the operand: 0 || 5 is 1. A NaN on the right does no harm when the
    // left side is true, but a NaN on the left gives NaN even if the right side is true.
    case Op::Or: return truth(a) == 1 ? 1 : std::isnan(a) ? kNoNumber : truth(b);
    // NaN needs its own test because b < a is false with a NaN on either side, and min(2, NaN)
    // would then return 2.
    case Op::Min: return std::isnan(a) || std::isnan(b) ? kNoNumber : (b < a ? b : a);
    case Op::Max: return std::isnan(a) || std::isnan(b) ? kNoNumber : (b > a ? b : a);
    case Op::Bit: {
        // The range test is negated to refuse a NaN bit number, and it keeps the shift below 64,
        // where it would be undefined. A fractional bit number is cut: bit(5, 2.9) reads bit 2 and
        // gives 1.
        if (!wholeOf(a, i) || !(b >= 0 && b < 64)) return kNoNumber;
        return static_cast<double>((static_cast<std::uint64_t>(i) >> static_cast<unsigned>(b)) & 1u);
    }
    default: return kNoNumber;
    }
}

double unary(Op op, double a) {
    switch (op) {
    case Op::Negate: return -a;
    // NaN == 0 is false, so without the first test !NaN would come out as 0, a definite answer.
    case Op::Not: return std::isnan(a) ? kNoNumber : (a == 0 ? 1 : 0);
    case Op::Abs: return std::fabs(a);
    case Op::Floor: return std::floor(a);
    case Op::Ceil: return std::ceil(a);
    // std::round takes halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    case Op::Round: return std::round(a);
    default: return kNoNumber;
    }
}

}  // namespace

// Recursive descent over the text, one token ahead, writing the program as it
// goes. The recursion through parentheses, unary operators, calls and
// conditionals is counted and refused beyond kMaxNesting, so that no text can
// take the C++ stack deep; the binary levels recurse a fixed number of times.
class RuleExpressionCompiler {
public:
    RuleExpressionCompiler(std::string_view text, RuleExpression& program, std::size_t& column, std::string& reason)
        : text_(text), program_(program), column_(column), reason_(reason) {}

    bool run() {
        // The same RuleExpression may be compiled again, so steps from an earlier text are
        // discarded first.
        program_.count_ = 0;
        if (text_.size() > RuleExpression::kMaxLength)
            return fail(RuleExpression::kMaxLength + 1,
                        "expression too long (more than " + std::to_string(RuleExpression::kMaxLength) + " characters)");
        // next() has to run before any parsing method, as they all decide by looking at token_. A
        // false from either call has already stored its column and reason.
        if (!next() || !conditional()) return false;
        // conditional() stops at the first token it cannot use. A leftover ) gets its own message;
        // other leftovers, such as the 2 in `1 2`, mean that an operator is missing.
        if (token_.kind == Tok::Close) return fail(token_.column, "unexpected ')'");
        if (token_.kind != Tok::End) return fail(token_.column, "expected an operator");
        return true;
    }

private:
    bool fail(std::size_t column, std::string reason) {
        column_ = column;
        reason_ = std::move(reason);
        // Emptying the program makes sure that steps emitted before the error are never run as if
        // they were a complete formula.
        program_.count_ = 0;
        return false;
    }

    bool emit(Op op, std::size_t column, double number = 0) {
        if (program_.count_ >= RuleExpression::kMaxOps)
            return fail(column, "more than " + std::to_string(RuleExpression::kMaxOps) + " operations");
        // The program has no jumps, so the depth counted here is exactly the depth evaluate()
        // reaches at the same step. This check is what keeps its fixed array from overflowing:
        // 1+(2+(3+4)) has four values waiting before the first Add.
        stack_ += stackEffect(op);
        if (stack_ > static_cast<int>(RuleExpression::kMaxStack))
            return fail(column, "more than " + std::to_string(RuleExpression::kMaxStack) + " values waiting on the stack");
        program_.steps_[program_.count_++] = {op, number};
        return true;
    }

    bool enter(std::size_t column) {
        // The matching --nesting_ is done by the caller after success. A failure ends the whole
        // compile, so the count is not restored then.
        if (++nesting_ > RuleExpression::kMaxNesting)
            return fail(column, "nested deeper than " + std::to_string(RuleExpression::kMaxNesting));
        return true;
    }

    bool expect(Tok kind, const char* what) {
        // Checks the current token and moves past it, so on success token_ is the one after it.
        if (token_.kind != kind) return fail(token_.column, std::string("expected ") + what);
        return next();
    }

    // Reads the next token into token_.
    bool next() {
        while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
        // Resetting first makes End the answer when the text runs out, with a column one past the
        // last character. Spaces alone are skipped; a tab ends up as an unexpected byte.
        token_ = Token{};
        token_.column = pos_ + 1;
        if (pos_ >= text_.size()) return true;
        const std::size_t start = pos_;
        const char c = text_[pos_];
        // A zero byte stands in at the end of the text, so a lone & or < there is read as the
        // one-character operator.
        const char after = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';
        const auto take = [&](Tok kind, std::size_t length) {
            token_.kind = kind;
            token_.text = text_.substr(start, length);
            pos_ += length;
            return true;
        };
        if (isDigit(c)) return number();
        if (isNameStart(c)) {
            std::size_t end = pos_;
            while (end < text_.size() && isNameChar(text_[end])) ++end;
            return take(Tok::Name, end - pos_);
        }
        switch (c) {
        case '(': return take(Tok::Open, 1);
        case ')': return take(Tok::Close, 1);
        case ',': return take(Tok::Comma, 1);
        case '?': return take(Tok::Question, 1);
        case ':': return take(Tok::Colon, 1);
        case '+': return take(Tok::Plus, 1);
        case '-': return take(Tok::Minus, 1);
        case '*': return take(Tok::Star, 1);
        case '/': return take(Tok::Slash, 1);
        case '%': return take(Tok::Percent, 1);
        // The longer operator is tried first, here and below; otherwise != would be read as !
        // followed by a stray =.
        case '!': return after == '=' ? take(Tok::NotEqual, 2) : take(Tok::Bang, 1);
        case '<': return after == '=' ? take(Tok::LessOrEqual, 2) : take(Tok::Less, 1);
        case '>': return after == '=' ? take(Tok::GreaterOrEqual, 2) : take(Tok::Greater, 1);
        case '&': return after == '&' ? take(Tok::AmpAmp, 2) : take(Tok::Amp, 1);
        case '|': return after == '|' ? take(Tok::PipePipe, 2) : take(Tok::Pipe, 1);
        case '=':
            if (after == '=') return take(Tok::Equal, 2);
            return fail(token_.column, "'=' compares only as '=='");
        default: break;
        }
        const unsigned char byte = static_cast<unsigned char>(c);
        // A printable character is shown as itself, other bytes as hexadecimal. The unsigned cast
        // keeps a byte such as 0xC3 from being sign-extended in the message.
        if (byte > 0x20 && byte < 0x7F) return fail(token_.column, std::string("unexpected character '") + c + "'");
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", byte);
        return fail(token_.column, std::string("unexpected byte ") + hex);
    }

    // A decimal number (digits, a point and more digits) or a hexadecimal
    // one (0x and digits). Few enough digits that the double is the number
    // written, correctly rounded.
    bool number() {
        const std::size_t start = pos_;
        std::uint64_t mantissa = 0;
        if (text_[pos_] == '0' && pos_ + 1 < text_.size() && (text_[pos_ + 1] | 0x20) == 'x') {
            pos_ += 2;
            const std::size_t first = pos_;
            while (pos_ < text_.size() && isHexDigit(text_[pos_])) {
                // Thirteen hexadecimal digits are 52 bits, which a double holds exactly. Leading
                // zeros count towards the limit.
                if (pos_ - first == 13) return fail(start + 1, "number with more than 13 hexadecimal digits");
                mantissa = mantissa << 4 | static_cast<std::uint64_t>(hexValue(text_[pos_++]));
            }
            if (pos_ == first) return fail(pos_ + 1, "expected hexadecimal digits after '0x'");
            token_.number = static_cast<double>(mantissa);
        } else {
            // The digits are gathered as one whole number and the point just counted: 12.50 gives
            // mantissa 1250 and fraction 2, so 1250 / 100 = 12.5.
            int digits = 0, fraction = 0;
            bool point = false;
            for (; pos_ < text_.size(); ++pos_) {
                const char c = text_[pos_];
                if (c == '.' && !point) {
                    point = true;
                    continue;
                }
                if (!isDigit(c)) break;
                // Fifteen digits stay below 10^15 and so below 2^53, which keeps the mantissa an
                // exact double for the division.
                if (++digits > 15) return fail(start + 1, "number with more than 15 digits");
                mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
                fraction += point ? 1 : 0;
            }
            // Both are exact doubles, so the one division rounds correctly.
            token_.number = static_cast<double>(mantissa) / kPowersOfTen[fraction];
        }
        // Catches what would otherwise split into two tokens: 1.2.3 stops at the second point,
        // 12ab at the a, and 1e5 at the e, as exponents are not part of the syntax. A point at the
        // end, as in `5.`, is accepted.
        if (pos_ < text_.size() && (isNameChar(text_[pos_]) || text_[pos_] == '.'))
            return fail(pos_ + 1, "malformed number");
        token_.kind = Tok::Number;
        token_.text = text_.substr(start, pos_ - start);
        return true;
    }

    // conditional: or-expression [ "?" conditional ":" conditional ]
    bool conditional() {
        if (!binaryLevel(0)) return false;
        if (token_.kind != Tok::Question) return true;
        const std::size_t column = token_.column;
        // Both branches are compiled and will both run; Choose picks one afterwards. `value > 5 ?
        // 1 : 0` becomes Value, 5, Greater, 1, 0, Choose. The last branch is itself a conditional,
        // so a ? b : c ? d : e groups to the right, and a long chain uses up nesting.
        if (!enter(column) || !next() || !conditional() || !expect(Tok::Colon, "':'") || !conditional()) return false;
        --nesting_;
        return emit(Op::Choose, column);
    }

    bool binaryLevel(int level) {
        // Past the tightest binary level come the unary operators and the operands.
        if (level == kLevelCount) return unaryExpression();
        if (!binaryLevel(level + 1)) return false;
        for (;;) {
            const BinaryLevel& l = kLevels[level];
            int found = -1;
            for (int i = 0; i < l.count; ++i)
                if (token_.kind == l.tokens[i]) found = i;
            if (found < 0) return true;
            const std::size_t column = token_.column;
            // The right side is read one level tighter, so another operator of this level returns
            // to the loop and groups to the left: 8 - 3 - 2 emits 8, 3, Subtract, 2, Subtract and
            // gives 3, not 7.
            if (!next() || !binaryLevel(level + 1) || !emit(l.ops[found], column)) return false;
        }
    }

    bool unaryExpression() {
        if (token_.kind != Tok::Minus && token_.kind != Tok::Bang) return primary();
        const Op op = token_.kind == Tok::Minus ? Op::Negate : Op::Not;
        const std::size_t column = token_.column;
        // Recursing into itself allows runs such as !!value or --3. The operand is emitted first
        // and the operators follow from the inside out; -3 becomes Number 3, Negate.
        if (!enter(column) || !next() || !unaryExpression()) return false;
        --nesting_;
        return emit(op, column);
    }

    bool primary() {
        // A copy, because next() overwrites token_ while the name and column are still needed for
        // messages and for the final emit.
        const Token t = token_;
        switch (t.kind) {
        case Tok::Number: return emit(Op::Number, t.column, t.number) && next();
        case Tok::Open:
            // Parentheses emit no step of their own; they only change the order in which the steps
            // inside are written.
            if (!enter(t.column) || !next() || !conditional() || !expect(Tok::Close, "')'")) return false;
            --nesting_;
            return true;
        case Tok::Name: break;
        case Tok::End: return fail(t.column, "expected a value");
        default: return fail(t.column, "expected a value, found '" + std::string(t.text) + "'");
        }
        // `value` is the one name that is not a function, so it is settled before the function
        // table is searched.
        if (t.text == "value") return emit(Op::Value, t.column) && next();
        const Function* function = nullptr;
        for (const Function& f : kFunctions)
            if (f.name == t.text) function = &f;
        if (!function) return fail(t.column, "unknown name '" + std::string(t.text) + "'");
        if (!next()) return false;
        if (token_.kind != Tok::Open) return fail(token_.column, "expected '(' after '" + std::string(t.text) + "'");
        if (!enter(token_.column) || !next() || !conditional()) return false;
        // The first argument has been read above, so the loop starts at 1. With max(value, 3) it
        // runs once and the steps are Value, Number 3, Max. One argument too many fails below,
        // where ) is expected.
        for (int i = 1; i < function->arguments; ++i)
            if (!expect(Tok::Comma, "','") || !conditional()) return false;
        if (!expect(Tok::Close, "')'")) return false;
        --nesting_;
        return emit(function->op, t.column);
    }

    std::string_view text_;
    RuleExpression& program_;
    std::size_t& column_;
    std::string& reason_;
    // Points just past token_, which is the one token of lookahead.
    std::size_t pos_ = 0;
    Token token_;
    int nesting_ = 0;
    // The number of values the steps emitted so far would leave on the stack; a finished formula
    // ends at 1.
    int stack_ = 0;
};

// `column` and `reason` are written on failure alone, so after a success they still hold what the
// caller put there.
bool RuleExpression::compile(std::string_view text, std::size_t& column, std::string& reason) {
    return RuleExpressionCompiler(text, *this, column, reason).run();
}

double RuleExpression::evaluate(double value) const {
    // A program that was not compiled, or whose compile failed, has no result to leave on the
    // stack.
    if (count_ == 0) return kNoNumber;
    // The compiler kept the stack within kMaxStack and left one value on it.
    std::array<double, kMaxStack> stack{};
    std::size_t top = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        const Step& step = steps_[i];
        double result;
        switch (step.op) {
        case Op::Number:
            result = step.number;
            // The cases adjust `top` so that the result can be stored at top - 1 in each of them.
            // With value 3, `value * 2 + 1` goes through [3], [3 2], [6], [6 1] and [7].
            ++top;
            break;
        case Op::Value:
            result = value;
            ++top;
            break;
        case Op::Negate:
        case Op::Not:
        case Op::Abs:
        case Op::Floor:
        case Op::Ceil:
        case Op::Round: result = unary(step.op, stack[top - 1]); break;
        case Op::Choose: {
            // The condition lies deepest, then the value for true, then the value for false. A
            // condition that is NaN selects neither and gives NaN.
            const double condition = truth(stack[top - 3]);
            result = std::isnan(condition) ? kNoNumber : condition != 0 ? stack[top - 2] : stack[top - 1];
            top -= 2;
            break;
        }
        default:
            result = binary(step.op, stack[top - 2], stack[top - 1]);
            --top;
            break;
        }
        // An infinity becomes NaN at the step where it appears, whether from an overflow or from
        // an infinite `value`. Left alone, it could turn back into an ordinary number later, as 1
        // / infinity is 0.
        stack[top - 1] = std::isfinite(result) ? result : kNoNumber;
    }
    return stack[0];
}
