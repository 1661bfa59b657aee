// The ProSim737 profile: its tables, the values it shows on the MCP and the
// servo gauges, what its inputs write or send, and its two services on real
// loopback sockets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RecordingProfile.h"
#include "TestFolder.h"
#include "TestLog.h"
#include "interface/aircraft/AircraftMgr.h"
#include "interface/aircraft/BuiltInProfiles.h"
#include "interface/aircraft/prosim/PROSIM737.h"
#include "interface/base/Settings.h"
#include "net/NetTestSupport.h"
#include "platform/Window.h"

namespace {

using nettest::eventually;

// Each test has a runtime folder, so windows, of its own: ProSim737's windows
// shown by a test beside it are not taken for this one's.
class Prosim737Profile : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("KR_RUNTIME_DIR", (folder.path() + "/run").c_str(), 1);
    }
    void TearDown() override {
        for (platform::WindowHandle w : windows) platform::destroyWindow(w);
        unsetenv("KR_RUNTIME_DIR");
    }
    // A service of ProSim737 on loopback with its program's window.
    struct Service {
        platform::Socket listening;
        platform::Ipv4Endpoint endpoint;
        platform::Socket accept() {
            if (platform::waitReadable(listening.get(), 5000) <= 0) return {};
            return platform::Socket(platform::acceptSocket(listening.get()));
        }
    };
    Service service(const char* windowTitle) {
        Service s;
        s.listening = platform::Socket(platform::openTcpSocket());
        platform::bindSocket(s.listening.get(), platform::loopbackAddress(0));
        platform::listenSocket(s.listening.get(), 4);
        platform::localEndpoint(s.listening.get(), s.endpoint);
        windows.push_back(platform::createWindow({"TProsimStandIn", 0, 0}, windowTitle, nullptr));
        return s;
    }
    static std::string receive(const platform::Socket& peer, std::size_t length) {
        std::string text;
        char buffer[256];
        while (text.size() < length && platform::waitReadable(peer.get(), 5000) > 0) {
            const int n = platform::receiveBytes(peer.get(), buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }
    static const InputRow* input(const Aircraft& profile, std::uint32_t token, int position) {
        for (int i = 0; i < profile.inputCount; ++i)
            if (profile.inputTable[i].token == token && profile.inputTable[i].position == position)
                return &profile.inputTable[i];
        return nullptr;
    }

    TestFolder folder;
    TestLog testLog;
    std::vector<platform::WindowHandle> windows;
};

TEST_F(Prosim737Profile, TablesHoldTheirRowsInOrder) {
    Aircraft p(kPROSIM737Profile, std::make_unique<PROSIM737>());
    ASSERT_EQ(p.outputCount, 100);
    ASSERT_EQ(p.inputCount, 263);
    EXPECT_TRUE(p.moduleName[0] == '\0');
    EXPECT_EQ(p.fixedDataBase, 0u);

    struct OutputCase {
        int row;
        std::uint32_t token;
        std::uint8_t sourceKind;
        std::uint32_t offset;
        std::uint16_t flags;
        std::uint8_t size;
        double mask;
    };
    const OutputCase outputs[] = {
        {0, tok::CDU1_TITLE, kSourceLocal, 0, kFlagParameter, 4, 0},
        {13, tok::CDU1_SCRATCHPAD, kSourceLocal, 0, kFlagParameter, 4, 0},
        {14, tok::CDU1_EXEC, kSourceLocal, 0, kFlagInteger, 1, 0},
        {17, tok::CDU1_FAIL, kSourceLocal, 0, kFlagInteger, 1, 0},
        {18, tok::MIP_LIGHT, kSourceFSUIPC, 0x0D0C, kFlagBitTest, 2, 0x20},
        {19, tok::MCP_MACH, kSourceFSUIPC, 0x04F0, kFlagBitTest, 2, 0x8000},
        {21, tok::MCP_HIDEIAS, kSourceFSUIPC, 0x051C, kFlagBitTest, 2, 0x02},
        {22, tok::MCP_NEGVS, kSourceProfile, 0, kFlagInteger, 4, 0},
        {23, tok::OPMODE_VALUE, kSourceProfile, 0, kFlagInteger, 4, 0},
        {25, tok::MCP_VVSSEL, kSourceFSUIPC, 0x540C, kFlagInteger | kFlagSigned, 2, 0},
        {28, tok::MCP_VIAS, kSourceFSUIPC, 0x5406, kFlagInteger, 2, 0},
        {30, tok::MCP_CMDA, kSourceFSUIPC, 0x04F0, kFlagBitTest, 2, 0x01},
        {41, tok::MCP_AT, kSourceFSUIPC, 0x04F0, kFlagBitTest, 2, 0x800},
        {42, tok::MCP_VNAV, kSourceFSUIPC, 0x04F0, kFlagBitTest, 2, 0x4000},
        {46, tok::MCP_CWSB, kSourceFSUIPC, 0x5706, kFlagBitTest, 2, 0x08},
        {47, tok::MIP_FLAPPOS, kSourceFSUIPC, 0x0BE0, kFlagInteger, 4, 0},
        {48, tok::MIP_PBRKPOS, kSourceFSUIPC, 0x5708, kFlagInteger, 2, 0},
        {49, tok::MIP_YDPOS, kSourceFSUIPC, 0x036E, kFlagInteger | kFlagSigned, 1, 0},
        {50, tok::MIP_LGEARGREEN, kSourceFSUIPC, 0x5700, kFlagBitTest, 2, 0x01},
        {64, tok::MIP_STABOTRIM, kSourceFSUIPC, 0x5700, kFlagBitTest, 2, 0x4000},
        {80, tok::MIP_FOFIREWARN, kSourceFSUIPC, 0x5702, kFlagBitTest, 2, 0x8000},
        {92, tok::MIP_CAP6POVHT, kSourceFSUIPC, 0x5704, kFlagBitTest, 2, 0x800},
        {93, tok::CTRL_GEARPOS, kSourceSimVariable, 332, kFlagInteger, 4, 0},
        {99, tok::NAV1_ACTVDEC, kSourceProfile, 0, kFlagInteger, 2, 0},
    };
    for (const OutputCase& c : outputs) {
        const OutputRow& r = p.outputTable[c.row];
        SCOPED_TRACE(c.row);
        EXPECT_EQ(r.token, c.token) << token_name(r.token);
        EXPECT_EQ(r.sourceKind, c.sourceKind);
        if (c.sourceKind == kSourceFSUIPC || c.sourceKind == kSourceSimVariable) {
            EXPECT_EQ(r.address, c.offset);
        }
        if (c.sourceKind == kSourceLocal) {
            EXPECT_FALSE(p.blocks.bytes(r.local).empty());  // names bytes the profile has
        }
        EXPECT_EQ(r.flags, c.flags);
        EXPECT_EQ(r.size, c.size);
        EXPECT_EQ(r.parameter, c.mask);
    }

    struct InputCase {
        int row;
        std::uint32_t token;
        std::uint8_t actionKind, position;
        const char* text;               // kind 8 text payload
        std::uint32_t offset;           // kind 8 window offset, kind 3 offset
        std::uint32_t operation, bit;   // kind 3
    };
    const InputCase inputs[] = {
        {0, tok::SIM_PAUSE, kActionSimEvent, 1, nullptr, 0, 0, 0},
        {25, tok::CDU1_KEY_A, kActionProfile, 1, "A\n", 0, 0, 0},
        {51, tok::CDU1_KEY_SP, kActionProfile, 1, " \n", 0, 0, 0},
        {66, tok::CDU1_KEY_INITREF, kActionProfile, 1, "INIT_REF\n", 0, 0, 0},
        {73, tok::CDU1_KEY_DEPARR, kActionProfile, 1, "DEP_ARR\n", 0, 0, 0},
        {76, tok::CDU1_KEY_N1LIMIT, kActionProfile, 1, "N1\n", 0, 0, 0},
        {80, tok::CDU1_KEY_EXEC, kActionProfile, 1, "EXEC\n", 0, 0, 0},
        {81, tok::CDU1_KEY_RSK1, kActionProfile, 1, "LSKR1\n", 0, 0, 0},
        {87, tok::CDU1_KEY_LSK1, kActionProfile, 1, "LSKL1\n", 0, 0, 0},
        {93, tok::CDU1_KEY_CLR, kActionProfile, 1, "CLEAR\n", 0, 0, 0},
        {97, tok::MCP_VHDGSEL, kActionProfile, 0, nullptr, 0x5408, 0, 0},
        {99, tok::MCP_VVSSEL, kActionProfile, 0, nullptr, 0x540C, 0, 0},
        {100, tok::EFIS1_BARO, kActionProfile, 0, "EFIS1_BARO_ENC", 0, 0, 0},
        {107, tok::EFIS2_MINS, kActionProfile, 1, "EFIS2_MINS_ENC", 0, 0, 0},
        {108, tok::MCP_RFD, kActionFSUIPC, 0, nullptr, 0x5410, kOpToggleBit, 17},
        {123, tok::MCP_CWSA, kActionFSUIPC, 1, nullptr, 0x5410, kOpToggleBit, 12},
        {124, tok::MCP_CMDA, kActionFSUIPC, 1, nullptr, 0x5414, kOpToggleBit, 0},
        {129, tok::MCP_APDISC, kActionFSUIPC, 0, nullptr, 0x5414, kOpToggleBit, 9},
        {131, tok::MCP_TOGA, kActionFSUIPC, 1, nullptr, 0x5604, kOpToggleBit, 4},
        {133, tok::EFIS1_BAROIN, kActionFSUIPC, 1, nullptr, 0x5600, kOpFollow, 2},
        {163, tok::EFIS1_TERR, kActionFSUIPC, 1, nullptr, 0x5600, kOpFollow, 31},
        {166, tok::EFIS1_WXR, kActionFSUIPC, 1, nullptr, 0x5604, kOpFollow, 3},
        {168, tok::EFIS2_BAROIN, kActionFSUIPC, 1, nullptr, 0x5608, kOpFollow, 1},
        {174, tok::EFIS2_MINSRADIO, kActionFSUIPC, 1, nullptr, 0x5608, kOpFollow, 7},
        {201, tok::EFIS2_WXR, kActionFSUIPC, 1, nullptr, 0x560A, kOpFollow, 3},
        {217, tok::MIP_AUTOBRKMAX, kActionFSUIPC, 1, nullptr, 0x5620, kOpFollow, 30},
        {232, tok::MIP_FOWARNTEST, kActionFSUIPC, 1, nullptr, 0x5620, kOpFollow, 29},
        {252, tok::MIP_N1BOTH, kActionFSUIPC, 1, nullptr, 0x5624, kOpFollow, 19},
        {259, tok::MIP_SPDREFSET, kActionFSUIPC, 1, nullptr, 0x5624, kOpFollow, 29},
        {262, tok::MIP_FUELFRESET, kActionFSUIPC, 1, nullptr, 0x5628, kOpFollow, 3},
    };
    for (const InputCase& c : inputs) {
        const InputRow& r = p.inputTable[c.row];
        SCOPED_TRACE(c.row);
        EXPECT_EQ(r.token, c.token) << token_name(r.token);
        EXPECT_EQ(r.actionKind, c.actionKind);
        EXPECT_EQ(r.position, c.position);
        if (c.actionKind == kActionProfile) {
            EXPECT_EQ(r.profile.text ? std::string(r.profile.text) : std::string("-"), c.text ? c.text : "-");
            EXPECT_EQ(r.profile.number, c.offset);
        }
        if (c.actionKind == kActionFSUIPC) {
            EXPECT_EQ(r.offset.mode, kModeOperation);
            EXPECT_EQ(r.offset.size, 4u);
            EXPECT_EQ(r.offset.address, c.offset);
            EXPECT_EQ(r.offset.operation, c.operation);
            EXPECT_EQ(r.offset.operand, c.bit);
        }
    }
}

TEST_F(Prosim737Profile, ShowsTheMcpWindowsAndTheServoGauges) {
    const DeriveCase cases[] = {
        {"IAS window in Mach mode shows the Mach digits", {{tok::MCP_MACH, 1}, {tok::MCP_HIDEIAS, 0}},
         tok::MCP_VIAS, 178, 78, {}},
        {"IAS below 100 knots shows 100", {{tok::MCP_MACH, 0}, {tok::MCP_HIDEIAS, 0}}, tok::MCP_VIAS, 80, 100, {}},
        {"a blank IAS window passes the value", {{tok::MCP_MACH, 1}, {tok::MCP_HIDEIAS, 1}}, tok::MCP_VIAS, 80, 80, {}},
        {"Mach mode switches the IAS window", {{tok::MCP_VIAS, 178}}, tok::MCP_MACH, 1, 1, {{tok::MCP_VIAS, 78}}},
        {"Mach mode off", {{tok::MCP_VIAS, 80}}, tok::MCP_MACH, 0, 0, {{tok::MCP_VIAS, 100}}},
        {"heading in ProSim737's units", {}, tok::MCP_VHDGSEL, 49140, 270, {}},
        {"vertical speed in hundreds, negative: the sign shows", {{tok::MCP_HIDEVS, 0}}, tok::MCP_VVSSEL, -1000, -10,
         {{tok::MCP_NEGVS, 1}}},
        {"positive vertical speed: no sign", {{tok::MCP_HIDEVS, 0}}, tok::MCP_VVSSEL, 1500, 15, {{tok::MCP_NEGVS, 0}}},
        {"blank VS window: no sign", {{tok::MCP_VVSSEL, -1000}}, tok::MCP_HIDEVS, 1, 1, {{tok::MCP_NEGVS, 0}}},
        {"VS window shown again with a negative speed", {{tok::MCP_VVSSEL, -1000}}, tok::MCP_HIDEVS, 0, 0,
         {{tok::MCP_NEGVS, 1}}},
        {"operating mode is always 1", {}, tok::OPMODE_VALUE, 0, 1, {}},
        {"flaps 10 degrees: the middle of the travel", {}, tok::MIP_FLAPPOS, 4090, 20500, {}},
        {"yaw damper full left: the minimum", {}, tok::MIP_YDPOS, -127, 8500, {}},
        {"yaw damper full right: 254/255 of the travel", {}, tok::MIP_YDPOS, 127, 8500 + 24000.0 * 254 / 255, {}},
        {"pressure brake at half pressure", {}, tok::MIP_PBRKPOS, 512, 20500, {}},
        {"a lamp passes its bit", {}, tok::MCP_CMDA, 1, 1, {}},
    };
    for (const DeriveCase& c : cases) {
        Recording<PROSIM737> r;
        expectDerived(r, c);
    }
}

// The board's servo ends are those the profile was given (the core reads them
// from the settings file when it makes the profile).
TEST_F(Prosim737Profile, TheGaugesStandBetweenTheServoEndsItWasGiven) {
    ProsimServoCalibration servos;
    servos.brakeMin = 30000;
    servos.brakeMax = 10000;
    Recording<PROSIM737> r(Simulator::FSX, platform::loopbackAddress(ProsimSystemLink::kPort),
                           platform::loopbackAddress(PROSIM737CDU::kPort), servos);
    EXPECT_EQ(r.driver().calibration().brakeMin, 30000);
    EXPECT_EQ(r.driver().calibration().yawDamperMax, 32500);
    // A gauge mounted the other way round: half pressure is still the middle.
    EXPECT_DOUBLE_EQ(r.derive(tok::MIP_PBRKPOS, 512), 20000);
    EXPECT_DOUBLE_EQ(r.derive(tok::MIP_PBRKPOS, 0), 30000);
}

TEST_F(Prosim737Profile, WindowValuesAreWrittenToProsimsOffsets) {
    struct Case {
        std::uint32_t token;
        int elementType, value;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {tok::MCP_VHDGSEL, kElementValue, 270, {"queue 21512 2 = 49140", "exchange"}},  // 0x5408
        {tok::MCP_VALTSEL, kElementValue, 35000, {"queue 21514 2 = 350", "exchange"}},  // 0x540A
        {tok::MCP_VIAS, kElementValue, 78, {"queue 21510 2 = 178", "exchange"}},        // 0x5406
        {tok::MCP_VIAS, kElementValue, 250, {"queue 21510 2 = 250", "exchange"}},
        {tok::MCP_VVSSEL, kElementValue, -800, {"queue 21516 2 = 64736", "exchange"}},  // 0x540C
        {tok::MCP_VLCRS, kElementValue, 90, {"queue 3150 2 = 90", "exchange"}},         // 0x0C4E
        {tok::MCP_VHDGSEL, kElementAxis, 270, {}},  // only value inputs write
    };
    for (const Case& c : cases) {
        Recording<PROSIM737> r;
        const InputRow* row = r.input(c.token, 0);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(r.profile.profileAction(c.elementType, row, c.value), 1);
        EXPECT_EQ(r.data.calls, c.calls) << token_name(c.token) << " " << c.value;
    }
}

TEST_F(Prosim737Profile, EncodersAndKeysGoToTheServices) {
    Service system = service(ProsimSystemLink::kWindowTitle);
    Service cdu = service(PROSIM737CDU::kWindowTitle);
    Aircraft p(kPROSIM737Profile, std::make_unique<PROSIM737>(system.endpoint, cdu.endpoint));
    const PROSIM737& prosim = static_cast<const PROSIM737&>(*p.driver());
    p.init();
    const InputRow* baro = input(p, tok::EFIS1_BARO, 0);
    const InputRow* exec = input(p, tok::CDU1_KEY_EXEC, 1);
    ASSERT_NE(baro, nullptr);
    ASSERT_NE(exec, nullptr);

    platform::Socket systemPeer = system.accept();
    platform::Socket cduPeer = cdu.accept();
    ASSERT_TRUE(systemPeer.valid());
    ASSERT_TRUE(cduPeer.valid());
    ASSERT_TRUE(eventually([&] { return prosim.systemLink().connected() && prosim.cduReader().connected(); }));

    EXPECT_EQ(p.profileAction(kElementRotary, baro, -2), 1);
    EXPECT_EQ(receive(systemPeer, 19), "EFIS1_BARO_ENC=-2\r\n");
    EXPECT_EQ(p.profileAction(kElementSwitch, exec, 1), 1);
    EXPECT_EQ(receive(cduPeer, 5), "EXEC\n");

    // The poll follows the CDU link and takes what the system service sent, once.
    p.poll(0);
    EXPECT_EQ(p.cduLinkReady, 1);
    const std::string values = "G_FLAPS = 5\r\nMCP_HDG=120\r\n";
    ASSERT_EQ(platform::sendBytes(systemPeer.get(), values.data(), static_cast<int>(values.size())),
              static_cast<int>(values.size()));
    EXPECT_TRUE(eventually([&] { return p.poll(0) == 1; }));
    EXPECT_EQ(p.poll(0), 0);

    // The CDU service goes away: keys are dropped, the link says so.
    cdu.listening.close();
    cduPeer.close();
    ASSERT_TRUE(eventually([&] { return !prosim.cduReader().connected(); }));
    p.poll(0);
    EXPECT_EQ(p.cduLinkReady, 0);
    EXPECT_EQ(p.profileAction(kElementSwitch, exec, 1), 1);
}

TEST_F(Prosim737Profile, TheProfileListChoosesIt) {
    folder.write("KRInterface.ini", "[fltsim.0]\r\ntitle=Boeing 737-800 ProSim\r\nclass=PROSIM737\r\nfsversion=10\r\n");
    AircraftMgr manager;
    manager.LoadProfileList();
    std::unique_ptr<Aircraft> made = manager.CreateProfile(Simulator::FSX, 0, "Boeing 737-800 ProSim", nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->profileId, 6);
    EXPECT_NE(dynamic_cast<PROSIM737*>(made->driver()), nullptr);
    EXPECT_EQ(TestLog::text().find("not available"), std::string::npos);
}

}  // namespace
