/*
 * Maps one value through one rule and keeps no state; chaining rules is up to the caller.
 */
#include "interface/aircraft/OutputRules.h"

#include <cmath>
#include <limits>

double ruleResult(RuleKind kind, double x, double a, double b) {
    switch (kind) {
    case RuleKind::Scale: return x * a / b;
    case RuleKind::Constant: return a;
    case RuleKind::Level: return x == 0 ? 0 : a;
    case RuleKind::BlankOutside: return x < a || x > b ? 0 : x;
    case RuleKind::Replace: return x == a ? b : x;
    case RuleKind::AtLeast: return x < a ? a : x;
    case RuleKind::Negative: return x < 0 ? 1 : 0;
    case RuleKind::Equals: return x == a ? 1 : 0;
    case RuleKind::Differs: return x != a ? 1 : 0;
    case RuleKind::Copy: return x;
    case RuleKind::IntegerPart: return std::floor(x);
    // Adding 0.5 rounds to the nearest: 110.3 is stored slightly low, so its fraction times 100 is
    // just under 30 and floor alone would give 29.
    case RuleKind::Hundredths: return std::floor((x - std::floor(x)) * 100 + 0.5);
    // Its text is run by the program ProfileRows compiled from it, not here.
    case RuleKind::Expression: return std::numeric_limits<double>::quiet_NaN();
    }
    return x;
}
