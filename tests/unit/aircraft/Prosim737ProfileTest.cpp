// The ProSim737 profile: its tables, the values it shows on the MCP and the
// servo gauges, what its inputs write or send, and its two services on real
// loopback sockets.
#include <gtest/gtest.h>

#include <algorithm>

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

// ProSim737 keeps its lamps, windows and switches in FSUIPC offsets of its own:
// what the panels show is read there, and the switches write there.
TEST_F(Prosim737Profile, LampsAndWindowsReadItsOffsetsAndSwitchesWriteThem) {
    Recording<PROSIM737> r;
    EXPECT_TRUE(r.profile.moduleName[0] == '\0');  // no gauge to look for
    EXPECT_EQ(r.profile.fixedDataBase, 0u);

    // The link reads each FSUIPC row's offset and hands the row its bytes.
    const std::map<std::uint32_t, std::uint32_t> offsets = {
        {0x04F0, 0x0801},     // CMD A and A/T engaged, VNAV not
        {0x540C, 0xFCE0},     // V/S -800
        {0x5408, 270 * 182},  // the heading window
        {0x5702, 0x8000},     // the first officer's fire warning
        {0x5700, 0x0001},     // left gear green
    };
    for (int row = 0; row < r.profile.outputCount; ++row) {
        const OutputRow& out = r.profile.outputTable[row];
        if (out.sourceKind != kSourceFSUIPC) continue;
        const auto it = offsets.find(out.address);
        const std::uint32_t v = it == offsets.end() ? 0 : it->second;
        for (std::uint32_t i = 0; i < out.size; ++i)
            r.data.grouped[row].push_back(static_cast<std::uint8_t>(i < 4 ? v >> (8 * i) : 0));
    }
    const std::pair<std::uint32_t, double> shown[] = {
        {tok::MCP_CMDA, 1},         {tok::MCP_AT, 1},          {tok::MCP_VNAV, 0},
        {tok::MCP_VVSSEL, -800},    {tok::MCP_VHDGSEL, 270 * 182}, {tok::MIP_FOFIREWARN, 1},
        {tok::MIP_LGEARGREEN, 1},   {tok::MIP_STABOTRIM, 0},   {tok::MIP_CAP6POVHT, 0},
    };
    for (const auto& [token, value] : shown) EXPECT_EQ(r.decode(token), value) << token_name(token);

    // Push buttons toggle their bit, selectors follow the switch.
    struct Press {
        std::uint32_t token;
        int value;
        std::string call;
    };
    const Press presses[] = {
        {tok::MCP_CMDA, 1, "write 3 21524 4 = 1"},            // 0x5414 bit 0
        {tok::MCP_CWSA, 1, "write 3 21520 4 = 4096"},         // 0x5410 bit 12
        {tok::EFIS1_TERR, 1, "write 3 22016 4 = 2147483648"},  // 0x5600 bit 31
        {tok::MIP_FUELFRESET, 1, "write 3 22056 4 = 8"},      // 0x5628 bit 3
    };
    for (const Press& p : presses) {
        r.data.calls.clear();
        ASSERT_TRUE(r.press(p.token, kElementSwitch, p.value)) << token_name(p.token);
        EXPECT_NE(std::find(r.data.calls.begin(), r.data.calls.end(), p.call), r.data.calls.end())
            << token_name(p.token) << ": " << ::testing::PrintToString(r.data.calls);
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
