// The multi I/O unit's profile file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DeviceTestSupport.h"
#include "TestFolder.h"
#include "TestLog.h"
#include "interface/devices/DeviceMultiIo.h"

namespace {

// A test writes the profile first and creates the device afterwards, because the constructor is
// what reads the file.
class MultiIoProfile : public ::testing::Test {
protected:
    void profile(const std::string& text) {
        std::filesystem::create_directory("profiles");
        folder.write("profiles/iox.cfg", text);
    }
    TestFolder folder;
    TestLog testLog;
};

// The second field chooses the element type (0 LED, 1 rotary, 2 switch, 6 axis, 8 servo) and the
// third the position in that list. A refused line leaves its position as it was and does not stop
// the lines after it.
TEST_F(MultiIoProfile, LinesGiveTheirPositionsTokens) {
    const std::string longName(40, 'A');
    profile(
        "// the gear lever\r\n"
        "1,2,5,MIP_GEARUP\r\n"
        "\r\n"
        "/2,2,6,MIP_GEARDOWN\n"
        "0,3,70,MIP_OUT01\n"             // only 64 LEDs
        "0,3,63,MIP_OUT01\n"
        "0,2,7\n"                        // no token name
        "0,2,8,mip_gearup\n"             // names are case-sensitive
        "0,2,9,NO_SUCH_TOKEN\n"
        "0,2,10," + longName + "\n"      // longer than any token name
        "0,1,5,MCP_HDGSEL trailing words\n"
        "0,6,0,AXIS_THROTTLE\n"
        "0,8,2,MIP_FLAPPOS\n"
        "0,9,0,MCP_HDG\n"                // no such element type
        "0,1,6,MCP_HDG\n"                // 6 rotaries
        "0,2,-1,MCP_HDG\n"
        "x,2,11,MCP_HDG\n"
        "0,2,12,MIP_GEARUP\n"
        "0,2,12,MIP_GEARDOWN\n"          // a later line wins
        "0,2,13,MCP_HDG");               // the last line needs no line feed
    DeviceMultiIo iox;
    EXPECT_EQ(iox.inventory.switches[5].id, tok::MIP_GEARUP);
    // One slash at the start is enough to keep a line from being used.
    EXPECT_EQ(iox.inventory.switches[6].id, tok::NOT_MAPPED);
    EXPECT_EQ(iox.inventory.leds[63].id, tok::MIP_OUT01);
    EXPECT_EQ(iox.inventory.switches[7].id, tok::NOT_MAPPED);
    EXPECT_EQ(iox.inventory.switches[8].id, tok::NOT_MAPPED);
    EXPECT_EQ(iox.inventory.switches[9].id, tok::NOT_MAPPED);
    EXPECT_EQ(iox.inventory.switches[10].id, tok::NOT_MAPPED);
    // The name ends at the blank, so the words after it do no harm.
    EXPECT_EQ(iox.inventory.rotaries[5].id, tok::MCP_HDGSEL);
    EXPECT_EQ(iox.inventory.axes[0].id, tok::AXIS_THROTTLE);
    EXPECT_EQ(iox.inventory.servos[2].id, tok::MIP_FLAPPOS);
    EXPECT_EQ(iox.inventory.switches[11].id, tok::NOT_MAPPED);
    EXPECT_EQ(iox.inventory.switches[12].id, tok::MIP_GEARDOWN);
    EXPECT_EQ(iox.inventory.switches[13].id, tok::MCP_HDG);
    int bound = 0;
    for (const SwitchRecord& s : iox.inventory.switches) bound += s.id != 0;
    // Switches 5, 12 and 13. The total also catches a token that landed at a position not checked
    // above.
    EXPECT_EQ(bound, 3);
    EXPECT_NE(TestLog::text().find(" - DeviceMultiIo - Loading profile config ... \r\n"), std::string::npos);
    EXPECT_EQ(TestLog::text().find("Not able to open profile config"), std::string::npos);
}

TEST_F(MultiIoProfile, LongLinesAreReadInPiecesOf63) {
    // 63 characters end inside the name; the rest of the line is a piece of its own.
    const std::string first = "1,2,20,MIP_GEARUP" + std::string(46, ' ');
    // "1,2,20,MIP_GEARUP" has 17 characters, and 46 blanks make 63. The text joined on without a
    // line feed therefore starts exactly where the next piece does.
    ASSERT_EQ(first.size(), 63u);
    profile("0,2,22,MCP_HDG\n" + first + "0,2,21,MIP_GEARDOWN\n" + "1,2,22," + std::string(56, 'B') +
            "0,2,23,MCP_HDG\n");
    DeviceMultiIo iox;
    EXPECT_EQ(iox.inventory.switches[20].id, tok::MIP_GEARUP);
    EXPECT_EQ(iox.inventory.switches[21].id, tok::MIP_GEARDOWN);  // the second piece is a line
    // Its line is 7 + 56 = 63 characters long, again a full piece. An unknown name clears what an
    // earlier line had set.
    EXPECT_EQ(iox.inventory.switches[22].id, tok::NOT_MAPPED);    // a 56-character name replaced MCP_HDG
    EXPECT_EQ(iox.inventory.switches[23].id, tok::MCP_HDG);
}

TEST_F(MultiIoProfile, MissingFileLeavesEveryPositionUnbound) {
    // No profile was written, so the constructor finds no file. The list sizes must be right all
    // the same, as they do not depend on it.
    DeviceMultiIo iox;
    EXPECT_EQ(iox.inventory.leds.size(), 64u);
    EXPECT_EQ(iox.inventory.switches.size(), 64u);
    EXPECT_EQ(iox.inventory.rotaries.size(), 6u);
    EXPECT_EQ(iox.inventory.servos.size(), 6u);
    EXPECT_EQ(iox.inventory.axes.size(), 6u);
    for (const SwitchRecord& s : iox.inventory.switches) EXPECT_EQ(s.id, 0);
    EXPECT_STREQ(iox.displayName, "Multi I/O Unit");
    EXPECT_NE(TestLog::text().find(" - DeviceMultiIo - Not able to open profile config \r\n"), std::string::npos);
}

}  // namespace
