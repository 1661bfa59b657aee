// The device-kind table and how a received descriptor finds its row.
#include <gtest/gtest.h>

#include <string>

#include "interface/devices/DeviceKinds.h"

namespace {

struct DescriptorCase {
    const char* received;
    int kind;  // 0: no row
};

TEST(DeviceKinds, DescriptorFindsTheFirstRowItBegins) {
    const std::string tooLong(70, 'K');
    const DescriptorCase cases[] = {
        {"Kestrova APL737", 1},
        {"Kestrova APL737R", 2},       // the APL737 row has ended over 16 characters
        {"Kestrova CRD737", 3},
        {"Kestrova NRD737", 4},
        {"Kestrova DSP737", 6},
        {"Kestrova IBD737", 7},
        {"Kestrova GDP190", 9},
        {"Kestrova FMT", 11},          // a CDU with its alias part cut off: FMT before FMT7
        {"Kestrova FMT ", 11},
        {"Kestrova FMT7", 12},
        {"Kestrova FMTA320", 13},
        {"Kestrova IOC", 14},
        {"Kestrova Multi I/O Unit", 15},
        {"Kestrova APL", 1},           // any beginning of a row's descriptor
        {"Kestrova FMT737", 0},        // the older CDU model
        {"Kestrova APL737X", 0},
        {"kestrova APL737", 0},
        {"", 0},                       // nothing came: no row, not the first one
        {tooLong.c_str(), 0},
    };
    for (const DescriptorCase& c : cases) {
        const DeviceKind* kind = findDeviceKind(c.received);
        EXPECT_EQ(kind ? kind->id : 0, c.kind) << '"' << c.received << '"';
    }
    EXPECT_EQ(findDeviceKind(nullptr), nullptr);
}

TEST(DeviceKinds, TableHoldsFourteenRowsWithTheirModels) {
    ASSERT_EQ(kDeviceKinds.size(), 14u);
    EXPECT_STREQ(deviceKindById(15)->model, "IOX");
    EXPECT_STREQ(deviceKindById(11)->descriptor, "Kestrova FMT ");
    EXPECT_EQ(deviceKindById(10), nullptr);
    int previous = 0;
    for (const DeviceKind& k : kDeviceKinds) {
        EXPECT_GT(k.id, previous);  // searched in id order
        previous = k.id;
        EXPECT_LE(std::string(k.model).size(), 15u);
    }
}

}  // namespace
