#pragma once
// What an output rule computes (ProfileData.h): pure arithmetic on the value it
// reads and its operands, the same on every platform.
#include "interface/aircraft/ProfileData.h"

// The result of `kind` on `x` with operands `a` and `b`.
double ruleResult(RuleKind kind, double x, double a, double b);
