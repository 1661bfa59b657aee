#pragma once
// Decoding of output rows: from a row's source to the value the row has now.
//
//   raw value  the row's source kind fills 32 bits (little-endian bytes, at most
//              4 of them, whatever `size` says);
//   flags      turn it into the result, in the order 0x80, 0x10, 0x02, 0x40,
//              0x01, 0x08, 0x20.
//
// The result is kept as a 64-bit float throughout, so that a 4-byte unsigned
// value such as 0xFFFFFFFF decodes exactly (4294967295), which a 32-bit float
// cannot hold.
#include <cstdint>

#include "interface/tokens/DataSource.h"
#include "interface/tokens/MapRows.h"

// The value of `row` now. `rowIndex` is its index in its table (for the grouped
// FSUIPC read); `current` its current value, the source of kind 0 rows. Rows of
// kind 1 read the variable through the source (the FSConnect path); a link that
// receives simulator variables by itself does not decode those rows.
double DecodeOutput(const OutputRow& row, int rowIndex, double current, DataSource& source);
// The same with `parameter` in place of the row's own (the profile's copy of it,
// where a text row keeps its line-changed mark).
double DecodeOutput(const OutputRow& row, double parameter, int rowIndex, double current, DataSource& source);

// The raw 32 bits of `row` from its source.
std::uint32_t FetchRaw(const OutputRow& row, int rowIndex, double current, DataSource& source);
std::uint32_t FetchRaw(const OutputRow& row, double parameter, int rowIndex, double current, DataSource& source);

// The flags of `row` applied to `raw`.
double DecodeRaw(const OutputRow& row, std::uint32_t raw);
double DecodeRaw(const OutputRow& row, double parameter, std::uint32_t raw);

// `value` truncated toward zero, kept to its low 32 bits (so that both signed and
// unsigned 32-bit values survive); NaN gives 0 and values beyond the 64-bit range
// saturate. The one conversion from floats to raw integers in the maps.
std::uint32_t truncateToRaw(double value);

// `value` truncated toward zero into a signed 32-bit integer, saturating at the
// limits; NaN gives 0. For values that reach devices and step counts.
std::int32_t truncateToInt32(double value);
