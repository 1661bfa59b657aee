#pragma once
// Joins a device's elements to an aircraft profile's map rows by token, and
// sends output values along the joins.
//
// Input bindings live in the device's inventory records: each input element
// points at up to two input rows (by the rows' `position`). Output bindings live
// in the output rows: each row lists the device elements that show it, in the
// order they were bound. The core loads both maps for every connected device when
// a profile is created and for every device that connects while one exists, and
// clears a device's output map before the device goes. Main thread only.
//
// Chosen where the rules leave room:
//  - loading an input map first clears every input binding of the device, so no
//    element keeps a row of an earlier profile's table;
//  - loading an output map first takes the device out of that table's rows, so
//    loading the same table again does not double the device's bindings;
//  - rows and elements with token 0 (NOT_MAPPED) never bind;
//  - a device is taken out of every table when it is destroyed (BindableDevice).
#include <cstdint>

#include "interface/devices/BindableDevice.h"
#include "interface/tokens/MapRows.h"

// Where UpdateOutput writes its log line ("krinterface_core" tag); the core
// installs the program's log. No log until one is installed.
using MapBindingLog = void (*)(const char* tag, const char* format, ...);
void setMapBindingLog(MapBindingLog log);

// Binds the device's input elements to the rows of `table` (`count` rows): for
// each row in table order and each input type in the order 1, 2, 6, 9, the first
// element of that type carrying the row's token gets the row at the row's
// position; a later row for the same element and position replaces an earlier
// one. Returns the number of bindings made.
int LoadInputMap(const InputRow* table, int count, BindableDevice& device);

// Appends, for each row in table order and each output type in the order 3, 4,
// 5, 7, 8, 9, 10, a binding to the first element of that type carrying the row's
// token. Returns the number of bindings made.
int LoadOutputMap(const OutputRow* table, int count, BindableDevice& device);

// Removes the device's bindings from every row of `table`; the other devices'
// bindings keep their order. Returns the number removed.
int ClearOutputMap(const OutputRow* table, int count, BindableDevice& device);

// Sends `value` to every element bound to `row`, in binding order, logging
// "UpdateOutput %-8s=> %-20s, %-8s(%.2d) = %d" for each (`token` names the row in
// the line). LED and logic values go as signed 8-bit numbers. A text row is sent
// only while its `parameter` (the line-changed mark) is set, and the mark is
// reset to 0 once the text went out. Returns the number of bindings served.
int UpdateOutput(std::uint32_t token, const OutputRow& row, std::int32_t value);
