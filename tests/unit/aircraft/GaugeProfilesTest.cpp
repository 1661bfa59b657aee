// The gauge-based profiles (Aerosystem 737, Project Magenta 737, PMDG 737) and
// the Feelthere profiles (737, E-Jets): their tables, the values they compute
// and the commands they send their add-on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RecordingProfile.h"
#include "UnderEmulator.h"
#include "simlink/SimlinkFixture.h"
#include "interface/aircraft/BuiltInProfiles.h"
#include "interface/simlink/FSComm.h"
#include "platform/Window.h"
#include "simlink/FakeFSUIPC.h"
#include "tokens/FakeDataSource.h"
#include "tools/simemulator/GaugeStandIns.h"

namespace {

using Calls = std::vector<std::string>;
using Memory = std::map<std::pair<int, std::uint32_t>, std::uint32_t>;

// What the simulator side is asked when an element of `token` on a panel reports
// `value` to `profile`, with `memory` in the simulator.
Calls pressedOn(const ProfileData& profile, std::uint32_t token, int elementType, int value, Memory memory = {}) {
    // A fresh recording per call, so one press cannot leave memory, values or recorded calls
    // behind for the next.
    Recording<Aircraft> r(Simulator::FSX, profile);
    // Seeded before the press, because an input may read the old value first and work out what it
    // writes from that.
    r.data.memory = std::move(memory);
    // Whatever was recorded while the profile was built is dropped, so the result holds just what
    // the press caused.
    r.data.calls.clear();
    // EXPECT, not ASSERT: the fatal form returns without a value and does not compile in a
    // function that has a result.
    EXPECT_TRUE(r.press(token, elementType, value)) << token_name(token);
    return r.data.calls;
}

TEST(GaugeProfiles, EachNamesTheModuleItReads) {
    struct Case {
        const char* name;
        std::unique_ptr<Aircraft> profile;
        const char* module;
    };
    Case cases[] = {
        {"AS737", std::make_unique<Aircraft>(kAS737Profile), ""},
        {"PM737", std::make_unique<Aircraft>(kPM737Profile), ""},
        {"PMDG737", std::make_unique<Aircraft>(kPMDG737Profile), "PMDG_ACS.GAU"},
        {"PIC737", std::make_unique<Aircraft>(kPIC737Profile), "b733main.gau"},
        {"PICEJET", std::make_unique<Aircraft>(kPICEJETProfile), "ejet.gau"},
    };
    // Taken by reference since a Case owns its profile through a unique_ptr and cannot be copied.
    for (Case& c : cases) EXPECT_STREQ(c.profile->moduleName, c.module) << c.name;
    // The PMDG 737's values lie at a fixed distance from its module, read directly.
    Aircraft pmdg{kPMDG737Profile};
    // With dataIndirect 0 the offset is used from the module itself; the Feelthere 737 test below
    // expects 1 for a profile that works the other way.
    EXPECT_EQ(pmdg.moduleOffset, 0x20000);
    EXPECT_EQ(pmdg.dataIndirect, 0);
}

TEST(GaugeProfiles, PanelInputsReachTheAddOnAsItExpects) {
    // A recorded call reads as kind, source, offset, size and, for writes, the value, all in
    // decimal: 3 is kSourceFSUIPC and 29552 is 0x7370. The read always comes ahead of the write in
    // these FSUIPC cases.
    const Calls lfd{"read 3 29552 2", "write 3 29552 2 = 10"};  // command 10 at 0x7370
    struct Case {
        const char* what;
        Calls calls, expected;
    };
    // The presses run while this array is being built, so a press that is not handled is reported
    // before the loop compares anything. Memory is empty unless a case seeds it. That is why the
    // VS write is exactly 2147483648, bit 31 alone, while the baro case starts from 20000 so that
    // a single step up crosses the limit and gives 0 instead of a larger number.
    const Case cases[] = {
        {"Aerosystem: L F/D on sends command 10", pressedOn(kAS737Profile, tok::MCP_LFD, kElementSwitch, 1), lfd},
        {"Aerosystem: L F/D off sends it too", pressedOn(kAS737Profile, tok::MCP_LFD, kElementSwitch, 0), lfd},
        {"Aerosystem: CMD B sends command 26", pressedOn(kAS737Profile, tok::MCP_CMDB, kElementSwitch, 1),
         {"read 3 29552 2", "write 3 29552 2 = 26"}},
        {"PMDG 737: the right course knob up is Ctrl+Shift+D", pressedOn(kPMDG737Profile, tok::MCP_RCRS, kElementRotary, 1),
         {"key " + std::to_string(kKeyControl | kKeyShift) + " 68"}},
        {"PMDG 737: the EFIS mode knob down is Tab+Ctrl+F12", pressedOn(kPMDG737Profile, tok::EFIS1_MODE, kElementRotary, -1),
         {"key " + std::to_string(kKeyTab | kKeyControl) + " 123"}},
        {"Project Magenta: VS sets bit 31 of 0x5410", pressedOn(kPM737Profile, tok::MCP_VS, kElementSwitch, 1),
         {"read 3 21520 4", "write 3 21520 4 = 2147483648"}},
        {"Project Magenta: the baro knob wraps past 20000 to 0",
         pressedOn(kPM737Profile, tok::EFIS2_BARO, kElementRotary, 1, {{{kSourceFSUIPC, 0x552E}, 20000}}),
         {"read 3 21806 2", "write 3 21806 2 = 0"}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.calls, c.expected) << c.what;
}

TEST(GaugeProfiles, AerosystemShowsMachModeFromBit15) {
    Recording<Aircraft> r(Simulator::FSX, kAS737Profile);
    const int row = r.profile.findOutputRow(tok::MCP_MACH);
    // The row is used as an index below, and a token without a row gives a negative number, so the
    // test stops here.
    ASSERT_GE(row, 0);
    // The two bytes are a little-endian word: 0x00, 0x80 is 0x8000, bit 15 alone. The second
    // sample, 0x7FFF, has every other bit set, so a test for "not zero" or for a wrong bit would
    // fail one of the two.
    r.data.grouped[row] = {0x00, 0x80};
    EXPECT_EQ(r.decode(tok::MCP_MACH), 1);
    r.data.grouped[row] = {0xFF, 0x7F};
    EXPECT_EQ(r.decode(tok::MCP_MACH), 0);
}

TEST(GaugeProfiles, Feelthere737ReadsItsFSXLayoutWithTheSimulator) {
    struct Case {
        Simulator simulator;
        std::int32_t dataOffset;
        std::uint32_t cmdaAddress;  // where the CMD A lamp lies (an address code)
    };
    // FSX and Prepar3D share one layout and FS2004 has its own. Both the data offset and the
    // address code of the lamp differ, so a profile that switched just one of them would still be
    // caught here.
    const Case cases[] = {
        {Simulator::FS2004, 0x56644, 0x64640040},
        {Simulator::FSX, 0x1752C0, 0x64380040},
        {Simulator::Prepar3D, 0x1752C0, 0x64380040},
    };
    for (const Case& c : cases) {
        Recording<Aircraft> r(c.simulator, kPIC737Profile);
        EXPECT_EQ(r.profile.dataOffset, c.dataOffset);
        EXPECT_EQ(r.profile.dataIndirect, 1);
        // Decoded once with nothing in memory, so that the 1 below can come from the address
        // written next and not from a default.
        EXPECT_EQ(r.decode(tok::MCP_CMDA), 0);
        r.data.memory[{kSourceSimMemory, c.cmdaAddress}] = 1;
        EXPECT_EQ(r.decode(tok::MCP_CMDA), 1) << simulatorShortName(c.simulator);
        // The standby NAV frequency is shown under FS2004 only.
        EXPECT_EQ(r.profile.findOutputRow(tok::NAV1_STBYFREQ) >= 0, c.simulator == Simulator::FS2004);
    }
}

TEST(GaugeProfiles, AerosystemSetsItsProgramUpOnce) {
    struct Case {
        std::uint32_t before;
        std::vector<std::string> calls;
    };
    // The byte at 2018 (0x07E2) is read first and raised to 100 only when it is lower. 99 and 100
    // stand on either side of that limit, and 180 shows that a higher value is left alone: no
    // write is queued and no exchange follows.
    const Case cases[] = {
        {50, {"read 3 2018 1", "queue 2018 1 = 100", "exchange"}},
        {99, {"read 3 2018 1", "queue 2018 1 = 100", "exchange"}},
        {100, {"read 3 2018 1"}},
        {180, {"read 3 2018 1"}},
    };
    for (const Case& c : cases) {
        Aircraft as{kAS737Profile};
        FakeDataSource data;
        data.memory[{kSourceFSUIPC, 0x07E2}] = c.before;
        // The data source has to be attached before init(), which does its read and its queued
        // write through it.
        as.simulatorData = &data;
        as.init();
        EXPECT_EQ(data.calls, c.calls) << c.before;
    }
}

// The command number goes to 0x7370 as one byte and the new value to 0x7371 as two. Both are
// queued and then leave in one exchange, so the add-on gets the command together with its value.
TEST(GaugeProfiles, AerosystemKnobsSendACommandWithTheNewValue) {
    struct Case {
        std::uint32_t token;
        int position;
        // A double, so that NAN can stand for a window whose value has not been read yet.
        double selected;  // the profile value of the knob's window
        int steps;
        std::string value;
    };
    // The value sent is the window's value plus the signed steps, in one command however many
    // detents were turned. Vertical speed is divided by 100 and truncated first: 1250 becomes 12,
    // and one step down sends 11. Negative results travel as 16-bit two's complement: -800 becomes
    // -8, one step up is -7, and 65536 - 7 is 65529.
    const Case cases[] = {
        {tok::MCP_ALTSEL, 1, 120, 3, "queue 29553 2 = 123"},     // three detents up from 120
        {tok::MCP_ALTSEL, 0, 120, -2, "queue 29553 2 = 118"},
        {tok::MCP_ALTSEL, 1, NAN, 1, "queue 29553 2 = 1"},        // not read yet: from 0
        {tok::MCP_VSSEL, 1, -800, 1, "queue 29553 2 = 65529"},    // -800 ft/min is -8: -7
        {tok::MCP_VSSEL, 0, 1250, -1, "queue 29553 2 = 11"},      // 12.5 truncated to 12
    };
    for (const Case& c : cases) {
        Recording<Aircraft> r(Simulator::FSX, kAS737Profile);
        r.set(c.token == tok::MCP_ALTSEL ? tok::MCP_ALTSEL : tok::MCP_VSSEL, c.selected);
        r.data.calls.clear();
        const InputRow* row = r.input(c.token, c.position);
        ASSERT_NE(row, nullptr);
        // profileAction() is called directly below, past the choice of action by kind, so the row
        // is first checked to be one that is meant for it.
        ASSERT_EQ(row->actionKind, kActionProfile);
        EXPECT_EQ(r.profile.profileAction(kElementRotary, row, c.steps), 1);
        // Command 1 carries an altitude and command 2 a vertical speed.
        const std::string command = c.token == tok::MCP_ALTSEL ? "queue 29552 1 = 1" : "queue 29552 1 = 2";
        EXPECT_EQ(r.data.calls, (std::vector<std::string>{command, c.value, "exchange"})) << token_name(c.token);
    }
}

TEST(GaugeProfiles, AerosystemWindows) {
    // A case gives the values already known, the token that changes with its raw value, the value
    // to be shown, and what is published besides. MCP_IAS is one window fed by two sources, and
    // MCP_MACH decides which one may publish to it: 0.78 goes out as 78 in Mach mode, a speed of
    // 80 is raised to 100 in speed mode. A change of mode publishes again from the source that now
    // counts, unless that one has not been read yet.
    const DeriveCase cases[] = {
        {"altitude in hundreds", {}, tok::MCP_ALTSEL, 120, 12000, {}},
        {"negative vertical speed", {}, tok::MCP_VSSEL, -800, -800, {{tok::MCP_NEGVS, 1}}},
        {"positive vertical speed", {}, tok::MCP_VSSEL, 800, 800, {{tok::MCP_NEGVS, 0}}},
        {"vertical speed hidden", {}, tok::MCP_SHOWVS, 0, 0, {{tok::MCP_HIDEVS, 1}}},
        {"vertical speed shown", {}, tok::MCP_SHOWVS, 1, 1, {{tok::MCP_HIDEVS, 0}}},
        {"VS mode with a descent", {{tok::MCP_VSSEL, -500}}, tok::MCP_VS, 1, 1, {{tok::MCP_NEGVS, 1}}},
        {"speed below 100", {{tok::MCP_MACH, 0}}, tok::MCP_IASSEL, 80, 100, {{tok::MCP_IAS, 100}}},
        {"speed", {{tok::MCP_MACH, 0}}, tok::MCP_IASSEL, 250, 250, {{tok::MCP_IAS, 250}}},
        {"speed in Mach mode", {{tok::MCP_MACH, 1}}, tok::MCP_IASSEL, 250, 250, {}},
        {"Mach", {{tok::MCP_MACH, 1}}, tok::MCP_MACHSEL, 0.78, 0.78, {{tok::MCP_IAS, 78}}},
        {"Mach in speed mode", {{tok::MCP_MACH, 0}}, tok::MCP_MACHSEL, 0.78, 0.78, {}},
        {"to Mach mode", {{tok::MCP_MACHSEL, 0.8}}, tok::MCP_MACH, 1, 1, {{tok::MCP_IAS, 80}}},
        {"to speed mode below 100", {{tok::MCP_IASSEL, 80}}, tok::MCP_MACH, 0, 0, {{tok::MCP_IAS, 100}}},
        {"to speed mode, speed not read yet", {}, tok::MCP_MACH, 0, 0, {}},
    };
    for (const DeriveCase& c : cases) {
        // Built anew for each case, since values such as MCP_MACH set by one case would change the
        // result of the next.
        Recording<Aircraft> r(Simulator::FSX, kAS737Profile);
        expectDerived(r, c);
    }
}

TEST(GaugeProfiles, MagentaValueInputsWriteTheirOffset) {
    struct Case {
        std::uint32_t token;
        int elementType, value;
        std::vector<std::string> calls;
    };
    // Altitude is divided by 100 before it is queued: 12500 gives 125. A negative vertical speed
    // is sent as a 16-bit word, 65536 - 800 = 64736.
    const Case cases[] = {
        {tok::MCP_VALTSEL, kElementValue, 12500, {"queue 21514 2 = 125", "exchange"}},  // 0x540A in hundreds
        {tok::MCP_VIAS, kElementValue, 250, {"queue 21510 2 = 250", "exchange"}},
        {tok::MCP_VVSSEL, kElementValue, -800, {"queue 21516 2 = 64736", "exchange"}},
        {tok::MCP_VHDGSEL, kElementRotary, 3, {}},  // only value inputs write
    };
    for (const Case& c : cases) {
        Recording<Aircraft> r(Simulator::FSX, kPM737Profile);
        const InputRow* row = r.input(c.token, 0);
        ASSERT_NE(row, nullptr);
        // The result is 1 even for the rotary case that queues nothing: it says that the profile
        // dealt with the row, not that something was written.
        EXPECT_EQ(r.profile.profileAction(c.elementType, row, c.value), 1);
        EXPECT_EQ(r.data.calls, c.calls) << token_name(c.token);
    }
    Recording<Aircraft> r(Simulator::FSX, kPM737Profile);
    EXPECT_EQ(r.derive(tok::MIP_LIGHT, 0), 1);  // the panels' backlight whatever the program says
    EXPECT_EQ(r.derive(tok::MIP_LIGHT, 1), 1);
    EXPECT_EQ(r.derive(tok::MCP_HDG, 1), 1);
}

TEST(GaugeProfiles, PmdgAndFeelthereWindows) {
    // The PMDG 737 and the Feelthere 737 share the vertical-speed window's rules.
    const DeriveCase shared[] = {
        {"VS mode off", {{tok::MCP_VSSEL, -700}}, tok::MCP_VS, 0, 0, {{tok::MCP_HIDEVS, 1}, {tok::MCP_NEGVS, 1}}},
        {"VS mode on", {{tok::MCP_VSSEL, 700}}, tok::MCP_VS, 1, 1, {{tok::MCP_HIDEVS, 0}, {tok::MCP_NEGVS, 0}}},
        {"descent in VS mode", {{tok::MCP_VS, 1}}, tok::MCP_VSSEL, -1200, -1200, {{tok::MCP_NEGVS, 1}, {tok::MCP_HIDEVS, 0}}},
        {"climb, no VS mode", {{tok::MCP_VS, 0}}, tok::MCP_VSSEL, 1200, 1200, {{tok::MCP_NEGVS, 0}, {tok::MCP_HIDEVS, 1}}},
    };
    // VNAV counts as on for any value that is not zero. 2147483648 is bit 31 alone, which a
    // conversion to a signed 32-bit integer or a comparison with 1 would get wrong. In VNAV the
    // speed shown is 0.
    const DeriveCase pmdgOnly[] = {
        {"heading 360 is 0", {}, tok::MCP_HDGSEL, 360, 0, {}},
        {"heading", {}, tok::MCP_HDGSEL, 359, 359, {}},
        {"speed in VNAV", {{tok::MCP_VNAV, 1}}, tok::MCP_IAS, 250, 0, {}},
        {"speed in VNAV, top bit", {{tok::MCP_VNAV, 2147483648.0}}, tok::MCP_IAS, 250, 0, {}},
        {"speed without VNAV", {{tok::MCP_VNAV, 0}}, tok::MCP_IAS, 250, 250, {}},
    };
    for (const DeriveCase& c : shared) {
        // The same cases run through both profiles, each under a simulator of its own, so a rule
        // changed for one add-on alone shows up here.
        Recording<Aircraft> pmdg(Simulator::FS2004, kPMDG737Profile);
        Recording<Aircraft> pic(Simulator::FSX, kPIC737Profile);
        expectDerived(pmdg, c);
        expectDerived(pic, c);
    }
    for (const DeriveCase& c : pmdgOnly) {
        Recording<Aircraft> r(Simulator::FS2004, kPMDG737Profile);
        expectDerived(r, c);
    }
    // The shared NAV1 split runs too.
    Recording<Aircraft> fs9(Simulator::FS2004, kPIC737Profile);
    // FS2004 is needed because the standby frequency has no output row under FSX. The fraction is
    // published as a whole number: 113.45 gives 113 and 45.
    fs9.derive(tok::NAV1_STBYFREQ, 113.45);
    EXPECT_EQ(fs9.published[tok::NAV1_STBYINT], 113);
    EXPECT_EQ(fs9.published[tok::NAV1_STBYDEC], 45);
}

// The simulator's window is looked for in a runtime folder of the test's own.
class EJetKeys : public SimlinkFixture {};

TEST_F(EJetKeys, GoToTheSimulatorWindow) {
    Aircraft none{kPICEJETProfile};
    // The window is looked for while the profile is constructed, so this profile, built before any
    // window exists, holds 0.
    EXPECT_EQ(none.keyWindow, 0u);  // no simulator window
    platform::WindowHandle simulator = platform::createWindow(
        {"FS98MAIN"}, "simulator",
        [](platform::WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) -> std::optional<std::intptr_t> {
            return std::nullopt;
        });
    ASSERT_NE(simulator, 0u);
    // A second profile is built now that the window exists; setting keyWindow is part of
    // construction, with no init() in between.
    Aircraft ejet{kPICEJETProfile};
    EXPECT_EQ(ejet.keyWindow, simulator);
    platform::destroyWindow(simulator);
}

// The E-Jet's memory rows through the real link into the emulator's gauge,
// loaded in this process (which plays the simulator's).
class EJetMemoryRows : public SimlinkFixture {
protected:
    void SetUp() override {
    // Skips before anything is mapped or opened, since the tests below rely on reading this very
    // process's memory.
    if (underEmulator()) GTEST_SKIP() << "under " << underEmulator() << " this process's memory is read as the emulator's";
        SimlinkFixture::SetUp();
        ASSERT_TRUE(gauges.load("ejet.gau"));
        // The link and the profile reach the gauge through a process handle, just as they would in
        // a separate simulator; here the handle is for the test's own process.
        link.processHandle.reset(platform::openProcess(static_cast<std::uint32_t>(getpid())));
        link.memoryReader = platform::resolveMemoryReader();
        link.running = 1;
        // The link keeps ownership of the handle and the profile only borrows it, so the link's
        // handle must stay open while the profile uses it.
        profile.processHandle = link.processHandle.get();
        // The gauge must be loaded and the handle set by now, or the search has nothing to find.
        profile.init();  // finds the gauge in this process
        ASSERT_NE(profile.moduleBase, 0u);
        // Depends on init() having found the module: the link resolves the rows' address codes
        // from this base, and with a base of 0 it has no gauge to read or write.
        link.SetMemoryBase(profile.gaugeLocation());
        ASSERT_NE(link.memoryBase(), 0u);
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the gauges first, then the base fixture whose
        // folder they were given.
        gauges.unloadAll();
        SimlinkFixture::TearDown();
    }
    // Gives the first row that matches token and position, or null. Where a table holds several
    // rows for the same pair, the later ones are not reached this way; the minimums test searches
    // for itself.
    const InputRow* input(std::uint32_t token, int position) const {
        for (int i = 0; i < profile.inputCount; ++i)
            if (profile.inputTable[i].token == token && profile.inputTable[i].position == position)
                return &profile.inputTable[i];
        return nullptr;
    }
    std::uint32_t field(std::uint32_t code) {
        std::uint32_t at = 0;
        EXPECT_TRUE(gauges.fieldOffset("ejet.gau", code, at));
        return at;
    }

    // Declared ahead of the link, which is given its address: members are constructed in this
    // order and destroyed in reverse, so the link never outlives it.
    FakeFSUIPC fsuipc;
    FSComm link{Simulator::FSX, &fsuipc};
    GaugeStandIns gauges{EmulatedSimulator::Kind::Fsx, folder.path() + "/Gauges"};
    Aircraft profile{kPICEJETProfile};
};

TEST_F(EJetMemoryRows, FlightPathAngleKnobMovesTheGaugesFloatByATenth) {
    struct Case {
        float from;
        int steps;
        float to;
    };
    // One detent is 0.1 and the value stays within -9.9 and 9.9, so a step at either end changes
    // nothing. Three detents add 0.3; seven are counted double, 7 x 0.1 x 2 = 1.4.
    const Case cases[] = {
        {0.0f, 1, 0.1f}, {0.0f, -1, -0.1f}, {2.5f, 3, 2.8f}, {9.9f, 1, 9.9f}, {-9.9f, -1, -9.9f},
        {9.8f, 1, 9.9f}, {0.0f, 7, 1.4f},  // seven detents at once move twice as far
    };
    AddonModule& gauge = *gauges.loaded("ejet.gau");
    const std::uint32_t fpa = field(0x644C0990);
    for (const Case& c : cases) {
        gauge.putF32(fpa, c.from);
        // The direction picks the row, position 1 for up and 0 for down, and the signed step count
        // is passed along as well.
        const InputRow* row = input(tok::GP_FPASEL, c.steps > 0 ? 1 : 0);
        ASSERT_NE(row, nullptr);
        link.SendEvent(kElementRotary, row, c.steps);
        // Compared with a tolerance, because 0.1 has no exact binary form and the steps are added
        // up in float.
        EXPECT_NEAR(gauge.f32(fpa), c.to, 1e-4) << c.from << " " << c.steps;
    }
}

TEST_F(EJetMemoryRows, BearingPointersCycleAndButtonsSetTheirBits) {
    AddonModule& gauge = *gauges.loaded("ejet.gau");
    const std::uint32_t bearing = field(0x63C003E8);
    const InputRow* brg1 = input(tok::DCL_BRG1, 0);
    ASSERT_NE(brg1, nullptr);
    std::vector<int> seen;
    // Five presses go once round and one further, so the wrap from 3 to 0 and the restart at 1 are
    // both seen.
    for (int press = 0; press < 5; ++press) {
        link.SendEvent(kElementSwitch, brg1, 0);
        seen.push_back(static_cast<int>(gauge.u32(bearing) & 0xFF));
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 0, 1}));

    struct Case {
        std::uint32_t token;
        std::uint32_t code;
        std::uint8_t before, after;
    };
    // 0x10 in the first two cases is a neighbouring bit that must survive: the write has to change
    // bit 0 and put the rest of the byte back. The toggle is tried from both states.
    const Case cases[] = {
        {tok::GP_SPEEDFMS, 0x644C098B, 0x10, 0x11},  // set bit 0
        {tok::GP_SPEEDMAN, 0x644C098B, 0x11, 0x10},  // clear bit 0
        {tok::DCR_HSI, 0x63C403C8, 0x00, 0x01},      // toggle bit 0: the right controller's own structure
        {tok::DCR_HSI, 0x63C403C8, 0x01, 0x00},
        {tok::DCL_WX, 0x63C0042D, 0x00, 0x01},
    };
    for (const Case& c : cases) {
        const std::uint32_t at = field(c.code);
        // Written straight into the gauge, not through the link, so that the link has to read the
        // present byte before it changes the bit.
        gauge.write(at, &c.before, 1);
        EXPECT_EQ(link.SendEvent(kElementSwitch, input(c.token, 0), 0), 1) << token_name(c.token);
        std::uint8_t now = 0;
        gauge.read(at, &now, 1);
        EXPECT_EQ(now, c.after) << token_name(c.token);
    }
}

TEST_F(EJetMemoryRows, MinimumsStepWithinTheirLimits) {
    AddonModule& gauge = *gauges.loaded("ejet.gau");
    // The later rows of the table, at 0x0030, are the ones a device binds.
    const std::uint32_t minimums = field(0x64280030);
    const InputRow* up = nullptr;
    // There is no break: a later match replaces an earlier one, which leaves the last row of the
    // table in `up`.
    for (int i = 0; i < profile.inputCount; ++i)
        if (profile.inputTable[i].token == tok::DCL_MINIMUNS && profile.inputTable[i].position == 1) up = &profile.inputTable[i];
    ASSERT_NE(up, nullptr);
    // One step is 50, so 15950 lands exactly on the limit of 16000 and the second step has to be
    // held there.
    gauge.putU32(minimums, 15950);
    link.SendEvent(kElementRotary, up, 1);
    EXPECT_EQ(gauge.u32(minimums), 16000u);
    link.SendEvent(kElementRotary, up, 1);
    EXPECT_EQ(gauge.u32(minimums), 16000u);  // the maximum holds
}

TEST_F(EJetMemoryRows, AnUnloadedGaugeTakesNoWritesAndNothingCrashes) {
    // Fetched before the unload, but valid after it: the row belongs to the profile's table, not
    // to the gauge.
    const InputRow* brg1 = input(tok::DCL_BRG1, 0);
    gauges.unload("ejet.gau");
    EXPECT_EQ(link.SendEvent(kElementSwitch, brg1, 0), 0);
    link.SendEvent(kElementRotary, input(tok::GP_FPASEL, 1), 1);
    EXPECT_EQ(link.memoryBase(), 0u);
    // Two events were sent after the unload, yet the message is expected once: the loss is logged,
    // not each event that meets it.
    EXPECT_EQ(TestLog::count("Gauge module ejet.gau unloaded: its memory reads 0"), 1);
}

// The Feelthere 737's lights and vertical speed read from its gauge under FSX.
TEST_F(EJetMemoryRows, Feelthere737ReadsItsLightsFromTheGauge) {
    GaugeStandIns b733{EmulatedSimulator::Kind::Fsx, folder.path() + "/Gauges"};
    ASSERT_TRUE(b733.load("b733main.gau"));
    Aircraft pic{kPIC737Profile};
    pic.setSimVersion(Simulator::FSX);
    pic.processHandle = link.processHandle.get();
    pic.init();
    // Moves the link from the E-Jet gauge set up by the fixture to this one; until then its base
    // belongs to the wrong module.
    link.SetMemoryBase(pic.gaugeLocation());
    // The link's values are indexed by row, so they are laid out for this profile's table before
    // anything is decoded into them.
    link.AllocateValues(pic.outputTable, pic.outputCount);
    AddonModule& gauge = *b733.loaded("b733main.gau");
    // Writes the low `size` bytes of the value, which on a little-endian machine come first in
    // memory. A fatal assertion in here leaves the lambda only, and the test goes on.
    auto put = [&](std::uint32_t code, std::uint32_t value, std::size_t size) {
        std::uint32_t at = 0;
        ASSERT_TRUE(b733.fieldOffset("b733main.gau", code, at));
        gauge.write(at, &value, size);
    };
    // 3 has bits 0 and 1 set, one for each of the two lamps that share this byte.
    put(0x64380040, 3, 1);                                // CMD A and CWS A
    put(0x643801FC, 2, 1);                                // altitude hold
    put(0x6438020C, 7, 1);                                // autothrottle (bit test), not speed (6)
    // The field is a float: the bit pattern of -800.0f is passed through the integer parameter,
    // where a plain conversion would store another pattern.
    put(0x64380164, std::bit_cast<std::uint32_t>(-800.0f), 4);  // selected vertical speed
    link.DecodeOutputs(true);
    auto value = [&](std::uint32_t token) { return link.GetCurrent(pic.findOutputRow(token)); };
    EXPECT_EQ(value(tok::MCP_CMDA), 1);
    EXPECT_EQ(value(tok::MCP_CWSA), 1);
    EXPECT_EQ(value(tok::MCP_CMDB), 0);
    EXPECT_EQ(value(tok::MCP_ALT), 1);
    EXPECT_EQ(value(tok::MCP_VS), 0);
    EXPECT_EQ(value(tok::MCP_AT), 1);
    // Autothrottle and speed come from the same byte. 7 passes the bit test of the one but is not
    // equal to the 6 that the other compares with.
    EXPECT_EQ(value(tok::MCP_SPEED), 0);
    EXPECT_EQ(value(tok::MCP_VSSEL), -800);
    b733.unloadAll();
}

}  // namespace
