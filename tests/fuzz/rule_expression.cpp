// An expression rule's text as a user may have written it: any bytes are
// compiled, and a text that compiles is run on values from every corner (no
// number, infinities, zero, the edges of the bitwise range). Each result must
// be a finite number or NaN, and a text that is refused must say where, inside
// the text or just past its end, and why.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "interface/aircraft/RuleExpression.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    RuleExpression program;
    std::size_t column = 0;
    std::string reason;
    if (!program.compile(text, column, reason)) {
        const std::size_t last = text.size() < RuleExpression::kMaxLength ? text.size() : RuleExpression::kMaxLength;
        if (column < 1 || column > last + 1 || reason.empty() || program.size() != 0) std::abort();
        return 0;
    }
    if (program.size() == 0 || program.size() > RuleExpression::kMaxOps) std::abort();
    constexpr double kValues[] = {std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  0.0, -0.0, 1.0, -1.0, 0.5, 100.0, -9900.0, 65535.0, 4294967295.0,
                                  9007199254740991.0, -9007199254740992.0, 1e300, -1e300,
                                  std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::max()};
    for (double value : kValues) {
        const double result = program.evaluate(value);
        if (std::isinf(result)) std::abort();
    }
    return 0;
}
