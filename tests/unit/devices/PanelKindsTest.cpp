// The panel kinds' own rules: autopilot value scaling, unmapped switches, mode
// outputs and the symbol position; the display control panel's rules; the
// instrument board's virtual switches.
#include <gtest/gtest.h>

#include <string>

#include "DeviceTestSupport.h"
#include "interface/devices/DeviceAutopilotPanel.h"
#include "interface/devices/DeviceAutopilotPanelR.h"
#include "interface/devices/DeviceDisplayPanel.h"
#include "interface/devices/DeviceInstrumentBoard.h"

namespace {

// Pushes raw panel messages into a fake connection and checks the events that come back, the bytes
// the panels write and the ids in their inventories. An event reads as type, index, value, with
// type 1 for a knob, 2 for a switch and 9 for a value. attach() returns the FakeComm that carries
// input and records writes, and poll() turns pushed messages into events. The display panel's
// rules sit in one table run by runDsp(), with a new panel per case, while the mode output and
// instrument board tests carry one panel through steps whose order matters.
TEST(AutopilotPanel, VerticalSpeedAndAltitudeValuesComeInHundreds) {
    DeviceAutopilotPanel panel;
    attach(panel).push(hidMessage(24, {5, 0, 3, 0, 5, 0, 7, 0}));
    EXPECT_EQ(poll(panel, 5), (Events{{9, 0, 5}, {9, 1, 300}, {9, 2, 500}, {9, 3, 7}}));
}

// In the second payload byte 0x40 is bit 6, so switch 8 + 6 = 14; 0x01 in the third is switch 16.
// Both panels get the same bytes, so the difference lies in their mappings.
TEST(AutopilotPanel, RevisedPanelDropsPositionsWithoutMeaning) {
    DeviceAutopilotPanel plain;
    DeviceAutopilotPanelR revised;
    // Switch 16 means nothing on the revised panel; switch 14 is its ALT INT.
    for (Device* d : {static_cast<Device*>(&plain), static_cast<Device*>(&revised)})
        attach(*d).push(hidMessage(12, {0, 0x40, 0x01}));
    EXPECT_EQ(poll(plain, 3), (Events{{2, 14, 1}, {2, 16, 1}}));
    EXPECT_EQ(poll(revised, 3), (Events{{2, 14, 1}}));
    EXPECT_EQ(revised.inventory.switches[14].id, tok::MCP_ALTINT);
    EXPECT_EQ(revised.inventory.switches[39].id, tok::MCP_AT);
    EXPECT_STREQ(revised.displayName, "APL 737R");
}

TEST(AutopilotPanel, ModeOutputsMoveTheSymbolAndTheWindows) {
    DeviceAutopilotPanel panel;
    FakeComm& comm = attach(panel);
    // The symbol position's nibble in the flushed digits (position 7: byte 7, high nibble).
    auto symbol = [&] {
        comm.writes.clear();
        panel.flush();
        for (const auto& w : comm.writes)
            if (w[0] == 32) return (w[7] >> 4) & 0x0F;
        return -1;
    };
    struct Step {
        int index, value, code;
    };
    // State carries over, so the order of steps counts. With mach on and the speed window shown
    // the code is 0, or 2 while a negative vertical speed shows; once output 3 hides the speed,
    // the same two cases give 1 and 4. Hiding the vertical speed drops its minus sign too: the
    // fourth step falls from 2 back to 0.
    const Step steps[] = {
        {0, 1, 0},  // mach, vertical speed hidden at start
        {2, 0, 0},  // vertical speed shown, positive
        {1, 1, 2},  // negative
        {2, 1, 0},  // hidden again
        {3, 1, 1},  // speed hidden: mach no longer counts
        {2, 0, 4},  // negative vertical speed shown
        {1, 0, 1},
    };
    for (const Step& s : steps) {
        panel.setModeOutput(s.index, s.value);
        EXPECT_EQ(panel.symbolCode(), s.code) << s.index << "=" << s.value;
        EXPECT_EQ(symbol(), s.code) << s.index << "=" << s.value;
    }

    // Hiding a window takes its display out of the enabled set (channel 3).
    comm.writes.clear();
    panel.setModeOutput(2, 1);
    ASSERT_FALSE(comm.writesStartingWith(40).empty());
    // Byte 1 is 1 << 3 for channel 3 and the mask sits in byte 4 + 3 = 7. 0x2D is binary 101101,
    // so bits 1 and 4 are clear: the speed window is still hidden from the {3, 1} step.
    EXPECT_EQ(comm.writesStartingWith(40)[0], (FakeComm::Bytes{40, 0x08, 0, 0, 0, 0, 0, 0x2D, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(panel.inventory.displays[1].enabled, 0);

    comm.writes.clear();
    panel.setModeOutput(5, 3);
    panel.setModeOutput(4, 1);
    panel.setModeOutput(5, 0);
    // Three calls leave two channel 2 messages, with 1 and then 0 in byte 4 + 2 = 6; the value 3
    // appears in neither.
    EXPECT_EQ(comm.writes, (std::vector<FakeComm::Bytes>{
                               {40, 0x04, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                               {40, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                           }));
}

// One input of the display control panel: a switch position or a knob turn.
struct PanelInput {
    enum Kind { Press, Release, Turn, Wait } kind;
    int index;
    int value = 0;  // Turn: steps; Wait: milliseconds
};

// Fake clock shared by the display panel cases. It starts above zero, is not reset between cases
// and moves only on a Wait, so hold times must come from differences.
std::uint32_t g_now = 100000;
std::uint32_t testTicks() { return g_now; }

// FIXED_BARO_MODE and FIXED_MINS_MODE as the panel is given them.
struct FixedModes {
    // Zero leaves the mode to the pilot's knob. In the cases below baro 1 reports switch 32 (hPa)
    // and 2 switch 30 (inches); mins 1 reports switch 39 (radio) and 2 switch 38 (baro).
    int baro = 0, mins = 0;
};

struct DspCase {
    const char* name;
    FixedModes fixed;
    std::uint16_t hardware;
    std::vector<PanelInput> inputs;
    Events expected;
};

Events runDsp(const DspCase& c) {
    DeviceDisplayPanel panel;
    panel.settings.fixedBaroMode = c.fixed.baro;
    panel.settings.fixedMinsMode = c.fixed.mins;
    panel.setTickSource(testTicks);
    panel.hwVersion = c.hardware;
    FakeComm& comm = attach(panel);
    // A switch message carries the state of the whole panel, so held switches must stay set here
    // while others change.
    std::uint8_t bitmap[12] = {};
    Events events = poll(panel);  // the first call reports the fixed modes
    for (const PanelInput& in : c.inputs) {
        if (in.kind == PanelInput::Wait) {
            g_now += static_cast<std::uint32_t>(in.value);
            continue;
        }
        if (in.kind == PanelInput::Turn) {
            FakeComm::Bytes m = hidMessage(16);
            // A left turn travels as a signed byte: -1 becomes 0xFF.
            m[static_cast<std::size_t>(4 + in.index)] = static_cast<std::uint8_t>(in.value);
            comm.push(m);
        } else {
            const auto bit = static_cast<std::uint8_t>(1 << (in.index % 8));
            if (in.kind == PanelInput::Press)
                bitmap[in.index / 8] |= bit;
            else
                bitmap[in.index / 8] &= static_cast<std::uint8_t>(~bit);
            FakeComm::Bytes m = hidMessage(12);
            for (int i = 0; i < 12; ++i) m[static_cast<std::size_t>(4 + i)] = bitmap[i];
            comm.push(m);
        }
        // One input may give two reports, such as a knob step plus its switch, or none while a
        // button's meaning is still open. Reports are joined in order, so a late one still lands
        // in its place.
        Events more = poll(panel, 2);
        events.insert(events.end(), more.begin(), more.end());
    }
    return events;
}

using P = PanelInput;
constexpr auto Press = PanelInput::Press;
constexpr auto Release = PanelInput::Release;
constexpr auto Turn = PanelInput::Turn;
constexpr auto Wait = PanelInput::Wait;
constexpr FixedModes kFree{};

// A button with a second meaning stays silent when pressed. STD held while the baro knob turns
// right gives 30 off and 32 on, then just 28 off at release, since no press was reported. With a
// fixed mode the press is reported at once and the knob turns normally.
TEST(DisplayPanel, RulesTurnInputsIntoReports) {
    // The hold limit is strict: 2000 ms is still FPV, 2001 ms is CTR. Selector positions also
    // become knob steps: going from 10 to 12 gives -1 and from 12 to 11 gives +1, while a first
    // selection counts as -1. R640 (31) is the exception, stepping only after 14, and from
    // anywhere else it reports just its switch. Renumbering starts at hardware 1.03, where switch
    // 25 acts as 28, 36 as 7, and knobs 4 and 5 as 1 and 3.
    const DspCase cases[] = {
        {"STD pressed and released", kFree, 0x0100, {{Press, 28}, {Release, 28}}, {{2, 28, 1}, {2, 28, 0}}},
        {"baro knob right while STD held", kFree, 0x0100, {{Press, 28}, {Turn, 1, 1}, {Release, 28}},
         {{2, 30, 0}, {2, 32, 1}, {2, 28, 0}}},
        {"baro knob left while STD held", kFree, 0x0100, {{Press, 28}, {Turn, 1, -1}, {Release, 28}},
         {{2, 32, 0}, {2, 30, 1}, {2, 28, 0}}},
        {"baro knob alone", kFree, 0x0100, {{Turn, 1, 2}}, {{1, 1, 2}}},
        {"minimums knob while RST held", kFree, 0x0100, {{Press, 36}, {Turn, 3, -1}, {Release, 36}},
         {{2, 38, 0}, {2, 39, 1}, {2, 36, 0}}},
        {"RST pressed and released", kFree, 0x0100, {{Press, 36}, {Release, 36}}, {{2, 36, 1}, {2, 36, 0}}},
        {"MTRS held 1 s", kFree, 0x0100, {{Press, 29}, {Wait, 0, 1000}, {Release, 29}}, {{2, 29, 1}, {2, 29, 0}}},
        {"MTRS held 2.5 s is TFC", kFree, 0x0100, {{Press, 29}, {Wait, 0, 2500}, {Release, 29}},
         {{2, 7, 1}, {2, 7, 0}}},
        {"FPV held 2.001 s is CTR", kFree, 0x0100, {{Press, 37}, {Wait, 0, 2001}, {Release, 37}},
         {{2, 15, 1}, {2, 15, 0}}},
        {"FPV held exactly 2 s", kFree, 0x0100, {{Press, 37}, {Wait, 0, 2000}, {Release, 37}},
         {{2, 37, 1}, {2, 37, 0}}},
        {"ADF1 and the OFF position", kFree, 0x0100, {{Press, 20}, {Release, 20}},
         {{2, 24, 0}, {2, 20, 1}, {2, 24, 1}, {2, 20, 0}}},
        {"VOR2 and the OFF position", kFree, 0x0100, {{Press, 23}}, {{2, 25, 0}, {2, 23, 1}}},
        {"range selector as knob steps", kFree, 0x0100,
         {{Press, 10}, {Release, 10}, {Press, 12}, {Release, 12}, {Press, 11}},
         {{1, 4, -1}, {2, 10, 1}, {2, 10, 0}, {1, 4, -1}, {2, 12, 1}, {2, 12, 0}, {1, 4, 1}, {2, 11, 1}}},
        {"R640 after R320", kFree, 0x0100, {{Press, 14}, {Release, 14}, {Press, 31}, {Press, 14}},
         {{1, 4, -1}, {2, 14, 1}, {2, 14, 0}, {1, 4, -1}, {2, 31, 1}, {1, 4, 1}, {2, 14, 1}}},
        {"R640 from elsewhere", kFree, 0x0100, {{Press, 31}}, {{2, 31, 1}}},
        {"mode selector as knob steps", kFree, 0x0100, {{Press, 18}, {Press, 16}},
         {{1, 5, -1}, {2, 18, 1}, {1, 5, 1}, {2, 16, 1}}},
        {"baro fixed to hPa", {.baro = 1}, 0x0100, {{Press, 28}, {Turn, 1, 1}},
         {{2, 32, 1}, {2, 28, 1}, {1, 1, 1}}},
        {"baro fixed to inches", {.baro = 2}, 0x0100, {}, {{2, 30, 1}}},
        {"minimums fixed", {.mins = 1}, 0x0100, {{Press, 36}, {Turn, 3, 1}},
         {{2, 39, 1}, {2, 36, 1}, {1, 3, 1}}},
        {"minimums fixed to baro", {.baro = 1, .mins = 2}, 0x0100, {},
         {{2, 32, 1}, {2, 38, 1}}},
        {"hardware 1.03: baro switch also reports hPa", kFree, 0x0103, {{Press, 30}}, {{2, 32, 0}, {2, 30, 1}}},
        {"hardware 1.03: minimums switch also reports radio", kFree, 0x0103, {{Press, 38}},
         {{2, 39, 0}, {2, 38, 1}}},
        {"hardware 1.03: switch 36 is TFC", kFree, 0x0103, {{Press, 36}}, {{2, 7, 1}}},
        {"hardware 1.03: switch 25 is STD", kFree, 0x0103, {{Press, 25}, {Turn, 4, 1}, {Release, 25}},
         {{2, 30, 0}, {2, 32, 1}, {2, 28, 0}}},
        {"hardware 1.03: knob 5 is minimums", kFree, 0x0103, {{Turn, 5, -2}}, {{1, 3, -2}}},
        {"hardware 1.02 is not renumbered", kFree, 0x0102, {{Press, 15}, {Turn, 5, -2}},
         {{2, 15, 1}, {1, 5, -2}}},
    };
    for (const DspCase& c : cases) EXPECT_EQ(runDsp(c), c.expected) << c.name;
}

TEST(DisplayPanel, FirstOfficerPanelCarriesTheSecondSetOfIds) {
    DeviceDisplayPanel captain, firstOfficer;
    captain.side = 1;
    captain.afterIdentify();
    firstOfficer.side = 2;
    firstOfficer.afterIdentify();
    EXPECT_EQ(captain.inventory.switches[28].id, tok::EFIS1_STD);
    EXPECT_EQ(firstOfficer.inventory.switches[28].id, tok::EFIS2_STD);
    EXPECT_EQ(firstOfficer.inventory.switches[0].id, tok::EFIS2_TERR);
    EXPECT_EQ(firstOfficer.inventory.switches[26].id, tok::NOT_MAPPED);
    EXPECT_EQ(firstOfficer.inventory.switches[39].id, tok::EFIS2_MINSRADIO);
    EXPECT_EQ(firstOfficer.inventory.rotaries[0].id, tok::EFIS2_BAROTYPE);
    EXPECT_EQ(firstOfficer.inventory.rotaries[5].id, tok::EFIS2_MODE);
    EXPECT_EQ(firstOfficer.inventory.switches.size(), 40u);
}

FakeComm::Bytes switchMessage(int index, int state) {
    FakeComm::Bytes m(10, 0);
    m[0] = static_cast<std::uint8_t>(0x04 | (state << 4));
    m[1] = static_cast<std::uint8_t>(index);
    return m;
}

// Switches 64, 68, 71 and 72 are virtual: each is on only while no switch of its group is. The
// rest position is reported after every change in its group, even when unchanged, as when 37 goes
// off with 40 still on and 71 is sent as 0 again.
TEST(InstrumentBoard, RestPositionsFollowTheirGroups) {
    DeviceInstrumentBoard board;
    FakeComm& comm = attach(board);
    struct Step {
        int index, state;
        Events expected;
    };
    const Step steps[] = {
        {38, 1, {{2, 38, 1}, {2, 71, 0}}},   // autobrake 2 on: OFF is no longer on
        {38, 0, {{2, 38, 0}, {2, 71, 1}}},   // and off again, no other position on
        {37, 1, {{2, 37, 1}, {2, 71, 0}}},
        {40, 1, {{2, 40, 1}, {2, 71, 0}}},
        {37, 0, {{2, 37, 0}, {2, 71, 0}}},   // 40 still on
        {16, 1, {{2, 16, 1}, {2, 68, 0}}},
        {5, 1, {{2, 5, 1}, {2, 64, 0}}},
        {26, 1, {{2, 26, 1}, {2, 72, 0}}},
        {0, 1, {{2, 0, 1}}},                 // in no group
    };
    for (const Step& s : steps) {
        comm.push(switchMessage(s.index, s.state));
        EXPECT_EQ(poll(board), s.expected) << s.index;
    }
    // A knob turn is reported alone.
    comm.push({0x13, 1, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(poll(board), (Events{{1, 0, -1}}));
}

}  // namespace
