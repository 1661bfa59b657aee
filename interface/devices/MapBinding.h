#pragma once
// Joins a device's elements to an aircraft profile's map rows by token, and
// sends output values along the joins.
//
// Input bindings live in the device's inventory records: each input element
// points at up to two input rows (by the rows' `position`). Output bindings live
// in an OutputBindings table that the core keeps beside the profile, one list per
// output row: the device elements that show the row, in the order they were
// bound. The rows themselves are constant data and never change. The core loads
// both maps for every connected device when a profile is created and for every
// device that connects while one exists, and clears a device's output map before
// the device goes. Main thread only.
//
// Chosen where the rules leave room:
//  - loading an input map first clears every input binding of the device, so no
//    element keeps a row of an earlier profile's table;
//  - loading an output map first takes the device out of the table, so loading
//    the same table again does not double the device's bindings;
//  - rows and elements with token 0 (NOT_MAPPED) never bind.
#include <cstdint>
#include <span>
#include <vector>

#include "interface/devices/BindableDevice.h"
#include "interface/tokens/MapRows.h"

// One device element that shows an output row.
struct OutputBinding {
    BindableDevice* device = nullptr;
    std::uint8_t type = 0;  // output element type (KRTokens.h)
    int index = 0;          // the element's index in the device's inventory of that type
};

// The output bindings of one profile's output table, by row.
class OutputBindings {
public:
    explicit OutputBindings(int rowCount = 0) { reset(rowCount); }

    // Every row unbound, `rowCount` rows.
    void reset(int rowCount) { rows_.assign(rowCount > 0 ? static_cast<std::size_t>(rowCount) : 0, {}); }
    int rowCount() const { return static_cast<int>(rows_.size()); }
    // The bindings of row `row` in binding order; empty for a row outside the table.
    const std::vector<OutputBinding>& row(int row) const;
    // Adds a binding at the end of row `row`'s list (a row outside the table: nothing).
    void append(int row, const OutputBinding& binding);
    // Removes every binding of `device`; the others keep their order. The count removed.
    int removeDevice(const BindableDevice& device);

private:
    std::vector<std::vector<OutputBinding>> rows_;
};

// Binds the device's input elements to the rows of `table` (`count` rows): for
// each row in table order and each input type in the order 1, 2, 6, 9, the first
// element of that type carrying the row's token gets the row at the row's
// position; a later row for the same element and position replaces an earlier
// one. Returns the number of bindings made.
int LoadInputMap(const InputRow* table, int count, BindableDevice& device);

// Appends to `bindings`, for each row in table order and each output type in the
// order 3, 4, 5, 7, 8, 9, 10, a binding to the first element of that type
// carrying the row's token. `bindings` has one list per row of `table` (rows
// beyond it are not bound). Returns the number of bindings made.
int LoadOutputMap(const OutputRow* table, int count, OutputBindings& bindings, BindableDevice& device);

// Removes the device's bindings from every row; the other devices' bindings keep
// their order. Returns the number removed.
int ClearOutputMap(OutputBindings& bindings, BindableDevice& device);

// Sends `value` to every element of `bindings` (the row's list), in binding
// order, logging "UpdateOutput %-8s=> %-20s, %-8s(%.2d) = %d" for each (`token`
// names the row in the line). LED and logic values go as signed 8-bit numbers. A
// text row sends `text`, the bytes the row names in the profile's data blocks
// (up to their first terminator, at most 511 characters), only while `textMark`
// (the row's line-changed mark, its parameter as the profile keeps it) is set,
// and the mark is reset to 0 once the text went out. `changed`: the row's value changed, and every bound device gets
// it. `refresh` (a full refresh): devices whose refresh is pending get the value
// even unchanged, and a text row that holds a line even unmarked, so that a
// terminal that just came gets the screen as it stands; the others get nothing
// more than what changed. Devices whose outputs are held get nothing. Returns
// the number of bindings served.
int UpdateOutput(std::uint32_t token, const OutputRow& row, const std::vector<OutputBinding>& bindings,
                 std::int32_t value, double& textMark, std::span<const std::uint8_t> text = {},
                 bool changed = true, bool refresh = false);
