#pragma once
// Shared pieces of the device tests: a device attached to a FakeComm, and the
// events its pollInputs reports.
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "FakeComm.h"
#include "interface/devices/Device.h"

using Event = std::tuple<int, int, int>;  // type, index, value
using Events = std::vector<Event>;

// Gives `device` a fake connection and returns it.
inline FakeComm& attach(Device& device) {
    auto comm = std::make_unique<FakeComm>();
    FakeComm& raw = *comm;
    device.connection = std::move(comm);
    return raw;
}

// Calls pollInputs `passes` times and returns everything reported.
inline Events poll(Device& device, int passes = 1) {
    Events events;
    InputHandler handler = [&events](Device&, int type, int index, int value) { events.emplace_back(type, index, value); };
    for (int i = 0; i < passes; ++i) device.pollInputs(handler);
    return events;
}
