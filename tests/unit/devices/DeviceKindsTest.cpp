// The device-kind table and how a received descriptor finds its row; the
// firmware table and how a stored model finds its row.
#include <gtest/gtest.h>

#include <string>

#include "interface/devices/DeviceKinds.h"

namespace {

struct DescriptorCase {
    const char* received;
    int kind;  // 0: no row
};

TEST(DeviceKinds, DescriptorFindsTheFirstRowWhoseWholeNameItHolds) {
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
        {"Kestrova APL", 0},           // less than the maker's word and a whole kind name
        {"K", 0},
        {"Kestrova ", 0},
        {"Kestrova Multi I/O", 0},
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

TEST(PanelFirmware, StoredModelAndVersionSayWhatDiffers) {
    struct Case {
        const char* model;
        std::uint16_t firmware;
        bool shortInput, clearsChannel7, encoderInByte2;
    };
    const Case cases[] = {
        {"APL737E", 0x0102, true, false, false},
        {"APL737E", 0x0103, false, false, false},  // not the APL737 row: 0x0103 is below its 0x0127
        {"APL737", 0x0126, true, false, false},
        {"APL737", 0x0127, false, true, false},
        {"APL737", 0xFFFF, false, true, false},
        {"DSP737", 0x0123, true, false, false},
        {"DSP737", 0x0124, false, false, false},
        {"IBD737", 0x0105, true, false, false},
        {"IBD737", 0x0106, false, false, false},
        {"GDP190", 0x0000, false, false, false},
        {"GDP190", 0x0101, false, false, false},
        {"GDP190", 0x0102, false, false, true},
        {"GDP190", 0xFFFF, false, false, true},
    };
    for (const Case& c : cases) {
        const PanelFirmware* row = findPanelFirmware(c.model);
        ASSERT_NE(row, nullptr) << c.model;
        EXPECT_STREQ(row->model, c.model);
        EXPECT_EQ(row->shortInput(c.firmware), c.shortInput) << c.model << ' ' << c.firmware;
        EXPECT_EQ(row->clearsChannel7(c.firmware), c.clearsChannel7) << c.model << ' ' << c.firmware;
        EXPECT_EQ(row->namesEncoderInByte2(c.firmware), c.encoderInByte2) << c.model << ' ' << c.firmware;
    }
}

TEST(PanelFirmware, OnlyTheWholeStoredNameFindsARow) {
    // Kinds whose firmware differs in nothing, beginnings and longer names, and
    // another case all find none.
    for (const char* model : {"APL737R", "NRD737", "IOX", "APL73", "APL737EX", "gdp190", ""})
        EXPECT_EQ(findPanelFirmware(model), nullptr) << '"' << model << '"';
    EXPECT_EQ(findPanelFirmware(nullptr), nullptr);
}

}  // namespace
