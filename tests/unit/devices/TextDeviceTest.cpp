// The text-line devices: line grammar, identification fields, the CDU terminals'
// side tables, greeting, CLR release and screen lines, the I/O controller.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DeviceTestSupport.h"
#include "TestFolder.h"
#include "TestLog.h"
#include "interface/core/Core.h"
#include "interface/devices/DeviceFmcTerminal737.h"
#include "interface/devices/DeviceFmcTerminal777.h"
#include "interface/devices/DeviceFmcTerminalA320.h"
#include "interface/devices/DeviceIoController.h"

namespace {

// Checks devices that talk in lines of text, from single lines up to whole devices on a fake
// connection. parseLine() turns a line into one event, within the index limits its caller gives.
// initialize() reads the descriptor's fields into name, serial, versions and side, and the side
// then selects which CDU's ids fill the inventory, so a descriptor must be set first. Outgoing
// lamp, value and screen lines are compared as exact text, and the log tests add a folder and a
// log.
struct LineCase {
    const char* line;
    bool event;
    Event expected = {0, 0, 0};
};

// The three counts are exclusive limits: 69 switches accept indexes 0 to 68. A count of 0 turns
// that kind of line off, however well formed it is.
void checkLines(const LineCase* cases, std::size_t count, int switches, int axes, int values) {
    for (std::size_t i = 0; i < count; ++i) {
        const LineCase& c = cases[i];
        // Starting at -1 shows that a refused line must set all three outputs to 0 and not just
        // leave them alone.
        int type = -1, index = -1, value = -1;
        const int result = IPDevice::parseLine(c.line, switches, axes, values, type, index, value);
        EXPECT_EQ(result, c.event ? 1 : 0) << '"' << c.line << '"';
        EXPECT_EQ(Event(type, index, value), c.event ? c.expected : Event(0, 0, 0)) << '"' << c.line << '"';
    }
}

// KEY:n can only say pressed, so its value is 1, while Kn=v carries both states. A trailing
// carriage return is accepted, and a number too big for an int is refused like other bad indexes.
TEST(TextLines, TerminalKeys) {
    const LineCase cases[] = {
        {"KEY:12", true, {2, 12, 1}},   {"KEY:29", true, {2, 29, 1}},  {"KEY:68", true, {2, 68, 1}},
        {"KEY:12\r", true, {2, 12, 1}}, {"K3=1", true, {2, 3, 1}},     {"K3=0", true, {2, 3, 0}},
        {"K3=1\r", true, {2, 3, 1}},    {"KEY:", false},               {"KEY:200", false},
        {"KEY:69", false},              {"KEY:-1", false},             {"KEY:99999999999", false},
        {"KEYS:1", false},              {"K3", false},                 {"K3=", false},
        {"K=1", false},                 {"K70=1", false},              {"K-1=1", false},
        {"A3=512", false},              {"V0=1", false},               {"X1=1", false},
        {"", false},                    {"KA", false},
    };
    checkLines(cases, std::size(cases), 69, 0, 0);
}

TEST(TextLines, ControllerAxesAndSwitches) {
    const LineCase cases[] = {
        {"A3=512", true, {6, 3, 512}}, {"A0=-20", true, {6, 0, -20}}, {"A3=0", true, {6, 3, 0}},
        {"A9=1\r", true, {6, 9, 1}},   {"A10=1", false},              {"K2=1", true, {2, 2, 1}},
        {"K2=0", true, {2, 2, 0}},     {"KEY:8", true, {2, 8, 1}},    {"K9=1", false},
        {"V1=3", false},
    };
    checkLines(cases, std::size(cases), 9, 10, 0);
    // The same V1=3 that was refused above passes once the device has two values, 0 and 1.
    const LineCase values[] = {{"V1=3", true, {9, 1, 3}}, {"V2=3", false}};
    checkLines(values, std::size(values), 0, 0, 2);
}

TEST(Identification, VersionDigits) {
    struct Case {
        const char* text;
        std::uint16_t hardware, firmware;
    };
    // Digits are taken by position, not by splitting at dots. In "1.234" the hardware version
    // takes the fifth character, giving 0x0124, and the firmware version the fourth, giving
    // 0x0123; in "1.2.3" both arrive at 3. With fewer than five characters the third digit is 0,
    // so "1.23" is 0x0120 and "1.05" is 0x0100.
    const Case cases[] = {
        {"1.2.3", 0x0123, 0x0123}, {"1.0.1", 0x0101, 0x0101}, {"1.234", 0x0124, 0x0123},
        {"1.23", 0x0120, 0x0120},  {"1.05", 0x0100, 0x0100},  {"2.1", 0x0210, 0x0210},
        {"1", 0, 0},               {"", 0, 0},                {"0.0.0", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IPDevice::hardwareVersion(c.text), c.hardware) << c.text;
        EXPECT_EQ(IPDevice::firmwareVersion(c.text), c.firmware) << c.text;
    }
}

TEST(Identification, FieldsAfterTheName) {
    IdentificationFields f;
    ASSERT_TRUE(IPDevice::parseIdentification(
        "Kestrova FMT alias=FO serial=1234567 hwver=1.0.1 swver=1.05 type=1", f));
    EXPECT_STREQ(f.alias, "FO");
    EXPECT_STREQ(f.serial, "1234567");
    EXPECT_STREQ(f.hwver, "1.0.1");
    EXPECT_STREQ(f.swver, "1.05");
    EXPECT_EQ(f.type, 1);

    IdentificationFields partial;
    ASSERT_TRUE(IPDevice::parseIdentification("Kestrova IOC alias=PANEL serial=42", partial));
    EXPECT_STREQ(partial.alias, "PANEL");
    EXPECT_STREQ(partial.serial, "42");
    EXPECT_STREQ(partial.hwver, "0.0.0");
    EXPECT_STREQ(partial.swver, "0.00");
    EXPECT_EQ(partial.type, 0);

    // A bare name has no fields, so parsing reports false, and the defaults stay in place.
    IdentificationFields none;
    EXPECT_FALSE(IPDevice::parseIdentification("Kestrova FMT", none));
    EXPECT_STREQ(none.alias, "UNKNOWN");
    EXPECT_STREQ(none.serial, "00000000");
}

// The side counts from 0 here, so type=1 means the second CDU. The switch, lamp and data ids must
// all move to the CDU2 set together.
TEST(Terminal, SecondCduFromTheIdentification) {
    DeviceFmcTerminal737 cdu;
    attach(cdu).setDescriptor("Kestrova FMT alias=FO serial=1234567 hwver=1.0.1 swver=1.05 type=1");
    EXPECT_EQ(cdu.initialize(), 1);
    EXPECT_STREQ(cdu.modelName, "FO");
    EXPECT_STREQ(cdu.serial, "1234567");
    EXPECT_EQ(cdu.hwVersion, 0x0101);
    EXPECT_EQ(cdu.swVersion, 0x0100);
    EXPECT_EQ(cdu.side, 1);
    ASSERT_EQ(cdu.inventory.switches.size(), 69u);
    EXPECT_EQ(cdu.inventory.switches[0].id, tok::CDU2_KEY_A);
    EXPECT_EQ(cdu.inventory.switches[29].id, tok::CDU2_KEY_CLR);
    EXPECT_EQ(cdu.inventory.switches[44].id, tok::CDU2_KEY_CLB);
    EXPECT_EQ(cdu.inventory.switches[68].id, tok::CDU2_KEY_LSK6);
    EXPECT_EQ(cdu.inventory.leds[0].id, tok::CDU2_EXEC);
    EXPECT_EQ(cdu.inventory.leds[4].id, tok::CDU2_FAIL);
    EXPECT_EQ(cdu.inventory.data[0].id, tok::CDU2_TITLE);
    EXPECT_EQ(cdu.inventory.data[13].id, tok::CDU2_SCRATCHPAD);
}

// Without fields, or without a connection, initialize() returns 0; without fields the built-in
// identity stays. Long fields are cut, the alias to 15 characters and the serial to 7. Fields are
// read in a fixed order, so a type behind missing versions is not reached and the terminal stays
// the first CDU.
TEST(Terminal, IdentityWithoutFieldsOrWithLongOnes) {
    DeviceFmcTerminal737 plain;
    attach(plain).setDescriptor("Kestrova FMT");
    EXPECT_EQ(plain.initialize(), 0);
    EXPECT_STREQ(plain.modelName, "FMT737");
    EXPECT_STREQ(plain.serial, "0000001");
    EXPECT_EQ(plain.hwVersion, 0x0100);
    EXPECT_EQ(plain.swVersion, 0x0100);
    EXPECT_EQ(plain.inventory.switches[0].id, tok::CDU1_KEY_A);
    EXPECT_EQ(plain.initialize(), 0);

    DeviceFmcTerminal737 noConnection;
    EXPECT_EQ(noConnection.initialize(), 0);

    DeviceFmcTerminal737 longer;
    attach(longer).setDescriptor("Kestrova FMT alias=ABCDEFGHIJKLMNOPQRST serial=123456789 type=7");
    EXPECT_EQ(longer.initialize(), 1);
    EXPECT_STREQ(longer.modelName, "ABCDEFGHIJKLMNO");
    EXPECT_STREQ(longer.serial, "1234567");
    EXPECT_EQ(longer.hwVersion, 0);  // the field's default "0.0.0"
    EXPECT_EQ(longer.side, 0);       // type comes after the missing versions
    EXPECT_EQ(longer.inventory.switches[0].id, tok::CDU1_KEY_A);
}

// The 777 layout has ids for a third CDU and the 737 layout does not, so there type=2 falls back
// to the first. Index 44 is DEPARR on the 777 terminal but CLB on the 737 one.
TEST(Terminal, LayoutsAndTheirOtherCdus) {
    DeviceFmcTerminal777 third;
    attach(third).setDescriptor("Kestrova FMT7 alias=C serial=1 hwver=1.0.0 swver=1.00 type=2");
    third.initialize();
    EXPECT_EQ(third.inventory.switches[44].id, tok::CDU3_KEY_DEPARR);
    EXPECT_EQ(third.inventory.switches[53].id, tok::CDU3_KEY_NAVRAD);
    EXPECT_EQ(third.inventory.leds[1].id, tok::CDU3_MSG);
    EXPECT_EQ(third.inventory.data[7].id, tok::CDU3_DLINE1);

    DeviceFmcTerminal737 noThird;
    attach(noThird).setDescriptor("Kestrova FMT alias=C serial=1 hwver=1.0.0 swver=1.00 type=2");
    noThird.initialize();
    EXPECT_EQ(noThird.inventory.switches[0].id, tok::CDU1_KEY_A);

    DeviceFmcTerminalA320 a320;
    ASSERT_EQ(a320.inventory.switches.size(), 74u);
    EXPECT_EQ(a320.inventory.switches[28].id, tok::CDU1_KEY_OVFLY);
    EXPECT_EQ(a320.inventory.switches[59].id, tok::NOT_MAPPED);
    EXPECT_EQ(a320.inventory.switches[73].id, tok::CDU1_KEY_DIM);
    attach(a320).setDescriptor("Kestrova FMTA320 alias=F serial=1 hwver=1.0.0 swver=1.00 type=1");
    a320.initialize();
    // Every key of the second A320 CDU does what its label says, or nothing.
    EXPECT_EQ(a320.inventory.switches[26].id, tok::CDU2_KEY_SLASH);
    EXPECT_EQ(a320.inventory.switches[27].id, tok::CDU2_KEY_SP);
    // OVFLY has an id for the first CDU but none for the second, so the key is unmapped instead of
    // keeping the first CDU's id.
    EXPECT_EQ(a320.inventory.switches[28].id, tok::NOT_MAPPED);
    EXPECT_EQ(a320.inventory.switches[29].id, tok::CDU2_KEY_CLR);
    EXPECT_EQ(a320.inventory.switches[40].id, tok::CDU2_KEY_0);
    EXPECT_EQ(a320.inventory.switches[53].id, tok::CDU2_KEY_LSK6);
    EXPECT_EQ(a320.inventory.switches[55].id, tok::CDU2_KEY_PROG);
    EXPECT_EQ(a320.inventory.switches[65].id, tok::CDU2_KEY_MENU);
    for (int i : {54, 56, 57, 58, 60, 61, 62, 63, 64, 66, 67, 68, 69, 70, 71, 72, 73})
        EXPECT_EQ(a320.inventory.switches[static_cast<std::size_t>(i)].id, tok::NOT_MAPPED) << i;
    // Sweeps the whole table for ids left over from the first CDU. It relies on the CDU2 ids lying
    // in one range from KEY_A to SCRATCHPAD.
    for (const SwitchRecord& key : a320.inventory.switches)
        EXPECT_TRUE(key.id == tok::NOT_MAPPED || (key.id >= tok::CDU2_KEY_A && key.id <= tok::CDU2_SCRATCHPAD));
    EXPECT_EQ(a320.inventory.leds[0].id, tok::CDU2_EXEC);
}

// CLR is switch 29. Its press is followed by a release in the same poll, whether it came as KEY:29
// or K29=1; key 12 gets no such release. The bad line gives no event and does not disturb later
// polls.
TEST(Terminal, ClrKeyIsAlsoReleased) {
    DeviceFmcTerminal737 cdu;
    FakeComm& comm = attach(cdu);
    comm.pushLine("KEY:12");
    comm.pushLine("KEY:29");
    comm.pushLine("K29=1");
    comm.pushLine("garbage");
    EXPECT_EQ(poll(cdu), (Events{{2, 12, 1}}));
    EXPECT_EQ(poll(cdu), (Events{{2, 29, 1}, {2, 29, 0}}));
    EXPECT_EQ(poll(cdu), (Events{{2, 29, 1}, {2, 29, 0}}));
    EXPECT_EQ(poll(cdu, 3), Events{});
}

// Sending fails with 0 until a connection is attached. Indexes are padded to two digits and lines
// end in CR LF. Backlight reports success yet writes nothing, so the count stays at three.
TEST(Terminal, LampAndValueLines) {
    DeviceFmcTerminal737 cdu;
    EXPECT_EQ(cdu.setLed(3, 1), 0);
    FakeComm& comm = attach(cdu);
    EXPECT_EQ(cdu.setLed(3, 1), 1);
    EXPECT_EQ(cdu.setAnalog(2, -5), 1);
    EXPECT_EQ(cdu.setLed(12, 0), 1);
    EXPECT_EQ(comm.text(), "LED03:1\r\nV02=-5\r\nLED12:0\r\n");
    EXPECT_EQ(cdu.setBacklight(5), 1);
    EXPECT_EQ(cdu.setChannel(1, 1), 0);
    EXPECT_EQ(cdu.flush(), 0);
    EXPECT_EQ(comm.writes.size(), 3u);
}

class TerminalLog : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so the folder is there before the
    // log starts and until it is gone.
    TestFolder folder;
    TestLog testLog;
};

// Percent signs must reach the terminal unchanged, so the text is not treated as a format; in the
// log each one is written as a dollar sign. The first line is sent before logging is switched on
// and must not be logged. The 200 characters are cut to a message of 128 bytes.
TEST_F(TerminalLog, ScreenLinesGoWholeAndAreLoggedWithFmtlog) {
    DeviceFmcTerminal737 cdu;
    FakeComm& comm = attach(cdu);
    cdu.sendText(3, "LINE01:100% N1");
    cdu.settings.cduLineLogging = true;
    cdu.sendText(0, "LINE02:50%%");
    cdu.sendText(0, std::string(200, 'x').c_str());
    ASSERT_EQ(comm.writes.size(), 3u);
    EXPECT_EQ(std::string(comm.writes[0].begin(), comm.writes[0].end()), "LINE01:100% N1\n");
    EXPECT_EQ(std::string(comm.writes[1].begin(), comm.writes[1].end()), "LINE02:50%%\n");
    EXPECT_EQ(comm.writes[2].size(), 128u);
    const std::string log = TestLog::text();
    EXPECT_EQ(log.find("LINE01"), std::string::npos);
    EXPECT_NE(log.find(" - DeviceFmcTerminal - LINE02:50$$ \r\n"), std::string::npos) << log;

    DeviceIoController ioc;
    FakeComm& iocComm = attach(ioc);
    ioc.sendText(0, "LINE03:5%");
    EXPECT_EQ(iocComm.text(), "LINE03:5%\n");
    EXPECT_EQ(TestLog::text().find("LINE03"), std::string::npos);
}

// The version text is padded on the left to a minimum width. At 16 characters it gets 4 spaces in
// the terminal's field of 20 and 1 in the controller's field of 17. The last text has 24
// characters, so it gets no padding and its line simply grows.
TEST_F(TerminalLog, GreetingScreens) {
    // The device manager gives every device the program's version text.
    const std::string version = " Version 1.2.3.4";
    DeviceFmcTerminal737 cdu;
    cdu.versionText = version;
    FakeComm& comm = attach(cdu);
    EXPECT_EQ(cdu.markConnected(), 1);
    EXPECT_EQ(cdu.connected, 1);
    ASSERT_EQ(comm.writes.size(), 4u);
    auto line = [&comm](std::size_t i) { return std::string(comm.writes[i].begin(), comm.writes[i].end()); };
    EXPECT_EQ(line(0), "LINE04:        CONNECTED       \n");
    EXPECT_EQ(line(1), "LINE06:     TO  KRINTERFACE    \n");
    EXPECT_EQ(line(2), "LINE08:  " + std::string(4, ' ') + " Version 1.2.3.4   \n");  // 20 wide
    EXPECT_EQ(line(3), "LINE12:<DISCONNECT             \n");
    EXPECT_EQ(line(0).size(), 32u);
    EXPECT_EQ(line(3).size(), 32u);

    DeviceIoController ioc;
    ioc.versionText = version;
    FakeComm& iocComm = attach(ioc);
    ioc.markConnected();
    EXPECT_EQ(iocComm.text(), "LINE04:        CONNECTED       \nLINE06:     TO  KRINTERFACE    \n"
                              "LINE08:    " + std::string(1, ' ') + " Version 1.2.3.4   \n"  // 17 wide
                              "LINE12:<DISCONNECT             \n");

    DeviceIoController wide;
    wide.versionText = " Version 100.200.300.400";
    FakeComm& wideComm = attach(wide);
    wide.markConnected();
    EXPECT_EQ(std::string(wideComm.writes[2].begin(), wideComm.writes[2].end()),
              "LINE08:    " + std::string(" Version 100.200.300.400") + "   \n");  // never cut
}

TEST(Controller, IdentityInventoryAndEvents) {
    DeviceIoController ioc;
    EXPECT_STREQ(ioc.modelName, "IOC");
    EXPECT_STREQ(ioc.displayName, "");
    EXPECT_EQ(ioc.inventory.axes.size(), 10u);
    EXPECT_EQ(ioc.inventory.axes[1].id, tok::AXIS_RUDDER);
    EXPECT_EQ(ioc.inventory.switches[2].id, tok::CTRL_GEARUP);
    EXPECT_EQ(ioc.inventory.leds[0].id, tok::CTRL_GEARPOS);
    FakeComm& comm = attach(ioc);
    comm.setDescriptor("Kestrova IOC alias=THROTTLE serial=0000042 hwver=2.0.0 swver=2.13 type=0");
    EXPECT_EQ(ioc.initialize(), 1);
    EXPECT_STREQ(ioc.modelName, "THROTTLE");
    EXPECT_EQ(ioc.swVersion, 0x0210);  // a third digit needs 5 characters
    // With ten axes A9 is the last, so A10=1 vanishes and four lines give three events.
    comm.pushLine("A3=512");
    comm.pushLine("A10=1");
    comm.pushLine("K2=1");
    comm.pushLine("K2=0");
    EXPECT_EQ(poll(ioc, 5), (Events{{6, 3, 512}, {2, 2, 1}, {2, 2, 0}}));
    EXPECT_EQ(ioc.setLed(0, 1), 1);
    EXPECT_EQ(comm.text(), "LED00:1\r\n");
}

}  // namespace
