#pragma once
// What an output rule computes (ProfileData.h): pure arithmetic on the value it
// reads and its operands, the same on every platform.
#include "interface/aircraft/ProfileData.h"

// The result of `kind` on `x` with operands `a` and `b`; NaN for an Expression
// rule, whose compiled program (ProfileRows::expressionOf) computes it.
double ruleResult(RuleKind kind, double x, double a, double b);
