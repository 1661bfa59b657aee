#pragma once
// What a profile needs code for: an add-on's own memory, client data, shared
// memory or services. A profile is data run by the table engine (Aircraft);
// where its add-on needs more, the profile holds one driver, which reads the
// add-on into the profile's data blocks and CDU screens and acts on the inputs
// the data hands it. Each driver lives in its add-on's folder.
#include <cstdint>
#include <optional>

#include "interface/base/PollInterval.h"
#include "interface/tokens/MapRows.h"

class Aircraft;

class AddOnDriver {
public:
    virtual ~AddOnDriver() = default;

    // The profile the driver serves, once, right after the profile's tables
    // are made: the driver adds its data blocks. The profile outlives the driver.
    virtual void attach(Aircraft& profile) = 0;
    // After the profile found its module and ran its setup: the link's data
    // sources and client data are known; the driver sets its add-on up.
    virtual void start() {}
    // Once per core cycle before the outputs are compared: reads the add-on.
    virtual int poll(int fullRefresh) { return 0; }
    // How soon poll has work again when nothing signalled the loop (see
    // interface/base/PollInterval.h).
    virtual std::uint32_t pollIntervalMs() const { return poll_interval::kNone; }
    // An input row of action kind 8: what the driver did with it, or nothing
    // when the row is not the driver's (the data's commands then run).
    virtual std::optional<int> act(int elementType, const InputRow* row, int value) { return std::nullopt; }
    // The value of output row `row` once the data's rules ran on it: for rules
    // the data cannot state.
    virtual double derive(int row, double value) { return value; }
    // Whether a CDU terminal with that firmware can serve the add-on.
    virtual bool acceptsTerminal(std::uint16_t softwareVersion) { return true; }
};
