/*
 * Gets an output row's present value in two steps: FetchRaw fills 32 bits from the row's source,
 * and DecodeRaw turns those bits into a double as the flags say. DecodeOutput chains the two with
 * the same parameter; the overloads without one pass the row's own. Nothing is kept between calls,
 * and simulator and block data are reached through the DataSource argument.
 */
#include "interface/tokens/OutputDecoding.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {
constexpr std::uint32_t kRawBytes = 4;

std::uint32_t bytesToRaw(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::uint32_t clampSize(std::uint32_t size) { return size < kRawBytes ? size : kRawBytes; }

// Up to `size` bytes of the profile's data named by the row, never past what the
// row names.
std::uint32_t readLocal(const BlockBytes& where, std::uint32_t size, DataSource& source) {
    // Starts at zero, so a short read leaves the high bytes 0: two bytes FF FF give 0x0000FFFF,
    // and the sign is left to DecodeRaw.
    std::uint8_t bytes[kRawBytes] = {};
    const std::span<const std::uint8_t> named = source.ReadBlock(where);
    const std::size_t n = std::min<std::size_t>(clampSize(size), named.size());
    if (n > 0) std::memcpy(bytes, named.data(), n);
    return bytesToRaw(bytes);
}
}  // namespace

std::uint32_t truncateToRaw(double value) {
    if (std::isnan(value)) return 0;
    double t = std::trunc(value);
    std::int64_t wide;
    // As a double this literal is 2^63, the first value that no longer fits; casting it would be
    // undefined, hence the test before the cast.
    if (t >= 9223372036854775807.0)
        wide = INT64_MAX;
    else if (t <= -9223372036854775808.0)
        wide = INT64_MIN;
    else
        wide = static_cast<std::int64_t>(t);
    return static_cast<std::uint32_t>(wide);
}

std::int32_t truncateToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

std::uint32_t FetchRaw(const OutputRow& row, int rowIndex, double current, DataSource& source) {
    return FetchRaw(row, row.parameter, rowIndex, current, source);
}

std::uint32_t FetchRaw(const OutputRow& row, double parameter, int rowIndex, double current, DataSource& source) {
    std::uint8_t bytes[kRawBytes] = {};
    const std::uint32_t n = clampSize(row.size);
    switch (row.sourceKind) {
    case kSourceProfile:
        return truncateToRaw(current);
    case kSourceSimVariable: {
        double v = 0;
        if (!source.ReadSimVariable(row.address, &v)) return 0;
        // Keeps the float's bit pattern for DecodeRaw to cast back: 1.5 travels as 0x3FC00000.
        if (row.flags & kFlagFloat) return std::bit_cast<std::uint32_t>(static_cast<float>(v));
        // Signed rows saturate at 32 bits, others keep the low 32: 3000000000 becomes 0x7FFFFFFF
        // here but stays 3000000000 below.
        if (row.flags & kFlagSigned) return static_cast<std::uint32_t>(truncateToInt32(v));
        return truncateToRaw(v);
    }
    case kSourceFSUIPC:
        source.ReadGroupedOffset(rowIndex, bytes, n);
        return bytesToRaw(bytes);
    case kSourceSimMemory:
        source.ReadSource(kSourceSimMemory, row.address, bytes, n);
        return bytesToRaw(bytes);
    case kSourceLocal:
        if (row.flags & kFlagParameterRaw) return truncateToRaw(parameter);
        return readLocal(row.local, row.size, source);
    case kSourceLocalBytes:
        return readLocal(row.local, row.size, source);
    default:
        return 0;
    }
}

double DecodeRaw(const OutputRow& row, std::uint32_t raw) { return DecodeRaw(row, row.parameter, raw); }

double DecodeRaw(const OutputRow& row, double parameter, std::uint32_t raw) {
    double s = 0;
    std::uint16_t flags = row.flags;
    if (flags & kFlagParameter) s = parameter;
    // Drops the sign and test flags too: a one-byte raw 0xFF then gives 255 even with kFlagSigned
    // set.
    if (flags & kFlagIntegerOnly) flags = kFlagInteger;
    if (flags & kFlagInteger) {
        const bool isSigned = (flags & kFlagSigned) != 0;
        switch (row.size) {
        case 1:
            s = isSigned ? static_cast<double>(static_cast<std::int8_t>(raw & 0xFF)) : static_cast<double>(raw & 0xFF);
            break;
        case 2:
            s = isSigned ? static_cast<double>(static_cast<std::int16_t>(raw & 0xFFFF))
                         : static_cast<double>(raw & 0xFFFF);
            break;
        case 4:
            s = static_cast<double>(raw);
            break;
        default:
            break;  // other sizes leave the result as it was
        }
    }
    if (flags & kFlagFloat) s = std::bit_cast<float>(raw);
    // Tests the raw bits, not the result so far: raw 6 with parameter 4 gives 1, with parameter 8
    // gives 0.
    if (flags & kFlagBitTest) s = (raw & truncateToRaw(parameter)) != 0 ? 1 : 0;
    // Raw 0xFFFFFFFF matches a parameter of 4294967295, not -1.
    if (flags & kFlagEquals) s = static_cast<double>(raw) == parameter ? 1 : 0;
    if (flags & kFlagNot) s = s == 0 ? 1 : 0;
    return s;
}

double DecodeOutput(const OutputRow& row, int rowIndex, double current, DataSource& source) {
    return DecodeOutput(row, row.parameter, rowIndex, current, source);
}

double DecodeOutput(const OutputRow& row, double parameter, int rowIndex, double current, DataSource& source) {
    return DecodeRaw(row, parameter, FetchRaw(row, parameter, rowIndex, current, source));
}
