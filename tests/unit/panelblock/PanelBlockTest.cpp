// The control-panel block is laid out field by field, little-endian.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "interface/panelblock/PanelMemory.h"

namespace {

// Reads the raw bytes and not the getters, because the panel is another process that relies on
// these exact offsets; a setter and getter wrong in the same way would pass a round trip.
TEST(PanelBlock, FieldsLandAtTheirOffsets) {
    PanelBlock b;
    b.setSimulatorPath(Simulator::FSX, "C:\\FSX");
    b.setActiveSimulator(Simulator::Prepar3D);
    b.setAircraftTitle(std::string(300, 'T').c_str());
    b.setProfileId(-1);
    b.setDeviceCount(2);
    b.setDeviceRow(1, "APL737 MCP", 0x0103, 0x0205, 2);
    const auto& m = b.bytes();
    // The header takes 1283 bytes and the 32 device rows 141 each: 1283 + 32 * 141 = 5795.
    EXPECT_EQ(m.size(), 5795u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&m[512]), "C:\\FSX");
    EXPECT_EQ(m[1024], 10);  // Prepar3D shows as a SimConnect simulator
    b.setActiveSimulator(std::nullopt);
    EXPECT_EQ(m[1024], 0);
    b.setActiveSimulator(Simulator::FSX);
    EXPECT_EQ(m[1024], 10);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(&m[1025])), 255u);  // cut, terminated
    // The profile is one signed byte, so -1, no profile, is stored as 0xFF.
    EXPECT_EQ(m[1281], 0xFF);
    EXPECT_EQ(m[1282], 2);
    // Row 1 starts one row length after the first, at 1424.
    const std::size_t row = 1283 + 141;
    EXPECT_EQ(m[row], 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(&m[row + 1]), "APL737 MCP");
    // The hardware version is four bytes, lowest first, so 0x0103 is stored as 03 01 00 00.
    EXPECT_EQ((std::vector<int>{m[row + 129], m[row + 130], m[row + 131], m[row + 132]}),
              (std::vector<int>{0x03, 0x01, 0, 0}));
    EXPECT_EQ(m[row + 133], 0x05);
    EXPECT_EQ(m[row + 137], 2);
    for (std::size_t i = 1283; i < row; ++i) ASSERT_EQ(m[i], 0) << i;  // slot 0 untouched
    b.setDeviceSide(1, 1);
    EXPECT_EQ(m[row + 137], 1);
    b.setDeviceSide(40, 1);  // outside the block: ignored
    b.clearDeviceRow(1);
    // Clearing must wipe the whole row, name and versions included, not just its first byte.
    for (std::size_t i = row; i < row + 141; ++i) ASSERT_EQ(m[i], 0) << i;
}

}  // namespace

namespace {

// Takes the reader's path: the bytes are copied into a second block with assign() and read through
// the getters.
TEST(PanelBlock, ACopyReadsBackEveryField) {
    PanelBlock written;
    written.setSimulatorPath(Simulator::FS2004, "D:\\FS9");
    written.setSimulatorPath(Simulator::FSX, "C:\\FSX");
    written.setActiveSimulator(Simulator::FS2004);
    written.setAircraftTitle("Boeing 737-800");
    written.setProfileId(11);
    written.setDeviceCount(1);
    written.setDeviceRow(3, "DSP Control 737", 0x0102, 0x0203, 2);

    PanelBlock copy;
    copy.assign(written.bytes().data(), written.bytes().size());
    EXPECT_EQ(copy.simulatorPath(Simulator::FS2004), "D:\\FS9");
    EXPECT_EQ(copy.simulatorPath(Simulator::FSX), "C:\\FSX");
    // Prepar3D has no path field of its own, and asking for it must not return the FSX path.
    EXPECT_EQ(copy.simulatorPath(Simulator::Prepar3D), "");
    EXPECT_EQ(copy.activeSimulator(), 9);
    EXPECT_EQ(copy.aircraftTitle(), "Boeing 737-800");
    EXPECT_EQ(copy.profileId(), 11);
    EXPECT_EQ(copy.deviceCount(), 1);
    PanelBlock::DeviceRow row;
    ASSERT_TRUE(copy.deviceRow(3, row));
    EXPECT_EQ(row.slot, 3);
    EXPECT_EQ(row.name, "DSP Control 737");
    EXPECT_EQ(row.hwVersion, 0x0102u);
    EXPECT_EQ(row.swVersion, 0x0203u);
    EXPECT_EQ(row.side, 2u);
    // Slots run from 0 to 31, so 32 and -1 are refused on either side of the range.
    EXPECT_FALSE(copy.deviceRow(32, row));
    EXPECT_FALSE(copy.deviceRow(-1, row));
    for (int r = 0; r < 32; ++r) EXPECT_EQ(copy.rowOccupied(r), r == 3) << r;

    written.setProfileId(-1);
    // 1282 bytes end with the profile byte at offset 1281. The count and rows after it still held
    // 1 and slot 3 from the first assign, so they must be zeroed, not left standing.
    copy.assign(written.bytes().data(), 1282);  // a short copy: the rest reads as zero
    EXPECT_EQ(copy.profileId(), -1);
    EXPECT_EQ(copy.deviceCount(), 0);
    EXPECT_FALSE(copy.rowOccupied(3));
}

// FSX and both older Prepar3D entries share code 10, so a code cannot always be turned back into
// one simulator.
TEST(PanelBlock, EachSimulatorHasItsActiveCode) {
    // The seed's simulators keep their codes; each 64-bit simulator has its own.
    const std::pair<std::optional<Simulator>, int> cases[] = {
        {std::nullopt, 0},          {Simulator::FS2004, 9},     {Simulator::FSX, 10},
        {Simulator::Prepar3D, 10},  {Simulator::Prepar3DV2, 10}, {Simulator::Prepar3D64, 11},
        {Simulator::MSFS2020, 12},  {Simulator::MSFS2024, 13},  {Simulator::XPlane, 14},
    };
    for (const auto& [simulator, code] : cases) {
        PanelBlock block;
        block.setActiveSimulator(simulator);
        EXPECT_EQ(block.activeSimulator(), code) << (simulator ? simulatorShortName(*simulator) : "none");
    }
}

TEST(PanelBlock, TextsWithoutTerminatorStayInsideTheirField) {
    // A block written by someone else: every byte set.
    std::vector<std::uint8_t> raw(PanelBlock::kSize, 'A');
    PanelBlock copy;
    copy.assign(raw.data(), raw.size());
    // The path field is 512 bytes, and its last one is kept for the terminator even when the
    // writer left none.
    EXPECT_EQ(copy.simulatorPath(Simulator::FS2004).size(), 511u);
    EXPECT_EQ(copy.aircraftTitle().size(), 255u);
    PanelBlock::DeviceRow row;
    // Slot 31 is the last row, where a read past the field would also leave the block.
    ASSERT_TRUE(copy.deviceRow(31, row));
    EXPECT_EQ(row.name.size(), 127u);
    // Four bytes of 'A' (0x41) make this number: the getter passes an unknown side on as it
    // stands.
    EXPECT_EQ(row.side, 0x41414141u);
}

}  // namespace
