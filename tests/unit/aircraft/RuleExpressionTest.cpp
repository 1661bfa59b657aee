// The language of expression rules: what a text computes (C's precedence, the
// conditional, bits, hexadecimal numbers, no number where C would divide by
// zero or overflow) and which texts are refused, where and why.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "interface/aircraft/RuleExpression.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The result of `text` for `value`; NaN, with a failure, when it does not compile.
double run(const std::string& text, double value) {
    RuleExpression program;
    std::size_t column = 0;
    std::string reason;
    EXPECT_TRUE(program.compile(text, column, reason)) << text << ": column " << column << ": " << reason;
    return program.evaluate(value);
}

TEST(RuleExpression, ComputesAsCWouldOnDoubles) {
    struct Case {
        const char* text;
        double value;
        double result;
    };
    const Case cases[] = {
        {"value / 100", 1250, 12.5},
        {"value", -3.25, -3.25},
        {"  value*2+1  ", 4, 9},
        {"12.34", 0, 12.34},  // read as the double nearest to what is written
        {"7.", 0, 7},
        {"0x10", 0, 16},
        {"0X1f", 0, 31},
        {"0xFFFFFFFF", 0, 4294967295.0},
        // Precedence and associativity.
        {"1 + 2 * 3", 0, 7},
        {"(1 + 2) * 3", 0, 9},
        {"10 - 4 - 3", 0, 3},
        {"2 * 3 % 4", 0, 2},
        {"value % 360", 370, 10},
        {"-7 % 3", 0, -1},  // the sign of the dividend
        {"-value * 2", 3, -6},
        {"- -value", 3, 3},
        {"!0 + 1", 0, 2},
        {"!value", 0, 1},
        {"!value", 5, 0},
        {"1 + 2 < 4", 0, 1},
        {"1 < 2 == 1", 0, 1},
        {"2 == 2 < 1", 0, 0},
        {"value & 4 == 4", 5, 1},  // as in C: value & (4 == 4)
        {"value & 4 == 4", 4, 0},
        {"(value & 4) == 4", 4, 1},
        {"value <= 3", 3, 1},
        {"value >= 3", 2.9, 0},
        {"value > 3", 3.1, 1},
        {"value != 3", 3, 0},
        {"1 || 0 && 0", 0, 1},  // && binds tighter
        {"0 || 0", 0, 0},
        {"2 && 3", 0, 1},
        {"1 | 2 & 3", 0, 3},  // & binds tighter than |
        {"1 | 6 == 6", 0, 1},
        // The conditional: loosest, right to left.
        {"value < 0 ? 1 : 0", -3, 1},
        {"value < 0 ? 1 : 0", 3, 0},
        {"value > 0 ? 1 : value < 0 ? -1 : 0", -5, -1},
        {"value > 0 ? 1 : value < 0 ? -1 : 0", 0, 0},
        {"value > 0 ? 1 : value < 0 ? -1 : 0", 5, 1},
        {"1 ? 2 : 3 ? 4 : 5", 0, 2},
        {"0 ? 1 : 2 + 3", 0, 5},
        {"value ? value ? 1 : 2 : 3", 1, 1},
        // Bits of the integer part, two's complement.
        {"value & 0x0F", 0x1234, 4},
        {"value | 0x10", 1, 17},
        {"-1 & 0xFF", 0, 255},
        {"7.9 & 3", 0, 3},
        {"bit(value, 3)", 8, 1},
        {"bit(value, 3)", 7, 0},
        {"bit(value, 0)", -1, 1},
        {"bit(-1, 63)", 0, 1},
        {"bit(5.9, 0)", 0, 1},
        {"bit(value, 1 + 1)", 4, 1},
        // Functions.
        {"abs(-2.5)", 0, 2.5},
        {"floor(-2.5)", 0, -3},
        {"ceil(-2.5)", 0, -2},
        {"round(2.5)", 0, 3},
        {"round(-2.5)", 0, -3},
        {"min(value, 10)", 12, 10},
        {"max(3, value)", -1, 3},
        {"max(min(value, 100), 0)", 250, 100},
        // A division by zero on the side the condition leaves does not matter.
        {"value == 0 ? 0 : 100 / value", 0, 0},
        {"value == 0 ? 0 : 100 / value", 4, 25},
        // Comparisons as C compares no number: unequal to everything.
        {"value == value", kNaN, 0},
        {"value != 1", kNaN, 1},
        {"value < 0", kNaN, 0},
        // The left side of && and || decides when it can.
        {"0 && value", kNaN, 0},
        {"1 || value", kNaN, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.text, c.value), c.result) << c.text << " for " << c.value;
}

TEST(RuleExpression, WhatCannotBeComputedIsNoNumber) {
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"value / 0", 1},
        {"1 / (value - value)", 1},
        {"value % 0", 1},
        {"value * value", 1e200},  // beyond a double
        {"value", kInfinity},      // what is read is no finite number either
        {"value - value", kInfinity},
        // A value not read yet stays unknown through everything but the comparisons.
        {"value + 1", kNaN},
        {"-value", kNaN},
        {"!value", kNaN},
        {"value ? 1 : 2", kNaN},
        {"value && 1", kNaN},
        {"1 && value", kNaN},
        {"value || 0", kNaN},
        {"0 || value", kNaN},
        {"min(value, 1)", kNaN},
        {"max(1, value)", kNaN},
        {"round(value)", kNaN},
        {"value & 1", kNaN},
        {"bit(value, 0)", kNaN},
        {"bit(1, value)", kNaN},
        // Bits only where a double holds every whole number, of bits 0 to 63.
        {"value & 1", 9007199254740992.0},
        {"value | 1", -9007199254740992.0},
        {"bit(value, 0)", 1e300},
        {"bit(1, 64)", 0},
        {"bit(1, -1)", 0},
    };
    for (const Case& c : cases) EXPECT_TRUE(std::isnan(run(c.text, c.value))) << c.text << " for " << c.value;
    // The bits at the edge of that range still work.
    EXPECT_EQ(run("value & 1", 9007199254740991.0), 1);
    EXPECT_EQ(run("bit(value, 52)", -9007199254740991.0), 0);
}

TEST(RuleExpression, AFaultyTextIsRefusedWithItsColumnAndReason) {
    struct Case {
        std::string text;
        std::size_t column;
        std::string reason;
    };
    const std::string open33(33, '('), close33(33, ')');
    std::string onePlus33 = "1";
    for (int i = 0; i < 32; ++i) onePlus33 += "+1";
    std::string stack17;
    for (int i = 0; i < 16; ++i) stack17 += "1+(";
    stack17 += "1" + std::string(16, ')');
    const Case cases[] = {
        {"", 1, "expected a value"},
        {"   ", 4, "expected a value"},
        {"valu / 100", 1, "unknown name 'valu'"},
        {"value / Value", 9, "unknown name 'Value'"},
        {"value / 100)", 12, "unexpected ')'"},
        {"(value / 100", 13, "expected ')'"},
        {"value +", 8, "expected a value"},
        {"value 2", 7, "expected an operator"},
        {"value(2)", 6, "expected an operator"},
        {"* 2", 1, "expected a value, found '*'"},
        {"1 + )", 5, "expected a value, found ')'"},
        {"value = 1", 7, "'=' compares only as '=='"},
        {"value # 1", 7, "unexpected character '#'"},
        {"value ^ 1", 7, "unexpected character '^'"},
        {"value\t", 6, "unexpected byte 0x09"},
        {"value + \xC3\xA9", 9, "unexpected byte 0xC3"},
        {"value ? 1", 10, "expected ':'"},
        {"value ? 1 , 2", 11, "expected ':'"},
        {"abs value", 5, "expected '(' after 'abs'"},
        {"floor", 6, "expected '(' after 'floor'"},
        {"min(1)", 6, "expected ','"},
        {"bit(value, 1, 2)", 13, "expected ')'"},
        {"round(1, 2)", 8, "expected ')'"},
        {"0x", 3, "expected hexadecimal digits after '0x'"},
        {"0xG", 3, "expected hexadecimal digits after '0x'"},
        {"1.2.3", 4, "malformed number"},
        {"12abc", 3, "malformed number"},
        {"0x1g", 4, "malformed number"},
        {"123456789012345", 0, ""},  // fifteen digits are fine
        {"1234567890123456", 1, "number with more than 15 digits"},
        {"1 + 0.1234567890123456", 5, "number with more than 15 digits"},
        {"0xFFFFFFFFFFFFF", 0, ""},  // thirteen hexadecimal digits are fine
        {"0x10000000000000", 1, "number with more than 13 hexadecimal digits"},
        // The limits, each named.
        {"1" + std::string(254, ' '), 0, ""},
        {"1" + std::string(255, ' '), 256, "expression too long (more than 255 characters)"},
        {std::string(32, '(') + "1" + std::string(32, ')'), 0, ""},
        {open33 + "1" + close33, 33, "nested deeper than 32"},
        {std::string(32, '-') + "1", 0, ""},
        {std::string(33, '!') + "1", 33, "nested deeper than 32"},
        {"-" + onePlus33.substr(2), 0, ""},  // 64 operations
        {onePlus33, 64, "more than 64 operations"},
        {stack17.substr(3, stack17.size() - 4), 0, ""},  // 16 values waiting
        {stack17, 49, "more than 16 values waiting on the stack"},
    };
    for (const Case& c : cases) {
        RuleExpression program;
        std::size_t column = 0;
        std::string reason;
        const bool compiled = program.compile(c.text, column, reason);
        EXPECT_EQ(compiled, c.reason.empty()) << c.text << ": column " << column << ": " << reason;
        if (compiled) continue;
        EXPECT_EQ(column, c.column) << c.text;
        EXPECT_EQ(reason, c.reason) << c.text;
        EXPECT_EQ(program.size(), 0u) << c.text;
        EXPECT_TRUE(std::isnan(program.evaluate(1))) << c.text;
    }
}

TEST(RuleExpression, AProgramCompiledAgainIsTheNewOneOrNone) {
    RuleExpression program;
    std::size_t column = 0;
    std::string reason;
    EXPECT_TRUE(std::isnan(program.evaluate(1)));  // never compiled
    ASSERT_TRUE(program.compile("value * 2", column, reason)) << reason;
    EXPECT_EQ(program.evaluate(21), 42);
    ASSERT_TRUE(program.compile("value + 2", column, reason)) << reason;
    EXPECT_EQ(program.evaluate(21), 23);
    EXPECT_FALSE(program.compile("value +", column, reason));
    EXPECT_TRUE(std::isnan(program.evaluate(21)));
}

}  // namespace
