// The control-panel block is laid out field by field, little-endian.
#include <gtest/gtest.h>

#include <cstring>

#include "interface/core/PanelMemory.h"

namespace {

// Fills one block through its setters, then reads the raw bytes at fixed offsets, so a field that
// moves or changes size fails here. An overlong title, a negative profile and a slot past the end
// cover the limits.
TEST(PanelBlock, FieldsLandAtTheirOffsets) {
    PanelBlock b;
    b.setSimulatorPath(1, "C:\\FSX");
    b.setActiveSimulator(10);
    b.setAircraftTitle(std::string(300, 'T').c_str());
    b.setProfileId(-1);
    b.setDeviceCount(2);
    b.setDeviceRow(1, "APL737 MCP", 0x0103, 0x0205, 2);
    const auto& m = b.bytes();
    EXPECT_EQ(m.size(), 5795u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&m[512]), "C:\\FSX");
    EXPECT_EQ(m[1024], 10);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(&m[1025])), 255u);  // cut, terminated
    // The profile takes one byte, so -1 is stored as 0xFF.
    EXPECT_EQ(m[1281], 0xFF);
    EXPECT_EQ(m[1282], 2);
    // Rows are 141 bytes each from 1283, so slot 1 starts at 1424. The block has room for 32: 1283
    // + 32 * 141 = 5795.
    const std::size_t row = 1283 + 141;
    EXPECT_EQ(m[row], 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(&m[row + 1]), "APL737 MCP");
    EXPECT_EQ((std::vector<int>{m[row + 129], m[row + 130], m[row + 131], m[row + 132]}),
              (std::vector<int>{0x03, 0x01, 0, 0}));
    EXPECT_EQ(m[row + 133], 0x05);
    EXPECT_EQ(m[row + 137], 2);
    for (std::size_t i = 1283; i < row; ++i) ASSERT_EQ(m[i], 0) << i;  // slot 0 untouched
    b.setDeviceSide(1, 1);
    EXPECT_EQ(m[row + 137], 1);
    b.setDeviceSide(40, 1);  // outside the block: ignored
    b.clearDeviceRow(1);
    for (std::size_t i = row; i < row + 141; ++i) ASSERT_EQ(m[i], 0) << i;
}

}  // namespace
