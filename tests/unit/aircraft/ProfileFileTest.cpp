// Profile files: the built-in data profiles written out and read back run the
// engine exactly as the built-ins do; a hand-written file is read as it says;
// a bad file is refused with its line, column and reason.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <random>
#include <string>
#include <vector>

#include "RecordingProfile.h"
#include "TestFolder.h"
#include "interface/aircraft/Aircraft.h"
#include "interface/aircraft/ProfileFile.h"
#include "interface/aircraft/ProfileRegistry.h"
#include "interface/aircraft/ProfileRows.h"
#include "interface/aircraft/ProfileWriter.h"
#include "interface/simlink/SimEvents.h"
#include "interface/simlink/SimVariables.h"
#include "platform/Files.h"
#include "tokens/FakeDataSource.h"

namespace {

// Strings of two profiles lie in different storage, so they are compared by content, never by
// address. A std::string must not be made from a null pointer, so null becomes a visible marker; a
// null and an empty string therefore count as different, and a failed comparison can print both.
std::string text(const char* s) { return s ? s : "(null)"; }

// Fields are compared one by one without looking at actionKind. A value left in a field that the
// row's kind does not use must match too, which catches a row read back as the right kind but with
// stray data. These are EXPECT checks, so one run lists the differing fields together under the
// trace in `where`. A field added to InputRow has to be added here, or its loss on the way through
// a file goes unnoticed.
void expectSameInput(const InputRow& a, const InputRow& b, const std::string& where) {
    SCOPED_TRACE(where);
    EXPECT_EQ(a.actionKind, b.actionKind);
    EXPECT_EQ(a.token, b.token);
    EXPECT_EQ(a.position, b.position);
    EXPECT_EQ(a.event.controlNumber, b.event.controlNumber);
    EXPECT_EQ(a.event.eventParameter, b.event.eventParameter);
    EXPECT_EQ(a.event.parameterCount, b.event.parameterCount);
    // The slots beyond parameterCount are compared as well, so leftovers behind a shorter list
    // show up.
    for (int i = 0; i < kMaxEventParameters; ++i) EXPECT_EQ(a.event.parameters[i], b.event.parameters[i]);
    EXPECT_EQ(text(a.localVariable), text(b.localVariable));
    EXPECT_EQ(text(a.inputEvent), text(b.inputEvent));
    EXPECT_EQ(a.offset.mode, b.offset.mode);
    EXPECT_EQ(a.offset.size, b.offset.size);
    EXPECT_EQ(a.offset.address, b.offset.address);
    EXPECT_EQ(a.offset.operation, b.offset.operation);
    EXPECT_EQ(a.offset.operand, b.offset.operand);
    EXPECT_EQ(a.offset.readAddress, b.offset.readAddress);
    EXPECT_EQ(a.offset.writeAddress, b.offset.writeAddress);
    EXPECT_EQ(a.offset.valueType, b.offset.valueType);
    // Compared exactly, without a tolerance: a step such as 0.1 has to be written with enough
    // digits to read back as the same number.
    EXPECT_EQ(a.offset.step, b.offset.step);
    EXPECT_EQ(a.offset.minimum, b.offset.minimum);
    EXPECT_EQ(a.offset.maximum, b.offset.maximum);
    EXPECT_EQ(a.offset.wrap, b.offset.wrap);
    EXPECT_EQ(a.keystroke.modifiers, b.keystroke.modifiers);
    EXPECT_EQ(a.keystroke.virtualKey, b.keystroke.virtualKey);
    EXPECT_EQ(text(a.variableName), text(b.variableName));
    EXPECT_EQ(a.profile.number, b.profile.number);
    EXPECT_EQ(a.profile.value, b.profile.value);
    EXPECT_EQ(text(a.profile.text), text(b.profile.text));
    EXPECT_EQ(text(a.command), text(b.command));
    EXPECT_EQ(text(a.dataref.path), text(b.dataref.path));
    EXPECT_EQ(a.dataref.index, b.dataref.index);
    EXPECT_EQ(a.write.on, b.write.on);
    EXPECT_EQ(a.write.off, b.write.off);
    EXPECT_EQ(a.write.scale, b.write.scale);
}

// Works like expectSameInput for the output side: fields are compared whatever sourceKind says, so
// a row without a dataref must have none on both sides.
void expectSameOutput(const OutputRow& a, const OutputRow& b, const std::string& where) {
    SCOPED_TRACE(where);
    EXPECT_EQ(a.sourceKind, b.sourceKind);
    EXPECT_EQ(a.token, b.token);
    EXPECT_EQ(a.address, b.address);
    EXPECT_EQ(a.local.block, b.local.block);
    EXPECT_EQ(a.local.offset, b.local.offset);
    EXPECT_EQ(a.local.length, b.local.length);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.parameter, b.parameter);
    EXPECT_EQ(text(a.dataref.path), text(b.dataref.path));
    EXPECT_EQ(a.dataref.index, b.dataref.index);
    EXPECT_EQ(a.dataref.rate, b.dataref.rate);
    EXPECT_EQ(text(a.localVariable), text(b.localVariable));
    EXPECT_EQ(text(a.inputEvent), text(b.inputEvent));
}

// A BoundRule holds row indexes and a pointer to the rule it was made from. The two pointers lead
// into different profiles, so the rules behind them are compared instead. The indexes can be
// compared directly because both tables must have the same rows in the same order.
void expectSameRule(const BoundRule& a, const BoundRule& b, const std::string& where) {
    SCOPED_TRACE(where);
    EXPECT_EQ(a.fromRow, b.fromRow);
    EXPECT_EQ(a.toRow, b.toRow);
    EXPECT_EQ(a.whenRow, b.whenRow);
    EXPECT_EQ(a.rule->on, b.rule->on);
    EXPECT_EQ(a.rule->kind, b.rule->kind);
    EXPECT_EQ(a.rule->from, b.rule->from);
    EXPECT_EQ(a.rule->to, b.rule->to);
    EXPECT_EQ(a.rule->a, b.rule->a);
    EXPECT_EQ(a.rule->b, b.rule->b);
    EXPECT_EQ(a.rule->when, b.rule->when);
    EXPECT_EQ(a.rule->whenToken, b.rule->whenToken);
    EXPECT_EQ(a.rule->whenValue, b.rule->whenValue);
    EXPECT_EQ(a.rule->onlyKnown, b.rule->onlyKnown);
    EXPECT_EQ(text(a.rule->expression), text(b.rule->expression));
}

// The tables both data make for `generation`, row by row and field by field.
void expectSameTables(const ProfileData& builtIn, const ProfileData& read, int generation) {
    // Two separate objects, because a second build on one of them would replace the tables that
    // are to be compared.
    ProfileRows a, b;
    std::string errorA, errorB;
    const bool builtA = a.build(builtIn, generation, errorA);
    // Being refused is a valid outcome, for example for a generation without a layout, but both
    // sides must then be refused alike. This has to be an ASSERT: if just one side were built, the
    // other's layout() would be null where it is dereferenced below. It leaves this helper, not
    // the test that called it.
    ASSERT_EQ(builtA, b.build(read, generation, errorB)) << errorB;
    EXPECT_EQ(errorA, errorB);
    // Both were refused with the same message, so there are no tables to compare and layout() is
    // null.
    if (!builtA) return;
    const SimulatorLayout& la = *a.layout();
    const SimulatorLayout& lb = *b.layout();
    EXPECT_EQ(la.generation, lb.generation);
    EXPECT_EQ(text(la.module), text(lb.module));
    EXPECT_EQ(la.moduleOffset, lb.moduleOffset);
    EXPECT_EQ(la.dataOffset, lb.dataOffset);
    EXPECT_EQ(la.indirect, lb.indirect);
    EXPECT_EQ(la.fixedBase, lb.fixedBase);
    EXPECT_EQ(la.pointerFrom, lb.pointerFrom);
    EXPECT_EQ(la.pointerTo, lb.pointerTo);
    // The loop below indexes both tables by the size of the first, so unequal sizes must stop
    // here. The same holds for the output rows and for the rules of a row.
    ASSERT_EQ(a.inputs().size(), b.inputs().size());
    for (std::size_t i = 0; i < a.inputs().size(); ++i)
        expectSameInput(a.inputs()[i], b.inputs()[i], "input row " + std::to_string(i));
    ASSERT_EQ(a.outputs().size(), b.outputs().size());
    for (std::size_t i = 0; i < a.outputs().size(); ++i) {
        expectSameOutput(a.outputs()[i], b.outputs()[i], "output row " + std::to_string(i));
        // Rules are fetched by row index, in the order they run. Comparing them position by
        // position therefore checks their order as well, which matters because a later rule works
        // on what an earlier one left.
        const auto rulesA = a.rulesOf(static_cast<int>(i));
        const auto rulesB = b.rulesOf(static_cast<int>(i));
        ASSERT_EQ(rulesA.size(), rulesB.size()) << "rules of output row " << i;
        for (std::size_t k = 0; k < rulesA.size(); ++k)
            expectSameRule(rulesA[k], rulesB[k], "rule " + std::to_string(k) + " of output row " + std::to_string(i));
    }
}

// Covers what the tables from ProfileRows do not show: the profile's name and titles, its commands
// and its setup. Together with expectSameTables this compares a profile's data. Lists are compared
// by position, so a changed order counts as a difference.
void expectSameHeader(const ProfileData& a, const ProfileData& b) {
    EXPECT_EQ(text(a.name), text(b.name));
    EXPECT_EQ(text(a.module), text(b.module));
    EXPECT_EQ(a.moduleGeneration, b.moduleGeneration);
    EXPECT_EQ(a.keysToSimulator, b.keysToSimulator);
    // The size check comes before the loop because the loop reads the second list at the first
    // one's indexes. On a mismatch the rest of this helper is skipped, and the caller goes on.
    ASSERT_EQ(a.titles.size(), b.titles.size());
    for (std::size_t i = 0; i < a.titles.size(); ++i) EXPECT_EQ(text(a.titles[i]), text(b.titles[i]));
    ASSERT_EQ(a.titleSimulators.size(), b.titleSimulators.size());
    for (std::size_t i = 0; i < a.titleSimulators.size(); ++i) EXPECT_EQ(a.titleSimulators[i], b.titleSimulators[i]);
    ASSERT_EQ(a.commands.size(), b.commands.size());
    for (std::size_t i = 0; i < a.commands.size(); ++i) {
        EXPECT_EQ(a.commands[i].number, b.commands[i].number);
        EXPECT_EQ(a.commands[i].kind, b.commands[i].kind);
        EXPECT_EQ(a.commands[i].offset, b.commands[i].offset);
        EXPECT_EQ(a.commands[i].addToken, b.commands[i].addToken);
        EXPECT_EQ(a.commands[i].divisor, b.commands[i].divisor);
    }
    ASSERT_EQ(a.setup.size(), b.setup.size());
    for (std::size_t i = 0; i < a.setup.size(); ++i) {
        EXPECT_EQ(a.setup[i].offset, b.setup[i].offset);
        EXPECT_EQ(a.setup[i].minimum, b.setup[i].minimum);
    }
}

// What an aircraft made from `data` does on `simulator`: its setup's writes,
// the values a seeded run of changes derives and publishes, and what each of
// its command rows does with a few values.
std::vector<std::string> runOf(const ProfileData& data, Simulator simulator) {
    // The result is a plain text log, so two profiles behave alike when their logs are equal.
    // Nothing in it may depend on the profile's origin, such as an address or a file name, or
    // equal profiles would seem to differ.
    Aircraft aircraft(data);
    FakeDataSource source;
    std::vector<std::string> log;
    aircraft.setSimVersion(simulator);
    aircraft.simulatorData = &source;
    // The simulator and the data source are set before init(), so that what init() writes is
    // recorded in source.calls. The publish recorder is hooked up afterwards and logs just what
    // the run below publishes.
    aircraft.init();
    // The published value is stored as well as logged, so later rules and derivations see it.
    // Without the store, a mistake that shows only when one row reads another's published value
    // would be missed.
    aircraft.publishValue = [&](int index, double value) {
        aircraft.values[static_cast<std::size_t>(index)] = value;
        log.push_back("publish " + std::to_string(index) + " " + std::to_string(value));
    };
    // The fixed seed gives both profiles the same sequence of rows and values. The raw generator
    // with a remainder is enough here; an even spread does not matter, but repeating the run
    // exactly does.
    std::mt19937 random(7);
    // NAN plays the value not read yet, and 0 reaches divisions by zero. Others sit on and just
    // beyond a limit: 9900 is still inside a window of -9900 to 9900, while 9901 and -9901 are
    // outside.
    const double values[] = {NAN, 0, 1, -1, 2, 3, 360, 9900, 9901, -9901, 99, 100, 150, 0.5, 0.78, 113.45, -500, 7, 153};
    // A simulator the profile has no layout for leaves empty tables. The test on outputCount then
    // skips the loop, which would otherwise take a remainder by zero.
    for (int step = 0; step < 2000 && aircraft.outputCount > 0; ++step) {
        const int row = static_cast<int>(random() % static_cast<unsigned>(aircraft.outputCount));
        // The value is put straight into the table, as if it had just been read. It stays there
        // for later steps, so rules that read another row meet many combinations of values.
        aircraft.values[static_cast<std::size_t>(row)] = values[random() % std::size(values)];
        // deriveValue runs before the line is added, so its publishes stand in the log ahead of
        // the derive line they belong to. The text form also matters for NaN: as a double it is
        // unequal to itself, as text two of them match. Text keeps six decimals, so smaller
        // differences do not show.
        log.push_back("derive " + std::to_string(row) + " " + std::to_string(aircraft.deriveValue(row)));
    }
    // Only command rows go through profileAction; rows of other kinds are covered by the table
    // comparison. The values left by the run above are still in place, so a command that uses
    // another token's value works on the same numbers in both profiles.
    for (int i = 0; i < aircraft.inputCount; ++i)
        if (aircraft.inputTable[i].actionKind == kActionProfile)
            for (int value : {0, 1, 250, 35000, -1200})
                log.push_back("action " + std::to_string(i) + " " +
                              std::to_string(aircraft.profileAction(kElementValue, &aircraft.inputTable[i], value)));
    // The data source's calls are added at the end, not where they happened. Their own order is
    // kept, but the log does not tell how they fell between the publishes and derivations.
    log.insert(log.end(), source.calls.begin(), source.calls.end());
    return log;
}

// Each profile is compared in two ways: its tables field by field, then the log of a run. The
// first names the field that was lost, the second shows whether the engine treats the file's data
// as it does the built-in's.
TEST(ProfileFile, EveryBuiltInDataProfileRoundTripsThroughItsFile) {
    TestFolder folder;
    std::string error;
    ASSERT_TRUE(ProfileWriter::writeBuiltIns("Profiles", error)) << error;
    int written = 0;
    for (const ProfileKind& kind : profileKinds()) {
        // A kind with a driver runs code beside its data, which a data file cannot carry, so it is
        // left out here and from the count.
        if (kind.driver) continue;
        SCOPED_TRACE(kind.name());
        ++written;
        // The file is looked up by the kind's own name, so the writer has to name its files the
        // same way.
        const auto file = ProfileFile::read(platform::joinPath("Profiles", std::string(kind.name()) + ".toml"), error);
        // file is dereferenced from here on. A failure ends the whole test, so the profiles after
        // this one are not compared in that run.
        ASSERT_TRUE(file) << error;
        expectSameHeader(*kind.data, file->data());
        // Generations a profile has no layout for are tried on purpose: the file must then be
        // refused with the same message as the built-in.
        for (int generation : {9, 10, kXPlaneGeneration}) {
            SCOPED_TRACE("generation " + std::to_string(generation));
            expectSameTables(*kind.data, file->data(), generation);
        }
        // A simulator is not the same as a generation, so the runs go by simulator and take the
        // path an aircraft takes, through setSimVersion and init.
        for (Simulator simulator : {Simulator::FS2004, Simulator::FSX, Simulator::MSFS2020, Simulator::XPlane})
            EXPECT_EQ(runOf(*kind.data, simulator), runOf(file->data(), simulator));
    }
    // Default, the PMDG 737, both Feelthere 737s, Project Magenta, the E-Jets and AS737.
    EXPECT_EQ(written, 7);
}

// A small file as a user writes it, with every part of the format.
constexpr const char* kAutopilotFile = R"(# An autopilot panel on the simulator's own autopilot — für die Cessna.
name = "My Cessna"
module = "cessna.gau"
module-generation = 10
titles = ["Cessna 172", "C172"]
title-simulators = ["FSX", "MSFS2020"]
keys-to-simulator = true

[[layout]]
inputs = ["panel", "left-display", "right-display"]
outputs = ["panel"]
module = "cessna.gau"
data-offset = 0x1200
indirect = true
pointer-from = 0x6464
pointer-to = 0x6438

[[set]]
name = "panel"
inputs = [
    { token = "MCP_CMDA", event = "AP_MASTER" },
    { token = "MCP_HDGSEL", position = 1, event = "heading_bug_inc", parameter = 2 },
    { token = "MCP_LFD", fsuipc = { operation = "toggle-bit", address = 0x5410, size = 4, operand = 17 } },
    { token = "MCP_VSSEL", memory = { read = 0x64640164, write = 0x64640164, size = 4, type = "float", step = 0.1, minimum = -9.9, maximum = 9.9, wrap = true } },
    { token = "MCP_APP", keystroke = "N", modifiers = ["shift", "control"] },
    { token = "MCP_ALTSEL", command = 0x540A, value = 3, text = "ALT" },
    { token = "MCP_AT", module = "A:AUTOPILOT THROTTLE ARM" },
]
outputs = [
    { token = "MCP_HDGSEL", variable = "AUTOPILOT HEADING LOCK DIR", flags = ["integer"], size = 4 },
    { token = "MCP_CMDA", fsuipc = 0x04F0, flags = ["bit-test"], size = 2, parameter = 1 },
    { token = "MCP_VSSEL", memory = 0x64640164, flags = ["float"], size = 4 },
    { token = "MCP_NEGVS", flags = ["integer"], size = 1 },
    { token = "CDU1_TITLE", source = "block", block = { number = 1, offset = 16, length = 24 }, flags = ["parameter"], size = 4, parameter = 0.5 },
]
rules = [
    { on = "MCP_VSSEL", kind = "blank-outside", a = -9900, b = 9900 },
    { on = "MCP_VSSEL", kind = "negative", to = "MCP_NEGVS", when = "token-is", when-token = "MCP_CMDA", when-value = 1, only-known = true },
]

[[set]]
name = "left-display"
inputs = [
    { token = "DCL_BAROSET", event = "BAROMETRIC" },
    { token = "DCL_BAROSTD", event = "BAROMETRIC" },
]

# The right display controller as the left one, its events one higher, but
# its standard button pauses.
[[set]]
name = "right-display"
copy = { of = "left-display", from-prefix = "DCL_", to-prefix = "DCR_", shift = 1, replacing = [{ token = "DCR_BAROSTD", event = "PAUSE_ON" }] }

[[command]]
number = 0x540A
kind = "command-word"
offset = 0x540A
add-token = "MCP_ALTSEL"
divisor = 100

[[setup]]
offset = 0x07E2
minimum = 100
)";

// Checks the two steps apart: first what the parser put into the data, then what the engine's
// tables make of it. Names of events, variables, flags and tokens must have become their numbers
// by then. The second argument of parse is the name that error messages begin with.
TEST(ProfileFile, AHandWrittenFileReadsAsItSays) {
    std::string error;
    const auto file = ProfileFile::parse(kAutopilotFile, "My Cessna.toml", error);
    ASSERT_TRUE(file) << error;
    // The data's texts are plain C strings, so file is kept in scope for as long as the data and
    // the tables made from it are used.
    const ProfileData& data = file->data();
    EXPECT_STREQ(data.name, "My Cessna");
    EXPECT_STREQ(data.module, "cessna.gau");
    EXPECT_EQ(data.moduleGeneration, 10);
    ASSERT_EQ(data.titles.size(), 2u);
    EXPECT_STREQ(data.titles[1], "C172");
    ASSERT_EQ(data.titleSimulators.size(), 2u);
    EXPECT_EQ(data.titleSimulators[1], Simulator::MSFS2020);
    EXPECT_TRUE(data.keysToSimulator);
    ASSERT_EQ(data.layouts.size(), 1u);
    EXPECT_EQ(data.layouts[0].dataOffset, 0x1200);
    EXPECT_TRUE(data.layouts[0].indirect);

    // The engine takes the tables as written, the copied set after its original.
    ProfileRows rows;
    // The file's layout names no generation, and such a layout serves the generation 10 asked for
    // here.
    ASSERT_TRUE(rows.build(data, 10, error)) << error;
    // Seven rows of the panel, two of the left display and two copied for the right one, in the
    // order the layout lists the sets. The indexes below rest on this: 0 to 6, 7 and 8, 9 and 10.
    ASSERT_EQ(rows.inputs().size(), 11u);
    const InputRow& ap = rows.inputs()[0];
    EXPECT_EQ(ap.actionKind, kActionSimEvent);
    EXPECT_EQ(ap.token, tok::MCP_CMDA);
    EXPECT_EQ(ap.event.controlNumber, 65580u);
    const InputRow& heading = rows.inputs()[1];
    EXPECT_EQ(heading.position, 1);
    EXPECT_EQ(heading.event.controlNumber, 65879u);  // names are taken in any case
    EXPECT_EQ(heading.event.eventParameter, 2);
    const InputRow& fd = rows.inputs()[2];
    EXPECT_EQ(fd.actionKind, kActionFSUIPC);
    // The keys inside the row's table choose the mode: one with an operation becomes
    // kModeOperation, while the memory row below, with read, write and step, becomes
    // kModeStepping.
    EXPECT_EQ(fd.offset.mode, kModeOperation);
    EXPECT_EQ(fd.offset.operation, kOpToggleBit);
    EXPECT_EQ(fd.offset.address, 0x5410u);
    EXPECT_EQ(fd.offset.operand, 17u);
    const InputRow& vs = rows.inputs()[3];
    EXPECT_EQ(vs.actionKind, kActionSimMemory);
    EXPECT_EQ(vs.offset.mode, kModeStepping);
    // The upper half of 0x64640164 equals the layout's pointer-from, 0x6464, and is replaced by
    // pointer-to, 0x6438; the lower half, 0x0164, stays. The parser keeps the address as written,
    // and the change comes with build.
    EXPECT_EQ(vs.offset.readAddress, 0x64380164u);  // read through the layout's pointer
    EXPECT_EQ(vs.offset.valueType, kStepFloat);
    // The f suffix is needed: 0.1 has no exact binary form, so the float nearest to it differs
    // from the double and a comparison with plain 0.1 would fail.
    EXPECT_EQ(vs.offset.step, 0.1f);
    EXPECT_EQ(vs.offset.minimum, -9.9f);
    EXPECT_EQ(vs.offset.wrap, 1u);
    const InputRow& app = rows.inputs()[4];
    EXPECT_EQ(app.keystroke.virtualKey, static_cast<std::uint32_t>('N'));
    // The list of modifier names becomes one number with a bit for each, so the order in the file
    // does not matter.
    EXPECT_EQ(app.keystroke.modifiers, kKeyShift | kKeyControl);
    const InputRow& alt = rows.inputs()[5];
    EXPECT_EQ(alt.actionKind, kActionProfile);
    // This number ties the row to the [[command]] entry with the same number at the end of the
    // file; the row itself does not say what is written.
    EXPECT_EQ(alt.profile.number, 0x540Au);
    EXPECT_EQ(alt.profile.value, 3);
    EXPECT_STREQ(alt.profile.text, "ALT");
    EXPECT_EQ(rows.inputs()[6].actionKind, kActionModule);
    EXPECT_STREQ(rows.inputs()[6].variableName, "A:AUTOPILOT THROTTLE ARM");
    // The copy: renamed, shifted, one row replaced.
    EXPECT_EQ(rows.inputs()[7].token, tok::DCL_BAROSET);
    // The first copied row: DCL_BAROSET with its prefix changed to DCR_.
    EXPECT_EQ(rows.inputs()[9].token, tok::DCR_BAROSET);
    // The original's event number, 65584, plus the copy's shift of 1.
    EXPECT_EQ(rows.inputs()[9].event.controlNumber, 65584u + 1);
    EXPECT_EQ(rows.inputs()[10].token, tok::DCR_BAROSTD);
    // The replacing row brings its own event, and the shift is not added to it. Had the row been
    // copied instead, it would hold 65584 + 1 like the one before it.
    EXPECT_EQ(rows.inputs()[10].event.controlNumber, 65794u);

    ASSERT_EQ(rows.outputs().size(), 5u);
    EXPECT_EQ(rows.outputs()[0].sourceKind, kSourceSimVariable);
    // The variable is written by name in the file, and the row's address holds its number.
    EXPECT_EQ(rows.outputs()[0].address, 107u);
    EXPECT_EQ(rows.outputs()[1].sourceKind, kSourceFSUIPC);
    EXPECT_EQ(rows.outputs()[1].flags, kFlagBitTest);
    EXPECT_EQ(rows.outputs()[2].address, 0x64380164u);
    // The row for MCP_NEGVS names no source, so nothing in the simulator is read for it; its value
    // comes from the rule that publishes to it.
    EXPECT_EQ(rows.outputs()[3].sourceKind, kSourceProfile);
    EXPECT_EQ(rows.outputs()[4].sourceKind, kSourceLocal);
    EXPECT_EQ(rows.outputs()[4].local.block, 1);
    EXPECT_EQ(rows.outputs()[4].local.offset, 16u);
    EXPECT_EQ(rows.outputs()[4].local.length, 24u);
    // 0.5 is exact in binary, so the comparison needs no tolerance.
    EXPECT_EQ(rows.outputs()[4].parameter, 0.5);
    // Row 2 is MCP_VSSEL, the token both rules are on. The tokens they name are bound to row
    // indexes: the destination MCP_NEGVS is row 3 and the condition's MCP_CMDA is row 1. Adding an
    // output row in front of these in the file moves the numbers.
    const auto rules = rows.rulesOf(2);
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].rule->kind, RuleKind::BlankOutside);
    EXPECT_EQ(rules[1].toRow, 3);
    EXPECT_EQ(rules[1].whenRow, 1);
    EXPECT_EQ(rules[1].rule->when, RuleWhen::TokenIs);
    EXPECT_TRUE(rules[1].rule->onlyKnown);

    ASSERT_EQ(data.commands.size(), 1u);
    EXPECT_EQ(data.commands[0].kind, CommandKind::CommandWord);
    EXPECT_EQ(data.commands[0].addToken, tok::MCP_ALTSEL);
    EXPECT_EQ(data.commands[0].divisor, 100);
    ASSERT_EQ(data.setup.size(), 1u);
    EXPECT_EQ(data.setup[0].minimum, 100);
}

// The file above uses many parts of the format, more than one built-in need, so a key the writer
// forgets shows here. The comparison is of the tables, with copied sets already expanded, so the
// writer may give a copy back in any form that makes the same rows.
TEST(ProfileFile, TheWrittenFileOfAHandWrittenOneReadsTheSame) {
    std::string error, written;
    const auto file = ProfileFile::parse(kAutopilotFile, "My Cessna.toml", error);
    ASSERT_TRUE(file) << error;
    ASSERT_TRUE(ProfileWriter::write(file->data(), written, error)) << error;
    const auto again = ProfileFile::parse(written, "again.toml", error);
    // The written text is printed on failure, since the line and column in the error point into it
    // and it exists nowhere else.
    ASSERT_TRUE(again) << error << "\n" << written;
    expectSameHeader(file->data(), again->data());
    // Generation 10 is enough, as the file has a single layout that is not tied to a generation.
    expectSameTables(file->data(), again->data(), 10);
}

// Expressions as a rule of their kind and as an output row's shorthand, which
// runs before the set's rules for the row.
constexpr const char* kExpressionFile = R"(name = "Expressions"
[[layout]]
outputs = ["panel"]

[[set]]
name = "panel"
outputs = [
    { token = "MCP_VSSEL", variable = "AUTOPILOT VERTICAL HOLD VAR", flags = ["float"], size = 4, expression = "value / 100" },
    { token = "MCP_NEGVS", flags = ["integer"], size = 1 },
    { token = "MCP_CMDA", fsuipc = 0x04F0, size = 2, expression = 'bit(value, 0x1)' },
]
rules = [
    { on = "MCP_VSSEL", kind = "expression", to = "MCP_NEGVS", expression = "value < 0 && value > -100" },
]
)";

// Follows an expression the whole way: parsed from the file, bound to its row, run on values,
// written out and read again.
TEST(ProfileFile, ExpressionsReadAsRulesTheEngineRuns) {
    std::string error;
    const auto file = ProfileFile::parse(kExpressionFile, "Expressions.toml", error);
    ASSERT_TRUE(file) << error;
    ProfileRows rows;
    ASSERT_TRUE(rows.build(file->data(), 10, error)) << error;
    const auto vs = rows.rulesOf(0);
    // One rule comes from the row's own expression and one from the set's list, though the list in
    // the file has a single entry.
    ASSERT_EQ(vs.size(), 2u);
    EXPECT_EQ(vs[0].rule->kind, RuleKind::Expression);
    EXPECT_STREQ(vs[0].rule->expression, "value / 100");
    // No destination token: the result becomes the value of the row itself, as the derivations
    // below show.
    EXPECT_EQ(vs[0].rule->to, 0u);
    EXPECT_STREQ(vs[1].rule->expression, "value < 0 && value > -100");
    EXPECT_EQ(vs[1].toRow, 1);

    Recording<Aircraft> r(Simulator::FSX, file->data());
    // The row's own expression first: the rule sees -12.5, not -1250.
    EXPECT_EQ(r.derive(tok::MCP_VSSEL, -1250), -12.5);
    // -12.5 is below 0 and above -100, so the flag is 1. On the raw -1250 the second half would
    // fail and the flag would be 0, so this also proves the order of the two rules.
    EXPECT_EQ(r.published, (std::map<std::uint32_t, double>{{tok::MCP_NEGVS, 1}}));
    // -12000 / 100 is -120, which is no longer above -100, so the flag goes back to 0 although the
    // value is negative.
    EXPECT_EQ(r.derive(tok::MCP_VSSEL, -12000), -120);
    EXPECT_EQ(r.published[tok::MCP_NEGVS], 0);
    // bit(value, 0x1) reads bit 1, counted from 0. In 2, binary 10, it is set; in 5, binary 101,
    // it is clear.
    EXPECT_EQ(r.derive(tok::MCP_CMDA, 2), 1);
    EXPECT_EQ(r.derive(tok::MCP_CMDA, 5), 0);

    // Written out, the shorthand is a rule of its own, in its place.
    std::string written;
    ASSERT_TRUE(ProfileWriter::write(file->data(), written, error)) << error;
    // The rule is searched for as exact text, so a change in the writer's spacing or key order has
    // to be followed here. It has no `to` key, because the result stays with its own row.
    EXPECT_NE(written.find("{ on = \"MCP_VSSEL\", kind = \"expression\", expression = \"value / 100\" }"),
              std::string::npos)
        << written;
    const auto again = ProfileFile::parse(written, "again.toml", error);
    ASSERT_TRUE(again) << error << "\n" << written;
    // The second file holds a rule where the first had the shorthand; the tables must not tell the
    // two apart.
    expectSameTables(file->data(), again->data(), 10);
}

// The README's worked example, as a user copies it: it reads, the CMD A button
// sends AP_MASTER, and a negative vertical speed lights the sign lamp.
TEST(ProfileFile, TheReadmeExampleFliesAsTheReadmeSays) {
    // Opened in binary so the text arrives unchanged; the searches below expect plain line feeds.
    // If the file cannot be opened, the text stays empty and the check for the section heading
    // fails.
    std::ifstream in(KR_README, std::ios::binary);
    std::stringstream readme;
    readme << in.rdbuf();
    const std::string all = readme.str();
    const std::size_t section = all.find("## Profile files");
    ASSERT_NE(section, std::string::npos);
    // The search starts at the section's heading, so an example placed earlier in the README is
    // not taken by mistake.
    const std::size_t begin = all.find("```toml\n", section);
    ASSERT_NE(begin, std::string::npos);
    // The opening fence with its line break is 8 characters long, so begin + 8 is the first
    // character of the example, and the closing fence is searched for from there.
    const std::size_t end = all.find("```\n", begin + 8);
    ASSERT_NE(end, std::string::npos);
    std::string error;
    const auto file = ProfileFile::parse(all.substr(begin + 8, end - begin - 8), "My Cessna.toml", error);
    ASSERT_TRUE(file) << error;

    Aircraft aircraft(file->data());
    FakeDataSource source;
    aircraft.setSimVersion(Simulator::FSX);
    aircraft.simulatorData = &source;
    aircraft.init();
    std::vector<std::pair<int, double>> published;
    // Unlike the recorder in runOf, this one does not store the value in the table; just what was
    // published, and in which order, is of interest.
    aircraft.publishValue = [&](int index, double value) { published.emplace_back(index, value); };
    const InputRow* cmdA = nullptr;
    // There is no break, so if several rows had this token the last one would be checked.
    for (int i = 0; i < aircraft.inputCount; ++i)
        if (aircraft.inputTable[i].token == tok::MCP_CMDA) cmdA = &aircraft.inputTable[i];
    ASSERT_NE(cmdA, nullptr);
    EXPECT_EQ(cmdA->actionKind, kActionSimEvent);
    // The expected number is looked up by name in the event table, so the test does not repeat it.
    EXPECT_EQ(cmdA->event.controlNumber, kSimEvents[findSimEventByName("AP_MASTER")].controlNumber);
    const int vs = aircraft.findOutputRow(tok::MCP_VSSEL);
    // findOutputRow gives -1 for a token without a row, which must not be used as an index below.
    ASSERT_GE(vs, 0);
    EXPECT_EQ(aircraft.outputTable[vs].address, findSimVariableByName("AUTOPILOT VERTICAL HOLD VAR")->number);
    aircraft.values[static_cast<std::size_t>(vs)] = -500;
    EXPECT_EQ(aircraft.deriveValue(vs), -500);
    // The whole list is compared, so the derivation must publish the sign flag and nothing else.
    EXPECT_EQ(published, (std::vector<std::pair<int, double>>{{aircraft.findOutputRow(tok::MCP_NEGVS), 1}}));
    // The list of publishes is not cleared or looked at again; this second step checks just the
    // value the row itself sends.
    aircraft.values[static_cast<std::size_t>(vs)] = -12000;
    EXPECT_EQ(aircraft.deriveValue(vs), 0);  // beyond the window: blank
}

// The messages are what users see when their file is wrong, so their wording and place are
// checked, not just the refusal. Cases range from broken TOML and bad bytes to files that are
// valid TOML but make no sense as a profile.
TEST(ProfileFile, ABadFileIsRefusedWithItsLineColumnAndReason) {
    const std::string head = "name = \"P\"\n[[layout]]\ninputs = [\"p\"]\noutputs = [\"p\"]\n[[set]]\nname = \"p\"\n";
    struct Case {
        std::string text;
        std::string message;  // what follows "bad.toml:"
    };
    // Lines and columns count from 1, and a column counts characters, not bytes: in the case with
    // an accented letter in a dataref, the fault is at 65, though it is the 66th byte. A faulty
    // text is reported at its opening quote, a faulty expression at the place inside it. For the
    // expression that is too long, the text begins at column 62, and the first character beyond
    // the 255 allowed is at 62 + 255 = 317.
    const Case cases[] = {
        {"name = \"P\"\nthis is not toml\n", "2:6: Error while parsing key-value pair: expected '='"},
        {"name = \"P\"\n[/]\n", "2:2: Error while parsing key: expected bare key starting character"},
        {"name = \"P\"\nname = \"Q\"\n", "2:8: Error while parsing key-value pair: cannot redefine existing string 'name'"},
        {head + "inputs = [{ token = \"MCP_CMDX\", event = \"AP_MASTER\" }]\n", "7:21: unknown token 'MCP_CMDX'"},
        {head + "inputs = [{ token = \"MCP_CMDA\", event = \"AP_MASTR\" }]\n", "7:41: unknown simulator event 'AP_MASTR'"},
        {head + "outputs = [{ token = \"MCP_HDGSEL\", variable = \"HEADING\" }]\n",
         "7:47: unknown simulator variable 'HEADING'"},
        {"name = \"P\"\n[[layout]]\ninputs = [\"commn\"]\n", "3:11: unknown row set 'commn'"},
        {head + "outputs = [{ token = \"MCP_AT\", fsuipc = 0x0BC8 },\n  { token = \"MCP_AT\", fsuipc = 0x0BCC }]\n",
         "8:3: duplicate output row for token 'MCP_AT'"},
        {head + "[[set]]\nname = \"p\"\n", "8:8: duplicate row set 'p'"},
        {head + "inputs = [{ token = \"MCP_AT\", position = 2, event = \"AP_MASTER\" }]\n",
         "7:42: value 2 out of range 0 to 1"},
        {head + "outputs = [{ token = \"MCP_AT\", fsuipc = 0x1BC80000F }]\n",
         "7:41: value 7457472527 out of range 0 to 4294967295"},
        {head + "outputs = [{ token = \"MCP_AT\", fsuipc = 0x0BC8, flags = [\"integr\"] }]\n",
         "7:58: unknown flag 'integr'"},
        {head + "inputs = [{ token = \"MCP_AT\", evnt = \"AP_MASTER\" }]\n", "7:31: unknown key 'evnt'"},
        {head + "inputs = [{ token = \"MCP_AT\" }]\n", "7:11: an input row does one thing"},
        {head + "rules = [{ on = \"MCP_AT\", kind = \"scale\", a = 100 }]\n", "7:10: a scale rule divides by b, which is 0"},
        {"name = \"P\"\n", "1:1: the profile has no [[layout]]"},
        {"[[layout]]\n", "1:1: missing key 'name'"},
        {"name = \"P\xC3\x28\"\n", "1:10: bytes that are not UTF-8"},
        {"name = \"P\"\n# \xED\xA0\x80\n", "2:3: bytes that are not UTF-8"},
        // Beyond one-line texts and comments, a character that is not ASCII.
        {"name = \"P\"\n\xC3\xA9\n", "2:1: a character that is not ASCII outside a one-line text or a comment"},
        {"name = \"P\xC3\xA9\" # \xC3\xA9\na = \"\"\"x\\\n \xC3\xA9\"\"\"\n",
         "3:2: a character that is not ASCII outside a one-line text or a comment"},
        {"name = '\xC3\xA9'\na = [1, \xEF\xBB\xBB]\n", "2:9: a character that is not ASCII outside"},
        // Where the quotes belong to no text, the parser finds the fault first.
        {"a=---:;-\"\xD0\x80\n", "1:3: Error while parsing"},
        {std::string(ProfileFile::kMaxFileSize + 1, '#'), "1:1: file larger than 1048576 bytes"},
        {"name = \"P\"\na = " + std::string(40, '[') + std::string(40, ']') + "\n",
         "2:21: Error while parsing value: exceeded maximum nested value depth of 16"},
        {head + "[[command]]\nnumber = 5\n[[command]]\nnumber = 5\n", "10:10: duplicate command 5"},
        {"name = \"P\"\n[[layout]]\n[[layout]]\ngeneration = 9\n", "3:1: duplicate layout"},
        // X-Plane rows.
        {head + "outputs = [{ token = \"MCP_AT\", dataref = \"sim/a[x]\" }]\n",
         "7:42: a dataref's element is written [0] to [9999] at its end"},
        {head + "outputs = [{ token = \"MCP_AT\", fsuipc = 0x0BC8, rate = 5 }]\n", "7:56: 'rate' belongs to a dataref row"},
        {head + "inputs = [{ token = \"MCP_CMDA\", xplane-command = \"\" }]\n", "7:50: the X-Plane command is empty"},
        // Expressions: the fault's place inside the text, where the text is
        // written as it reads; else the text's own place.
        {head + "rules = [{ on = \"MCP_AT\", kind = \"expression\", expression = \"valu / 100\" }]\n",
         "7:62: unknown name 'valu'"},
        {head + "rules = [{ on = \"MCP_AT\", kind = \"expression\", expression = \"(value / 100\" }]\n",
         "7:74: expected ')'"},
        {head + "rules = [{ on = \"MCP_AT\", kind = \"expression\", expression = 'value # 2' }]\n",
         "7:68: unexpected character '#'"},
        {head + "rules = [{ on = \"MCP_AT\", kind = \"expression\", expression = \"value + \xC3\xA9\" }]\n",
         "7:70: unexpected byte 0xC3"},
        {head + "rules = [{ on = \"MCP_AT\", kind = \"expression\", expression = \"1" + std::string(300, ' ') + "\" }]\n",
         "7:317: expression too long (more than 255 characters)"},
        {head + "rules = [{ on = \"MCP_AT\", kind = \"expression\", expression = \"valu\\u0065 / 0x\" }]\n",
         "7:61: expected hexadecimal digits after '0x'"},
        {head + "outputs = [{ token = \"MCP_AT\", fsuipc = 0x0BC8, expression = \"value +* 2\" }]\n",
         "7:70: expected a value, found '*'"},
        {head + "inputs = [{ token = \"MCP_ALTSEL\", command = 1, text = \"\xC3\xA9\" }]\n"
                "outputs = [{ token = \"MCP_AT\", dataref = \"sim/\xC3\xA9\", expression = \"valu\" }]\n",
         "8:65: unknown name 'valu'"},
        {head + "rules = [{ on = \"MCP_AT\", kind = \"expression\" }]\n", "7:10: missing key 'expression'"},
        {head + "rules = [{ on = \"MCP_AT\", kind = \"copy\", expression = \"value\" }]\n",
         "7:55: 'expression' belongs to a rule of kind \"expression\""},
        // Flight Simulator 2020/2024 rows.
        {head + "outputs = [{ token = \"MCP_AT\", lvar = \"L:\" }]\n",
         "7:39: expected a local variable such as \"L:SWITCH_LIGHTS\""},
        {head + "inputs = [{ token = \"MCP_AT\", lvar = \"A B\" }]\n", "7:38: expected a local variable"},
        {head + "outputs = [{ token = \"MCP_AT\", lvar = \"X\", fsuipc = 0x0BC8 }]\n", "7:12: an output row has one source"},
        {head + "inputs = [{ token = \"MCP_AT\", event = \"#69631\" }]\n",
         "7:39: an add-on event is written \"#69632\" or a higher number"},
        {head + "inputs = [{ token = \"MCP_AT\", event = \"#0x11000\" }]\n", "7:39: an add-on event is written"},
        {head + "inputs = [{ token = \"MCP_AT\", event = \"#4294967296\" }]\n", "7:39: an add-on event is written"},
        {head + "inputs = [{ token = \"MCP_AT\", event = \"#69632\", parameters = [1, 2, 3, 4, 5, 6] }]\n",
         "7:62: an event carries 1 to 5 parameters"},
        {head + "inputs = [{ token = \"MCP_AT\", event = \"#69632\", parameters = [] }]\n",
         "7:62: an event carries 1 to 5 parameters"},
        {head + "inputs = [{ token = \"MCP_AT\", event = \"#69632\", parameters = [4294967296] }]\n",
         "7:63: value 4294967296 out of range -2147483648 to 4294967295"},
        {head + "inputs = [{ token = \"MCP_AT\", event = \"AP_MASTER\", parameter = 1, parameters = [1] }]\n",
         "7:80: 'parameter' and 'parameters' do not go together"},
        {head + "inputs = [{ token = \"MCP_AT\", lvar = \"X\", parameters = [1] }]\n",
         "7:56: 'parameters' belongs to an event row"},
        {head + "inputs = [{ token = \"MCP_AT\", keystroke = \"A\", on = 1 }]\n",
         "7:11: 'on', 'off' and 'scale' belong to a dataref, lvar or input-event row"},
        {head + "outputs = [{ token = \"MCP_AT\", input-event = \"B:\" }]\n",
         "7:46: expected an input event of up to 63 characters such as \"B:LIGHTING_LANDING_1\""},
        {head + "inputs = [{ token = \"MCP_AT\", input-event = \"" + std::string(64, 'X') + "\" }]\n",
         "7:45: expected an input event of up to 63 characters"},
        {head + "outputs = [{ token = \"MCP_AT\", input-event = \"X\", lvar = \"Y\" }]\n",
         "7:12: an output row has one source"},
        {head + "inputs = [{ token = \"MCP_AT\", input-event = \"X\", event = \"AP_MASTER\" }]\n",
         "7:11: an input row does one thing"},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto file = ProfileFile::parse(c.text, "bad.toml", error);
        // Only the start of the text is printed, because one of the cases is larger than a
        // megabyte.
        EXPECT_FALSE(file) << c.text.substr(0, 200);
        // Searching backwards from position 0 can match just at the start, so this asks whether
        // the error begins with the expected text. Some cases give only the first part of a
        // message, and what follows it is not checked.
        EXPECT_EQ(error.rfind("bad.toml:" + c.message, 0), 0u) << "got: " << error << "\nfor: " << c.text.substr(0, 200);
    }
}

// Flight Simulator 2020/2024's own rows: local variables and input events read
// and written, an add-on's numbered event with its parameters. They read as written, drive the
// engine's rows, and the writer gives them back.
TEST(ProfileFile, LocalVariablesInputEventsAndNumberedEventsReadAndWriteBack) {
    // The prefixes are varied on purpose: L: and B: are given, left out and written in lower case,
    // and all forms must lead to the bare name in the table.
    const char* msfs = R"(name = "My A320"
titles = ["A320neo"]
title-simulators = ["MSFS2020", "MSFS2024"]
[[layout]]
inputs = ["panel"]
outputs = ["panel"]
[[set]]
name = "panel"
inputs = [
    { token = "MIP_LIGHT", position = 1, lvar = "LIGHTING_PANEL_1", on = 1, off = 0 },
    { token = "MCP_VSSEL", lvar = "L:XMLVAR_VS", scale = 0.5 },
    { token = "MCP_CMDA", event = "#69632", parameters = [1, 4294967295, -1] },
    { token = "MCP_CMDB", event = "#70010", parameter = 536870912 },
    { token = "MCP_APP", event = "AP_APR_HOLD", parameters = [0, 7] },
    { token = "MCP_ALT", input-event = "B:AUTOPILOT_ALT_HOLD", on = 1, off = 0 },
    { token = "MCP_IASSEL", input-event = "AUTOPILOT_SPEED", scale = 2 },
]
outputs = [
    { token = "MIP_LIGHT", lvar = "L:LIGHTING_PANEL_1", flags = ["integer"], size = 4 },
    { token = "MCP_VSSEL", lvar = "l:XMLVAR_VS" },
    { token = "MCP_ALT", input-event = "b:AUTOPILOT_ALT_HOLD" },
]
)";
    std::string error, written;
    const auto file = ProfileFile::parse(msfs, "My A320.toml", error);
    ASSERT_TRUE(file) << error;
    ProfileRows rows;
    ASSERT_TRUE(rows.build(file->data(), 10, error)) << error;
    ASSERT_EQ(rows.inputs().size(), 7u);
    const InputRow& light = rows.inputs()[0];
    EXPECT_EQ(light.actionKind, kActionLocalVariable);
    EXPECT_STREQ(light.localVariable, "LIGHTING_PANEL_1");
    EXPECT_EQ(light.write.on, 1.0f);
    const InputRow& vs = rows.inputs()[1];
    EXPECT_STREQ(vs.localVariable, "XMLVAR_VS") << "L: is the simulator's prefix, not the name";
    EXPECT_EQ(vs.write.scale, 0.5f);
    const InputRow& cmdA = rows.inputs()[2];
    EXPECT_EQ(cmdA.actionKind, kActionSimEvent);
    EXPECT_EQ(cmdA.event.controlNumber, 69632u);
    // An ASSERT, since the values below mean little if the list was read with another length.
    ASSERT_EQ(cmdA.event.parameterCount, 3);
    EXPECT_EQ(cmdA.event.parameters[0], 1u);
    EXPECT_EQ(cmdA.event.parameters[1], 4294967295u);
    EXPECT_EQ(cmdA.event.parameters[2], 4294967295u) << "-1 is the same 32 bits";
    // A slot beyond the given parameters is 0.
    EXPECT_EQ(cmdA.event.parameters[3], 0u);
    EXPECT_EQ(rows.inputs()[3].event.controlNumber, 70010u);
    // A single `parameter` goes into eventParameter and leaves parameterCount at 0, while a
    // `parameters` list fills the array. A row uses one form or the other; the parser refuses both
    // together.
    EXPECT_EQ(rows.inputs()[3].event.eventParameter, 536870912);
    EXPECT_EQ(rows.inputs()[3].event.parameterCount, 0);
    EXPECT_EQ(rows.inputs()[4].event.parameterCount, 2) << "a named event carries parameters too";
    const InputRow& altitudeHold = rows.inputs()[5];
    EXPECT_EQ(altitudeHold.actionKind, kActionInputEvent);
    EXPECT_STREQ(altitudeHold.inputEvent, "AUTOPILOT_ALT_HOLD") << "B: is the simulator's prefix, not the name";
    EXPECT_EQ(altitudeHold.write.on, 1.0f);
    EXPECT_STREQ(rows.inputs()[6].inputEvent, "AUTOPILOT_SPEED");
    EXPECT_EQ(rows.inputs()[6].write.scale, 2.0f);
    ASSERT_EQ(rows.outputs().size(), 3u);
    EXPECT_EQ(rows.outputs()[0].sourceKind, kSourceLocalVariable);
    EXPECT_STREQ(rows.outputs()[0].localVariable, "LIGHTING_PANEL_1");
    EXPECT_STREQ(rows.outputs()[1].localVariable, "XMLVAR_VS");
    EXPECT_EQ(rows.outputs()[2].sourceKind, kSourceInputEvent);
    EXPECT_STREQ(rows.outputs()[2].inputEvent, "AUTOPILOT_ALT_HOLD");

    ASSERT_TRUE(ProfileWriter::write(file->data(), written, error)) << error;
    // The writer puts the prefix back, which the table does not hold. This text may come from the
    // input or the output row, as both name the variable. The next check is stricter:
    // AUTOPILOT_SPEED stands in one row, without B: in the original.
    EXPECT_NE(written.find("lvar = \"L:LIGHTING_PANEL_1\""), std::string::npos) << written;
    EXPECT_NE(written.find("input-event = \"B:AUTOPILOT_SPEED\", scale = 2"), std::string::npos) << written;
    // The third parameter was written as -1. The table holds its 32 bits without a sign, so it
    // comes out as 4294967295, which reads back as the same value.
    EXPECT_NE(written.find("event = \"#69632\", parameters = [1, 4294967295, 4294967295]"), std::string::npos)
        << written;
    const auto again = ProfileFile::parse(written, "again.toml", error);
    ASSERT_TRUE(again) << error << "\n" << written;
    expectSameTables(file->data(), again->data(), 10);
}

// A file that cannot be opened has no place to point at, so 1:1 is given. The message thus keeps
// the form of the parser's errors: name, line, column and reason.
TEST(ProfileFile, AFileThatCannotBeOpenedIsNamed) {
    TestFolder folder;
    std::string error;
    EXPECT_FALSE(ProfileFile::read("Profiles/none.toml", error));
    EXPECT_EQ(error, "Profiles/none.toml:1:1: cannot be opened");
}

}  // namespace
