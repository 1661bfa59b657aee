#pragma once
// Decimal numbers in device text (lines, descriptors, profile files), read the
// way a %d conversion reads them but never past the range of int.
namespace textnum {

inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// A number at `p`, after any blanks, with an optional sign when `allowSign`.
// Moves `p` past it; false (and `p` unchanged) when there is none or it does not
// fit in an int.
inline bool read(const char*& p, long& out, bool allowSign = true) {
    const char* q = p;
    while (isBlank(*q)) ++q;
    bool negative = false;
    if (allowSign && (*q == '+' || *q == '-')) negative = *q++ == '-';
    if (*q < '0' || *q > '9') return false;
    // Wide enough on every system (long has 32 bits on Windows).
    long long value = 0;
    for (; *q >= '0' && *q <= '9'; ++q) {
        value = value * 10 + (*q - '0');
        if (value > 2147483648LL) return false;
    }
    if (negative) value = -value;
    if (value > 2147483647LL) return false;
    out = static_cast<long>(value);
    p = q;
    return true;
}

}  // namespace textnum
