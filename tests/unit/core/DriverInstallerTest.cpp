// "/dpinst": what each outcome of the system's driver installation reports.
#include <gtest/gtest.h>

#include "interface/core/DriverInstaller.h"

namespace {

using Outcome = platform::DriverInstallOutcome;

TEST(DriverInstaller, OutcomesMapToTheirResults) {
    struct Case {
        Outcome outcome;
        int result;
    };
    const Case cases[] = {
        {{Outcome::NoLibrary, false, 0}, -1},
        {{Outcome::NoFunction, false, 0}, -2},
        {{Outcome::Called, true, 0}, 0},
        {{Outcome::Called, false, 2}, -4},     // file not found
        {{Outcome::Called, false, 5}, -3},     // access denied
        {{Outcome::Called, false, 1004}, -5},  // invalid flags
        {{Outcome::Called, false, 87}, -3},    // anything else
        {{Outcome::Called, false, 0}, -3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(driverInstallResult(c.outcome), c.result) << c.outcome.stage << " " << c.outcome.error;
}

TEST(DriverInstaller, NativelyThereIsNoInstallationLibrary) {
    EXPECT_EQ(installDriver("driver.inf"), -1);
}

}  // namespace
