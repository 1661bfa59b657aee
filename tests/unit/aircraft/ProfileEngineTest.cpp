// The table engine: how a profile's data becomes its tables for a simulator
// (layouts, row sets, memory pointers) and how its output rules and commands run.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "RecordingProfile.h"
#include "interface/aircraft/OutputRules.h"
#include "interface/aircraft/ProfileRows.h"
#include "interface/aircraft/SharedRowSets.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(OutputRules, EachKindComputesItsResult) {
    struct Case {
        RuleKind kind;
        double x, a, b, result;
    };
    const Case cases[] = {
        {RuleKind::Scale, 77, 100, 153, 77.0 * 100 / 153},
        {RuleKind::Constant, 5, 1, 0, 1},
        {RuleKind::Level, 0, 30, 0, 0},
        {RuleKind::Level, 0.2, 30, 0, 30},
        {RuleKind::BlankOutside, -9901, -9900, 9900, 0},
        {RuleKind::BlankOutside, 9900, -9900, 9900, 9900},
        {RuleKind::Replace, 360, 360, 0, 0},
        {RuleKind::Replace, 359, 360, 0, 359},
        {RuleKind::AtLeast, 99, 100, 0, 100},
        {RuleKind::AtLeast, 250, 100, 0, 250},
        {RuleKind::Negative, -0.5, 0, 0, 1},
        {RuleKind::Negative, 0, 0, 0, 0},
        {RuleKind::Equals, 0, 0, 0, 1},
        {RuleKind::Differs, 1, 1, 0, 0},
        {RuleKind::Differs, 2, 1, 0, 1},
        {RuleKind::Copy, -3, 0, 0, -3},
        {RuleKind::IntegerPart, 113.45, 0, 0, 113},
        {RuleKind::Hundredths, 113.45, 0, 0, 45},
        {RuleKind::Hundredths, 108.999, 0, 0, 100},  // rounds up to a whole: the display's own carry
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ruleResult(c.kind, c.x, c.a, c.b), c.result) << static_cast<int>(c.kind) << " of " << c.x;
    // A value not read yet stays unknown through arithmetic, and compares as no number.
    EXPECT_TRUE(std::isnan(ruleResult(RuleKind::Scale, kNaN, 100, 1)));
    EXPECT_TRUE(std::isnan(ruleResult(RuleKind::AtLeast, kNaN, 100, 0)));
    EXPECT_EQ(ruleResult(RuleKind::Differs, kNaN, 1, 0), 1);
}

// A small profile: a shared set, two own sets, two layouts (the second reads its
// memory rows through another pointer and leaves the shared rows out), rules of
// every destination and condition, and a command.
constexpr InputRow kPanelInputs[] = {
    {.actionKind = kActionSimMemory, .token = tok::MCP_LFD, .position = 0,
     .offset = {.mode = kModeOperation, .size = 1, .address = 0x64640010, .operation = kOpToggleBit}},
    {.actionKind = kActionProfile, .token = tok::MCP_ALTSEL, .position = 1, .profile = {.number = 7}},
    {.actionKind = kActionProfile, .token = tok::MCP_CMDA, .position = 1, .profile = {.number = 99}},
};
constexpr OutputRow kPanelOutputs[] = {
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_VSSEL, .address = 120, .flags = kFlagFloat, .size = 4},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_VS, .address = 0x646401FC, .flags = kFlagEquals, .size = 1,
     .parameter = 1},
    {.sourceKind = kSourceSimMemory, .token = tok::MCP_ALT, .address = 0x12340004, .flags = kFlagEquals, .size = 1},
    {.sourceKind = kSourceProfile, .token = tok::MCP_NEGVS, .flags = kFlagInteger, .size = 1},
    {.sourceKind = kSourceProfile, .token = tok::MCP_HIDEVS, .flags = kFlagInteger, .size = 1},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_ALTSEL, .address = 0x7374, .flags = kFlagInteger, .size = 2},
};
constexpr OutputRule kPanelRules[] = {
    {.on = tok::MCP_VSSEL, .kind = RuleKind::BlankOutside, .a = -9900, .b = 9900},
    {.on = tok::MCP_VSSEL, .kind = RuleKind::Negative, .to = tok::MCP_NEGVS},
    {.on = tok::MCP_VSSEL, .kind = RuleKind::Differs, .from = tok::MCP_VS, .to = tok::MCP_HIDEVS, .a = 1},
    {.on = tok::MCP_NEGVS, .kind = RuleKind::Negative, .from = tok::MCP_VSSEL, .to = tok::MCP_NEGVS},
    {.on = tok::MCP_ALTSEL, .kind = RuleKind::Scale, .a = 100, .b = 1,
     .when = RuleWhen::TokenIs, .whenToken = tok::MCP_VS, .whenValue = 1},
    {.on = tok::MCP_VS, .kind = RuleKind::Constant, .to = tok::MCP_HIDEVS, .a = 0,
     .when = RuleWhen::ValueIs, .whenValue = 1},
    {.on = tok::MCP_VS, .kind = RuleKind::Copy, .from = tok::MCP_ALTSEL, .to = tok::MCP_HIDEVS, .onlyKnown = true},
    {.on = tok::MCP_VS, .kind = RuleKind::Constant, .to = tok::MCP_CWSA, .a = 1},  // no such row: goes nowhere
};
constexpr OutputRow kExtraOutputs[] = {
    {.sourceKind = kSourceSimVariable, .token = tok::MIP_LIGHT, .address = 10, .flags = kFlagInteger, .size = 4},
};
constexpr OutputRule kExtraRules[] = {
    {.on = tok::MCP_VSSEL, .kind = RuleKind::Scale, .a = 1, .b = 100},  // after the panel's own rules
};
constexpr RowSet kSets[] = {
    {.name = "panel", .inputs = kPanelInputs, .outputs = kPanelOutputs, .rules = kPanelRules},
    {.name = "extra", .outputs = kExtraOutputs, .rules = kExtraRules},
};
constexpr const char* kWithCommon[] = {"common", "panel", "extra"};
constexpr const char* kPanelOnly[] = {"panel"};
constexpr const char* kUnknown[] = {"panel", "nosuchset"};
constexpr SimulatorLayout kLayouts[] = {
    {.generation = 9, .inputSets = kWithCommon, .outputSets = kWithCommon, .module = "panel.gau",
     .dataOffset = 0x100, .indirect = true},
    {.generation = 10, .inputSets = kPanelOnly, .outputSets = kPanelOnly, .module = "panel.gau",
     .moduleOffset = 0x2000, .pointerFrom = 0x6464, .pointerTo = 0x6438},
};
constexpr ProfileCommand kCommands[] = {
    {.number = 7, .kind = CommandKind::CommandWord, .offset = 0x7370, .addToken = tok::MCP_ALTSEL, .divisor = 1},
};
constexpr ProfileData kPanel{.name = "Panel", .layouts = kLayouts, .sets = kSets, .commands = kCommands};

TEST(ProfileRows, TheLayoutOfTheSimulatorPicksTheSetsAndTheGauge) {
    Aircraft fs9{kPanel};
    fs9.setSimVersion(Simulator::FS2004);
    const int common = static_cast<int>(findSharedRowSet("common")->outputs.size());
    ASSERT_EQ(fs9.outputCount, common + 7);
    EXPECT_EQ(fs9.outputTable[0].token, tok::CTRL_GEARPOS);  // the shared rows first, as listed
    EXPECT_EQ(fs9.outputTable[common].token, tok::MCP_VSSEL);
    EXPECT_EQ(fs9.outputTable[fs9.outputCount - 1].token, tok::MIP_LIGHT);
    EXPECT_STREQ(fs9.moduleName, "panel.gau");
    EXPECT_EQ(fs9.dataOffset, 0x100);
    EXPECT_EQ(fs9.dataIndirect, 1);
    EXPECT_EQ(fs9.outputTable[fs9.findOutputRow(tok::MCP_VS)].address, 0x646401FCu);

    // FSX: the panel's rows alone, memory rows through the other pointer, the
    // other pointer's rows as written.
    fs9.setSimVersion(Simulator::FSX);
    ASSERT_EQ(fs9.outputCount, 6);
    EXPECT_EQ(fs9.findOutputRow(tok::NAV1_STBYFREQ), -1);
    EXPECT_EQ(fs9.moduleOffset, 0x2000);
    EXPECT_EQ(fs9.dataIndirect, 0);
    EXPECT_EQ(fs9.outputTable[fs9.findOutputRow(tok::MCP_VS)].address, 0x643801FCu);
    EXPECT_EQ(fs9.outputTable[fs9.findOutputRow(tok::MCP_ALT)].address, 0x12340004u);
    ASSERT_EQ(fs9.inputCount, 3);
    EXPECT_EQ(fs9.inputTable[0].offset.address, 0x64380010u);
}

TEST(ProfileRows, AMissingSetOrLayoutIsReportedAndLeavesNoTables) {
    constexpr SimulatorLayout unknown[] = {{.inputSets = kUnknown, .outputSets = kPanelOnly}};
    constexpr SimulatorLayout fs9Only[] = {{.generation = 9, .inputSets = kPanelOnly, .outputSets = kPanelOnly}};
    struct Case {
        ProfileData data;
        std::string error;
    };
    const Case cases[] = {
        {{.name = "unknown", .layouts = unknown, .sets = kSets}, "unknown row set nosuchset"},
        {{.name = "fs9 only", .layouts = fs9Only, .sets = kSets}, "no layout for simulator generation 10"},
    };
    for (const Case& c : cases) {
        ProfileRows rows;
        std::string error;
        EXPECT_FALSE(rows.build(c.data, 10, error)) << c.data.name;
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(rows.inputs().empty() && rows.outputs().empty() && rows.layout() == nullptr) << c.data.name;
        // The profile made from it has empty tables: nothing is read or bound.
        Aircraft profile{c.data};
        profile.init();
        EXPECT_EQ(profile.outputCount, 0);
        EXPECT_EQ(profile.inputCount, 0);
        EXPECT_TRUE(std::isnan(profile.deriveValue(0)));
    }
}

// The first officer's keys made from the captain's: renamed, their numbers
// shifted, one replaced; what cannot be made is refused.
constexpr InputRow kCaptainKeys[] = {
    {.actionKind = kActionSimEvent, .token = tok::CDU1_KEY_A, .position = 1, .event = {.controlNumber = 70000}},
    {.actionKind = kActionProfile, .token = tok::CDU1_KEY_B, .position = 1, .profile = {.number = 40}},
    {.actionKind = kActionKeystroke, .token = tok::MCP_CMDA, .position = 0, .keystroke = {.virtualKey = 'C'}},
    {.actionKind = kActionSimEvent, .token = tok::CDU1_KEY_FMCCOMM, .position = 1, .event = {.controlNumber = 80000}},
};
constexpr InputRow kCommKey[] = {
    {.actionKind = kActionSimEvent, .token = tok::CDU2_KEY_FMCCOMM, .position = 1, .event = {.controlNumber = 90000}},
};
constexpr InputRow kAfterCopy[] = {
    {.actionKind = kActionSimEvent, .token = tok::CDU2_KEY_CLR, .position = 0, .event = {.controlNumber = 5}},
};
constexpr RowSet kKeySets[] = {
    {.name = "captain", .inputs = kCaptainKeys},
    {.name = "first-officer", .inputs = kAfterCopy,
     .copy = {.of = "captain", .fromPrefix = "CDU1_", .toPrefix = "CDU2_", .shift = 0x48, .replacing = kCommKey}},
    {.name = "no-such-unit", .copy = {.of = "captain", .fromPrefix = "CDU1_", .toPrefix = "CDU9_"}},
    {.name = "copy-of-nothing", .copy = {.of = "nothing"}},
    {.name = "loop", .copy = {.of = "loop"}},
};

constexpr const char* kBothKeySets[] = {"captain", "first-officer"};
constexpr SimulatorLayout kKeyLayouts[] = {{.inputSets = kBothKeySets}};

TEST(ProfileRows, ACopyRenamesShiftsAndReplacesItsRowsOrIsRefused) {
    ProfileRows rows;
    std::string error;
    ProfileData data{.name = "keys", .layouts = kKeyLayouts, .sets = kKeySets};
    ASSERT_TRUE(rows.build(data, 10, error)) << error;
    ASSERT_EQ(rows.inputs().size(), 9u);
    const InputRow* copy = &rows.inputs()[4];
    EXPECT_EQ(copy[0].token, tok::CDU2_KEY_A);
    EXPECT_EQ(copy[0].event.controlNumber, 70000u + 0x48);
    EXPECT_EQ(copy[1].token, tok::CDU2_KEY_B);
    EXPECT_EQ(copy[1].profile.number, 40u + 0x48);
    EXPECT_EQ(copy[2].token, tok::MCP_CMDA);  // another name is kept, a keystroke is not shifted
    EXPECT_EQ(copy[2].keystroke.virtualKey, static_cast<std::uint32_t>('C'));
    EXPECT_EQ(copy[3].event.controlNumber, 90000u);  // replaced
    EXPECT_EQ(copy[4].token, tok::CDU2_KEY_CLR);     // the set's own rows after the copy

    const struct {
        const char* set;
        std::string error;
    } refused[] = {
        {"no-such-unit", "row set no-such-unit: no token for the copy of CDU1_KEY_A"},
        {"copy-of-nothing", "row set copy-of-nothing copies unknown row set nothing"},
        {"loop", "row set loop copies too deep: loop"},
    };
    for (const auto& c : refused) {
        const char* names[] = {c.set};
        SimulatorLayout layout[1];
        layout[0].inputSets = names;
        data.layouts = layout;
        EXPECT_FALSE(rows.build(data, 10, error)) << c.set;
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(rows.inputs().empty());
    }
}

TEST(ProfileRules, RunInOrderOnTheValueAndPublishWhereTheySay) {
    Recording<Aircraft> r(Simulator::FS2004, kPanel);
    // Blanked outside the window, then the panel's flags from the blanked value,
    // then the extra set's scale.
    const DeriveCase cases[] = {
        {"in the window", {{tok::MCP_VS, 1}}, tok::MCP_VSSEL, -1200, -12,
         {{tok::MCP_NEGVS, 1}, {tok::MCP_HIDEVS, 0}}},
        {"beyond the window", {{tok::MCP_VS, 1}}, tok::MCP_VSSEL, -10000, 0,
         {{tok::MCP_NEGVS, 0}, {tok::MCP_HIDEVS, 0}}},
        {"V/S mode off: hidden", {{tok::MCP_VS, 0}}, tok::MCP_VSSEL, 500, 5,
         {{tok::MCP_NEGVS, 0}, {tok::MCP_HIDEVS, 1}}},
        // A rule to its own token publishes its row and is what the row sends.
        {"the flag row reads the decoded value", {{tok::MCP_VSSEL, -10000}}, tok::MCP_NEGVS, 0, 1,
         {{tok::MCP_NEGVS, 1}}},
        {"condition on another token met", {{tok::MCP_VS, 1}}, tok::MCP_ALTSEL, 50, 5000, {}},
        {"condition on another token not met", {{tok::MCP_VS, 0}}, tok::MCP_ALTSEL, 50, 50, {}},
        // The value condition is the value being derived; a copy of a value not
        // read yet goes nowhere; a rule to a token without a row goes nowhere.
        {"V/S on", {}, tok::MCP_VS, 1, 1, {{tok::MCP_HIDEVS, 0}}},
        {"V/S off, altitude known", {{tok::MCP_ALTSEL, 35}}, tok::MCP_VS, 0, 0, {{tok::MCP_HIDEVS, 35}}},
    };
    for (const DeriveCase& c : cases) {
        Recording<Aircraft> fresh(Simulator::FS2004, kPanel);
        expectDerived(fresh, c);
    }
    EXPECT_TRUE(r.published.empty());
    r.derive(tok::MCP_VS, 0);  // the altitude is not read yet
    EXPECT_TRUE(r.published.empty());
    // Rows without rules send their value; the shared split runs in this profile.
    EXPECT_EQ(r.derive(tok::MIP_LIGHT, 7), 7);
    EXPECT_EQ(r.derive(tok::NAV1_ACTVFREQ, 110.3), 110.3);
    EXPECT_EQ(r.published[tok::NAV1_ACTVINT], 110);
    EXPECT_EQ(r.published[tok::NAV1_ACTVDEC], 30);
}

// Expression rules: the row's own value computed, a flag published from the
// computed value, another token's value read; a division by zero is no number,
// which only-known sends nowhere.
constexpr OutputRow kExpressionOutputs[] = {
    {.sourceKind = kSourceSimVariable, .token = tok::MCP_VSSEL, .address = 120, .flags = kFlagFloat, .size = 4},
    {.sourceKind = kSourceProfile, .token = tok::MCP_NEGVS, .flags = kFlagInteger, .size = 1},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_ALTSEL, .address = 0x07D4, .flags = kFlagInteger, .size = 4},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_CMDA, .address = 0x07BC, .flags = kFlagInteger, .size = 4},
    {.sourceKind = kSourceFSUIPC, .token = tok::MCP_CMDB, .address = 0x07C0, .flags = kFlagInteger, .size = 4},
};
constexpr OutputRule kExpressionRules[] = {
    {.on = tok::MCP_VSSEL, .kind = RuleKind::Expression, .expression = "value / 100"},
    {.on = tok::MCP_VSSEL, .kind = RuleKind::Expression, .to = tok::MCP_NEGVS, .expression = "value < 0 ? 1 : 0"},
    {.on = tok::MCP_ALTSEL, .kind = RuleKind::Expression, .from = tok::MCP_CMDA, .expression = "bit(value, 2)"},
    {.on = tok::MCP_CMDA, .kind = RuleKind::Expression, .onlyKnown = true, .expression = "100 / value"},
    {.on = tok::MCP_CMDB, .kind = RuleKind::Expression, .expression = "100 / value"},
};
constexpr RowSet kExpressionSets[] = {{.name = "panel", .outputs = kExpressionOutputs, .rules = kExpressionRules}};
constexpr SimulatorLayout kExpressionLayouts[] = {{.inputSets = kPanelOnly, .outputSets = kPanelOnly}};
constexpr ProfileData kExpressionPanel{.name = "Expressions", .layouts = kExpressionLayouts, .sets = kExpressionSets};

TEST(ProfileRules, AnExpressionComputesWhatTheRowSends) {
    const DeriveCase cases[] = {
        {"the row's value computed, the flag from it", {}, tok::MCP_VSSEL, -1250, -12.5, {{tok::MCP_NEGVS, 1}}},
        {"positive", {}, tok::MCP_VSSEL, 500, 5, {{tok::MCP_NEGVS, 0}}},
        {"another token's value read", {{tok::MCP_CMDA, 4}}, tok::MCP_ALTSEL, 35000, 1, {}},
        {"another token's value read, bit clear", {{tok::MCP_CMDA, 3}}, tok::MCP_ALTSEL, 35000, 0, {}},
        {"computed", {}, tok::MCP_CMDA, 4, 25, {}},
        {"divided by zero, only known: the decoded value stays", {}, tok::MCP_CMDA, 0, 0, {}},
    };
    for (const DeriveCase& c : cases) {
        Recording<Aircraft> r(Simulator::FSX, kExpressionPanel);
        expectDerived(r, c);
    }
    // Divided by zero: no number, which a device is sent as 0.
    Recording<Aircraft> r(Simulator::FSX, kExpressionPanel);
    EXPECT_TRUE(std::isnan(r.derive(tok::MCP_CMDB, 0)));
    EXPECT_EQ(r.derive(tok::MCP_CMDB, 8), 12.5);
}

TEST(ProfileRows, AnExpressionIsCompiledOnceOrFailsTheTables) {
    ProfileRows rows;
    std::string error;
    ASSERT_TRUE(rows.build(kExpressionPanel, 10, error)) << error;
    const auto vs = rows.rulesOf(0);
    ASSERT_EQ(vs.size(), 2u);
    ASSERT_NE(rows.expressionOf(vs[0]), nullptr);
    EXPECT_EQ(rows.expressionOf(vs[0])->evaluate(250), 2.5);
    EXPECT_NE(rows.expressionOf(vs[0]), rows.expressionOf(vs[1]));
    // The fixed kinds have no program.
    EXPECT_EQ(rows.expressionOf(BoundRule{.rule = &kPanelRules[0]}), nullptr);

    constexpr OutputRule bad[] = {
        {.on = tok::MCP_VSSEL, .kind = RuleKind::Expression, .expression = "value / 100"},
        {.on = tok::MCP_CWSA, .kind = RuleKind::Expression, .expression = "valu / 100"},  // no row: still checked
    };
    constexpr OutputRule missing[] = {{.on = tok::MCP_VSSEL, .kind = RuleKind::Expression}};
    const struct {
        std::span<const OutputRule> rules;
        std::string error;
    } refused[] = {
        {bad, "row set panel: the expression of a rule on MCP_CWSA, \"valu / 100\", column 1: unknown name 'valu'"},
        {missing, "row set panel: the expression of a rule on MCP_VSSEL, \"\", column 1: expected a value"},
    };
    for (const auto& c : refused) {
        const RowSet sets[] = {{.name = "panel", .outputs = kExpressionOutputs, .rules = c.rules}};
        const ProfileData data{.name = "bad", .layouts = kExpressionLayouts, .sets = sets};
        EXPECT_FALSE(rows.build(data, 10, error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(rows.outputs().empty() && rows.layout() == nullptr);
    }
}

// What the two command kinds write is shown by the Aerosystem and Magenta
// profiles' tests; here, what has no command or no link.
TEST(ProfileCommands, ANumberWithoutACommandOrAProfileWithoutALinkDoesNothing) {
    Recording<Aircraft> r(Simulator::FS2004, kPanel);
    r.data.calls.clear();
    const InputRow* unknown = r.input(tok::MCP_CMDA, 1);
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(r.profile.profileAction(kElementSwitch, unknown, 1), 0);
    EXPECT_TRUE(r.data.calls.empty());

    Aircraft unlinked{kPanel};
    const InputRow* word = r.input(tok::MCP_ALTSEL, 1);
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(unlinked.profileAction(kElementRotary, word, 1), 0);
}

// A driver beside the data: it takes the inputs it knows, leaves the rest to
// the data's commands, adjusts values after the data's rules and is let go
// while the profile is whole.
class RecordingDriver : public AddOnDriver {
public:
    explicit RecordingDriver(std::vector<std::string>& calls) : calls_(calls) {}
    ~RecordingDriver() override { calls_.push_back("let go, " + std::to_string(profile_->outputCount) + " rows"); }
    void attach(Aircraft& profile) override {
        profile_ = &profile;
        calls_.push_back("attach, " + std::to_string(profile.outputCount) + " rows");
    }
    void start() override { calls_.push_back(profile_->values.empty() ? "start, no values" : "start"); }
    std::optional<int> act(int, const InputRow* row, int value) override {
        if (row->token != tok::MCP_CMDA) return std::nullopt;
        calls_.push_back("act " + std::to_string(row->profile.number) + " " + std::to_string(value));
        return 5;
    }
    double derive(int, double value) override { return value + 1; }
    int poll(int) override { return 3; }
    std::uint32_t pollIntervalMs() const override { return 40; }
    bool acceptsTerminal(std::uint16_t softwareVersion) override { return softwareVersion >= 0x110; }

private:
    std::vector<std::string>& calls_;
    Aircraft* profile_ = nullptr;
};

TEST(ProfileDriver, ActsFirstAdjustsAfterTheRulesAndIsLetGoWhileTheProfileIsWhole) {
    std::vector<std::string> calls;
    int fs9Rows = 0;
    {
        FakeDataSource data;
        Aircraft profile(kPanel, std::make_unique<RecordingDriver>(calls));
        profile.setSimVersion(Simulator::FS2004);
        profile.simulatorData = &data;
        profile.init();
        fs9Rows = profile.outputCount;
        ASSERT_NE(profile.driver(), nullptr);
        EXPECT_EQ(profile.poll(0), 3);
        EXPECT_EQ(profile.pollIntervalMs(), 40u);
        EXPECT_FALSE(profile.acceptsTerminal(0x100));
        EXPECT_TRUE(profile.acceptsTerminal(0x110));

        // The driver's row: its answer, no command written.
        const InputRow* cmda = nullptr;
        const InputRow* word = nullptr;
        for (int i = 0; i < profile.inputCount; ++i) {
            if (profile.inputTable[i].token == tok::MCP_CMDA && profile.inputTable[i].position == 1)
                cmda = &profile.inputTable[i];
            if (profile.inputTable[i].token == tok::MCP_ALTSEL && profile.inputTable[i].position == 1)
                word = &profile.inputTable[i];
        }
        ASSERT_NE(cmda, nullptr);
        ASSERT_NE(word, nullptr);
        data.calls.clear();
        EXPECT_EQ(profile.profileAction(kElementSwitch, cmda, 1), 5);
        EXPECT_TRUE(data.calls.empty());
        // A row the driver leaves: the data's command word goes out.
        EXPECT_EQ(profile.profileAction(kElementRotary, word, 1), 1);
        EXPECT_FALSE(data.calls.empty());

        // The data's rule (x100 while V/S is on), then the driver's +1.
        const auto row = [&](std::uint32_t token) { return static_cast<std::size_t>(profile.findOutputRow(token)); };
        profile.values[row(tok::MCP_VS)] = 1;
        profile.values[row(tok::MCP_ALTSEL)] = 50;
        EXPECT_EQ(profile.deriveValue(static_cast<int>(row(tok::MCP_ALTSEL))), 5001);
    }
    // Attached once the tables for the first simulator (FSX: the panel's own
    // rows) are made; let go with the FS2004 tables still there.
    EXPECT_GT(fs9Rows, static_cast<int>(std::size(kPanelOutputs)));
    EXPECT_EQ(calls, (std::vector<std::string>{"attach, 6 rows", "start", "act 99 1",
                                               "let go, " + std::to_string(fs9Rows) + " rows"}));
}

TEST(ProfileDriver, AProfileWithoutADriverPollsNothingAndServesEveryTerminal) {
    Aircraft profile(kPanel);
    EXPECT_EQ(profile.driver(), nullptr);
    EXPECT_EQ(profile.poll(1), 0);
    EXPECT_EQ(profile.pollIntervalMs(), poll_interval::kNone);
    EXPECT_TRUE(profile.acceptsTerminal(0));
}

}  // namespace
