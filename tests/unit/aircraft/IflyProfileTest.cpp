// The iFly 737 profile against its SDK memories (the emulator's stand-in, real
// shared memory in this process): screens, MCP readouts, derived values and the
// command hand-shake, and what happens when the add-on is paused or missing.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TestFolder.h"
#include "TestLog.h"
#include "ShmPrefix.h"
#include "interface/aircraft/BuiltInProfiles.h"
#include "interface/aircraft/ifly/IFLY737.h"
#include "interface/aircraft/ifly/IflyCduArea.h"
#include "interface/aircraft/ifly/IflySdk.h"
#include "tools/simemulator/IflyStandIn.h"

namespace {

// ---- Screen composition from a CDU area held in plain bytes ----

struct Area {
    // Starts as zeros, which read as no text and no attributes, so a case has to fill in just the
    // cells it is about.
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(ifly::kCduSize, 0);
    // A character is stored as a 16-bit unit, low byte first. The address is asked for cell by
    // cell, so nothing here assumes how neighbouring cells are spaced.
    void text(int line, int column, std::u16string_view t) {
        for (std::size_t k = 0; k < t.size(); ++k) {
            std::uint8_t* at = bytes.data() + ifly::textAt(0, line, column + static_cast<int>(k));
            at[0] = static_cast<std::uint8_t>(t[k]);
            at[1] = static_cast<std::uint8_t>(t[k] >> 8);
        }
    }
    // An attribute is a 32-bit code stored low byte first, in a place of its own apart from the
    // character of the same cell.
    void attributes(int line, int column, std::vector<std::uint32_t> codes) {
        for (std::size_t k = 0; k < codes.size(); ++k) {
            std::uint8_t* at = bytes.data() + ifly::attributeAt(0, line, column + static_cast<int>(k));
            for (int b = 0; b < 4; ++b) at[b] = static_cast<std::uint8_t>(codes[k] >> (8 * b));
        }
    }
};

TEST(IflyScreen, TextAttributesAndRunsMakeTheLine) {
    struct Case {
        const char* name;
        std::u16string text;  // from column 0
        int column;           // of the first attribute
        std::vector<std::uint32_t> codes;
        const char* line;     // line 2 as encoded
    };
    // A run is written as C, one digit of colour, two of column and two of length: C20303 is
    // colour 2 from column 3 over 3 cells. Neighbouring coloured cells join into one run that
    // keeps the first cell's colour, so 1, 1, 2 is a single run; a 0 ends it. Codes 5 and 6
    // replace the character by # and *, and 7 leaves it as it is; none of the three carries a
    // colour.
    const Case cases[] = {
        {"one run in the first cell's colour", u"ABCDEFGHIJKLMNOPQRSTUVWX", 3, {1, 1, 2, 0},
         "LINE02:ABCDEFGHIJKLMNOPQRSTUVWX;C20303"},
        {"a run open at the last column", u"ABCDEFGHIJKLMNOPQRSTUVWX", 23, {1},
         "LINE02:ABCDEFGHIJKLMNOPQRSTUVWX;C22301"},
        {"colours 2, 3, 4 map to 1, 3, 9", u"ABCDEFGHIJKLMNOPQRSTUVWX", 0, {2, 0, 3, 0, 4, 4},
         "LINE02:ABCDEFGHIJKLMNOPQRSTUVWX;C10001;C30201;C90402"},
        {"box and star cells, which end a run", u"ABCDEFGHIJKLMNOPQRSTUVWX", 0, {3, 3, 5, 6, 7},
         "LINE02:AB#*EFGHIJKLMNOPQRSTUVWX;C30002"},
        {"a NUL ends the text, the runs stay", u"HELLO", 10, {1, 1},
         "LINE02:HELLO;C21002"},
        {"a character above 255 ends the text", u"AB\u0100CD", 0, {},
         "LINE02:AB"},
        {"Latin-1 characters keep their value", u"\u00B0C", 0, {}, "LINE02:\xB0" "C"},
        {"no attributes: no runs", u"INIT/REF", 0, {}, "LINE02:INIT/REF"},
    };
    for (const Case& c : cases) {
        Area area;
        area.text(2, 0, c.text);
        area.attributes(2, c.column, c.codes);
        static CduScreenLines lines;
        CduScreen screen(lines);
        ASSERT_TRUE(composeIflyScreen(area.bytes.data(), area.bytes.size(), 0, screen)) << c.name;
        // composeIflyScreen() fills in the cells; the encoded lines can be read only after
        // compose().
        screen.compose();
        EXPECT_STREQ(screen.line(2), c.line) << c.name;
    }
}

TEST(IflyScreen, RefusesAShortAreaOrAScreenThatIsNotThere) {
    Area area;
    static CduScreenLines lines;
    CduScreen screen(lines);
    // One byte less than the full area is already refused, as are screen 2, since the add-on's
    // screens are 0 and 1, and a null area, whatever size is claimed for it.
    EXPECT_FALSE(composeIflyScreen(area.bytes.data(), area.bytes.size() - 1, 0, screen));
    EXPECT_FALSE(composeIflyScreen(area.bytes.data(), area.bytes.size(), 2, screen));
    EXPECT_FALSE(composeIflyScreen(nullptr, area.bytes.size(), 0, screen));
}

TEST(IflyReadouts, DigitsMakeTheWindowValue) {
    struct Case {
        std::vector<std::uint32_t> digits;
        std::uint32_t first;
        int count;
        std::uint32_t value;
    };
    // The most significant digit comes first, in a 32-bit word of its own: 1, 2, 5 is 125. `first`
    // is a byte offset and not an index, so 4 in the last case means the second word. Without a
    // positive count the value is 0.
    const Case cases[] = {
        {{1, 2, 5}, 0, 3, 125},
        {{3, 5, 0, 0, 0}, 0, 5, 35000},
        {{0, 0, 7}, 0, 3, 7},
        {{1, 2, 5}, 0, 0, 0},   // no digits
        {{1, 2, 5}, 0, -2, 0},  // a negative count too
        {{9, 1}, 4, 1, 1},      // from the second word
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> state(c.digits.size() * 4);
        for (std::size_t k = 0; k < c.digits.size(); ++k) std::memcpy(&state[4 * k], &c.digits[k], 4);
        EXPECT_EQ(IFLY737::readDigits(state.data(), state.size(), c.first, c.count), c.value) << c.value;
    }
    // Digits past the end of the state are not read.
    const std::uint32_t one = 1;
    std::uint8_t state[8];
    std::memcpy(state, &one, 4);
    std::memcpy(state + 4, &one, 4);
    // The missing third digit counts as 0 but keeps its place: 1, 1 and nothing make 110, not 11.
    EXPECT_EQ(IFLY737::readDigits(state, sizeof state, 0, 3), 110u);
}

// ---- The profile against the stand-in's memories ----

class IflyProfile : public ::testing::Test {
protected:
    // A profile on the test's clocks, its values published as the core does.
    std::unique_ptr<Aircraft> make() {
        // The driver gets two clocks: `ticks`, which the tests move by hand, spaces the screen
        // passes, and clock(), which moves by itself, times the wait for the add-on.
        auto p = std::make_unique<Aircraft>(
            kIFLY737Profile, std::make_unique<IFLY737>([this] { return ticks; }, [this] { return clock(); }));
        p->init();
        // Set after init(), so nothing published during init() is recorded. The raw pointer stays
        // valid when the unique_ptr is returned, because the Aircraft itself does not move.
        // `published` keeps the last value for a token.
        p->publishValue = [this, raw = p.get()](int index, double value) {
            raw->values[static_cast<std::size_t>(index)] = value;
            published[raw->outputTable[index].token] = value;
        };
        return p;
    }
    // Valid for profiles from make(), whose driver is an IFLY737; the cast itself is not checked
    // at run time.
    static IFLY737& driver(Aircraft& p) { return static_cast<IFLY737&>(*p.driver()); }
    // The command record's clock: the add-on stand-in takes its chance to act
    // every time the profile looks at the time while it waits.
    std::uint32_t clock() {
        // The add-on acts before the time moves on, so a command it takes at this look is gone
        // when the driver checks next. Each look costs 10 ms, which ends a wait of 100 ms after
        // about ten looks, even when the add-on does nothing.
        ++clockCalls;
        addon.poll(now);
        now += 10;
        return now;
    }
    // The value an output row of `token` decodes from the profile's bytes it names (u32 or u8).
    static std::uint32_t rowValue(const Aircraft& p, std::uint32_t token) {
        const int row = p.findOutputRow(token);
        EXPECT_GE(row, 0);
        const OutputRow& r = p.outputTable[row];
        // Zero to begin with, so a one-byte row leaves the upper three bytes 0 and the result can
        // be compared as a number.
        std::uint32_t v = 0;
        const std::span<const std::uint8_t> bytes = p.blocks.bytes(r.local);
        EXPECT_GE(bytes.size(), r.size);
        // Limited by the bytes that are there, so a block shorter than the row is reported above
        // and not read past its end.
        std::memcpy(&v, bytes.data(), std::min<std::size_t>(bytes.size(), r.size));
        return v;
    }
    int inputRow(const Aircraft& p, std::uint32_t token, int position) {
        for (int i = 0; i < p.inputCount; ++i)
            if (p.inputTable[i].token == token && p.inputTable[i].position == position) return i;
        ADD_FAILURE() << token_name(token);
        // A missing row is recorded as a failure, and 0 keeps the caller's index into the table
        // valid.
        return 0;
    }

    ShmPrefix prefix;
    IflyStandIn addon;
    std::uint32_t ticks = 1000;
    std::uint32_t now = 0;
    int clockCalls = 0;
    std::map<std::uint32_t, double> published;
};

TEST_F(IflyProfile, ScreensAreComposedWhenTheAreaChangesAtMostEvery100Ms) {
    // Switched on before make(), whose init() looks for the add-on's memories.
    ASSERT_TRUE(addon.on());
    auto p = make();
    ASSERT_TRUE(driver(*p).hasCdu());
    // The first pass runs at once and returns 1, although with an empty area it has no screen to
    // offer.
    EXPECT_EQ(p->poll(0), 1);
    EXPECT_EQ(p->cduLinkReady, 0) << "an empty area is no screen yet";

    addon.setText(0, 0, 0, u"      INIT/REF INDEX");
    addon.setText(1, 13, 0, u"SCRATCH");
    addon.setAttributes(1, 13, 0, {4, 4});
    addon.setText(0, 4, 0, u"FL___/___");  // the add-on's own underscores
    addon.setCduWord(ifly::annunciatorAt(ifly::Annunciator::Exec, 0), 1);
    // Two steps of 50 try both sides of the interval: 50 ms after the last pass is too early,
    // exactly 100 ms is enough.
    ticks += 50;
    EXPECT_EQ(p->poll(0), 0) << "within 100 ms of the last pass";
    EXPECT_EQ(p->cduLinkReady, 0);
    ticks += 50;
    EXPECT_EQ(p->poll(0), 1);
    EXPECT_EQ(p->cduLinkReady, 1);
    EXPECT_STREQ(driver(*p).screenLine(0, 0), "LINE00:      INIT/REF INDEX");
    EXPECT_STREQ(driver(*p).screenLine(1, 13), "LINE13:SCRATCH;C90002");
    EXPECT_STREQ(driver(*p).screenLine(0, 4), "LINE04:FL___/___");
    EXPECT_EQ(p->parameters[0], 1);
    EXPECT_EQ(p->parameters[27], 1);
    EXPECT_EQ(rowValue(*p, tok::CDU1_EXEC), 1u);
    EXPECT_EQ(rowValue(*p, tok::CDU2_EXEC), 0u);

    // Sent lines are not marked again while the area stays as it is.
    p->parameters[0] = p->parameters[27] = 0;
    ticks += 100;
    // The pass does run, as its 1 shows; it finds the area unchanged and marks nothing.
    EXPECT_EQ(p->poll(0), 1);
    EXPECT_EQ(p->parameters[0], 0);
    // A colour change alone marks the line.
    addon.setAttributes(0, 0, 6, {1});
    ticks += 100;
    p->poll(0);
    EXPECT_EQ(p->parameters[0], 1);
    EXPECT_STREQ(driver(*p).screenLine(0, 0), "LINE00:      INIT/REF INDEX;C20601");
}

TEST_F(IflyProfile, StateWordsAndDigitReadoutsReachTheRows) {
    ASSERT_TRUE(addon.on());
    // The digits are one word each: "125" fills the three words from byte 456 on. The zero in
    // front of "090" is a digit like the others and disappears in the number 90.
    addon.setDigits(456, "125");   // heading
    addon.setDigits(472, "35000"); // altitude
    addon.setDigits(440, "478");   // speed, Mach
    addon.setDigits(416, "090");   // left course
    addon.setStateWord(512, 1);    // CMD A
    addon.setStateWord(3260, 7);   // lighting
    auto p = make();
    ASSERT_TRUE(driver(*p).hasState());
    // The words were set before the profile was made, but its rows are filled by a pass, so one is
    // needed before they are looked at.
    p->poll(0);
    EXPECT_EQ(rowValue(*p, tok::MCP_HDGSEL), 125u);
    EXPECT_EQ(rowValue(*p, tok::MCP_ALTSEL), 35000u);
    EXPECT_EQ(rowValue(*p, tok::MCP_IAS), 478u);
    EXPECT_EQ(rowValue(*p, tok::MCP_LCRS), 90u);
    // The right course and CMD B were not set. Their 0 shows that a row does not pick up its
    // neighbour's value.
    EXPECT_EQ(rowValue(*p, tok::MCP_RCRS), 0u);
    EXPECT_EQ(rowValue(*p, tok::MCP_CMDA), 1u);
    EXPECT_EQ(rowValue(*p, tok::MCP_CMDB), 0u);
    EXPECT_EQ(rowValue(*p, tok::MIP_LIGHT), 7u);
    EXPECT_EQ(p->outputTable[p->findOutputRow(tok::MCP_HDGSEL)].flags, kFlagIntegerOnly);
}

TEST_F(IflyProfile, DerivedValues) {
    struct Case {
        std::uint32_t token;
        double value;
        double shown;
        std::uint32_t publishedToken;  // 0: nothing expected
        double publishedValue;
    };
    // A speed of 1400 or more is a Mach reading with 1400 added: 1478 shows 78, and 1400 itself is
    // already Mach, showing 0. For MCP_NEGVS and MCP_HIDEVS the raw value 2 means on, while 1
    // means off. These cases need no add-on memory, since they work on the profile's values alone.
    const Case cases[] = {
        {tok::MCP_IAS, 1478, 78, tok::MCP_MACH, 1},
        {tok::MCP_IAS, 1400, 0, tok::MCP_MACH, 1},
        {tok::MCP_IAS, 250, 250, tok::MCP_MACH, 0},
        {tok::MCP_VNAV, 1, 1, tok::MCP_HIDEIAS, 1},
        {tok::MCP_VNAV, 0, 0, tok::MCP_HIDEIAS, 0},
        {tok::MCP_NEGVS, 1, 0, tok::MCP_NEGVS, 0},
        {tok::MCP_NEGVS, 2, 1, tok::MCP_NEGVS, 1},
        {tok::MCP_HIDEVS, 2, 1, tok::MCP_HIDEVS, 1},
        {tok::MCP_HIDEVS, 1, 0, tok::MCP_HIDEVS, 0},
        {tok::MCP_CMDA, 1, 1, 0, 0},
        {tok::NAV1_STBYFREQ, 113.45, 113.45, tok::NAV1_STBYDEC, 45},
    };
    for (const Case& c : cases) {
        auto p = make();
        // Drops what the previous case published; the map belongs to the fixture and outlives the
        // profile.
        published.clear();
        const int row = p->findOutputRow(c.token);
        ASSERT_GE(row, 0);
        // deriveValue() is given a row and no value, so the raw value has to be in the profile's
        // values first.
        p->values[static_cast<std::size_t>(row)] = c.value;
        EXPECT_DOUBLE_EQ(p->deriveValue(row), c.shown) << token_name(c.token) << " " << c.value;
        if (c.publishedToken) {
            ASSERT_TRUE(published.count(c.publishedToken)) << token_name(c.token) << " " << c.value;
            EXPECT_DOUBLE_EQ(published[c.publishedToken], c.publishedValue) << token_name(c.token) << " " << c.value;
        } else {
            // Nothing may be published at all here, not merely nothing for this token.
            EXPECT_TRUE(published.empty()) << token_name(c.token);
        }
    }
    // The Mach lamp row follows the speed window's value.
    for (double ias : {1500.0, 300.0}) {
        auto p = make();
        // Only the speed row is given a value: the Mach row is worked out from that one, so its
        // own value plays no part.
        p->values[static_cast<std::size_t>(p->findOutputRow(tok::MCP_IAS))] = ias;
        EXPECT_DOUBLE_EQ(p->deriveValue(p->findOutputRow(tok::MCP_MACH)), ias >= 1400 ? 1 : 0);
    }
}

TEST_F(IflyProfile, CommandsGoOneAtATimeAsTheAddOnTakesThem) {
    ASSERT_TRUE(addon.on());
    auto p = make();
    ASSERT_TRUE(driver(*p).hasCommandRecord());
    struct Case {
        std::uint32_t token;
        int position;
        int elementType;
        int value;
        std::vector<std::uint32_t> taken;
    };
    // A rotary sends its command once per detent: -3 gives 0xE0 three times. INT_MIN has no
    // positive counterpart in an int, so it must not become a count, and nothing is sent. The
    // first officer's key codes are the captain's plus 0x47: 0x3F8 + 0x47 = 0x43F.
    const Case cases[] = {
        {tok::MCP_HDGSEL, 0, kElementRotary, -3, {0xE0, 0xE0, 0xE0}},
        {tok::MCP_HDGSEL, 1, kElementRotary, 2, {0xDF, 0xDF}},
        {tok::MCP_HDGSEL, 1, kElementRotary, 0, {}},
        {tok::MCP_HDGSEL, 0, kElementRotary, INT_MIN, {}},
        {tok::MCP_CMDA, 0, kElementSwitch, 0, {0xB8}},
        {tok::MCP_RCRS, 0, kElementRotary, -1, {0xC8}},
        {tok::MCP_LCRS, 1, kElementRotary, 1, {0xC5}},
        {tok::MCP_LFD, 1, kElementSwitch, 1, {0xBE}},
        {tok::MCP_APDISC, 0, kElementSwitch, 0, {0xC3}},
        {tok::MCP_BANK, 1, kElementSwitch, 1, {0xE1}},
        {tok::MCP_BANK30, 1, kElementSwitch, 1, {0xE7}},
        {tok::CDU1_KEY_A, 1, kElementSwitch, 1, {0x3F8}},
        {tok::CDU1_KEY_SP, 1, kElementSwitch, 1, {0x415}},
        {tok::CDU1_KEY_LSK6, 1, kElementSwitch, 1, {0x3D4}},
        {tok::CDU2_KEY_A, 1, kElementSwitch, 1, {0x43F}},  // the first officer's keys: the captain's shifted
        {tok::CDU2_KEY_LSK6, 1, kElementSwitch, 1, {0x41B}},
    };
    for (const Case& c : cases) {
        const std::size_t before = addon.taken().size();
        EXPECT_EQ(p->profileAction(c.elementType, &p->inputTable[inputRow(*p, c.token, c.position)], c.value), 1);
        // The record holds one command. The earlier ones are taken while the driver waits to write
        // the next, but nothing waits after the last, so it has to be fetched here.
        addon.poll(now);  // the last one
        const std::vector<std::uint32_t> taken(addon.taken().begin() + static_cast<long>(before), addon.taken().end());
        EXPECT_EQ(taken, c.taken) << token_name(c.token) << " " << c.value;
        EXPECT_FALSE(addon.pending());
    }
}

TEST_F(IflyProfile, APausedAddOnCostsOneBoundedWaitThenDropsAtOnce) {
    TestFolder folder;  // where the log is written
    TestLog testLog;
    ASSERT_TRUE(addon.on());
    auto p = make();
    addon.pause(true);
    const InputRow* hdg = &p->inputTable[inputRow(*p, tok::MCP_HDGSEL, 0)];
    // The first command goes into the free record; the second waits for the
    // add-on up to the limit, then that input's rest is dropped.
    p->profileAction(kElementRotary, hdg, -5);
    // `now` began at 0, so it is the time spent waiting. It may pass the limit by up to two looks
    // of 10 ms, as the clock moves in whole steps.
    EXPECT_GE(now, IflyCommandRecord::kTakeLimitMs);
    EXPECT_LE(now, IflyCommandRecord::kTakeLimitMs + 20);
    // While the add-on stays stalled, further inputs do not wait at all.
    const int calls = clockCalls;
    p->profileAction(kElementRotary, hdg, -5);
    p->profileAction(kElementSwitch, &p->inputTable[inputRow(*p, tok::MCP_CMDA, 0)], 0);
    // An unchanged count means the driver did not even look at the time, so neither input could
    // have waited.
    EXPECT_EQ(clockCalls, calls);
    addon.pause(false);
    // Taking the command left in the record is what frees it; the driver notices at its next
    // command.
    addon.poll(now);
    EXPECT_EQ(addon.taken(), std::vector<std::uint32_t>{0xE0}) << "only the command in the record";
    // Once it took one, commands flow again.
    p->profileAction(kElementRotary, hdg, -2);
    addon.poll(now);
    EXPECT_EQ(addon.taken(), (std::vector<std::uint32_t>{0xE0, 0xE0, 0xE0}));
    EXPECT_EQ(TestLog::count(" - IFLY737 - The add-on did not take a command within 100 ms"), 1);
    // The 3 counts one refusal per input: the second command of the first -5, the first of the
    // second -5, and the switch. Commands dropped behind a refused one are not counted.
    EXPECT_EQ(TestLog::count(" - IFLY737 - The add-on takes commands again (3 commands refused while it did not)"), 1);
}

TEST_F(IflyProfile, MissingMemoriesAreSkipped) {
    struct Case {
        const char* name;
        bool state, command, cdu;
    };
    // The three memories are found independently, so the cases leave out one at a time, and then
    // all of them, to show that the rest still work.
    const Case cases[] = {
        {"none", false, false, false},
        {"no CDU", true, true, false},
        {"no command record", true, false, true},
        {"no state", false, true, true},
    };
    for (const Case& c : cases) {
        IflyStandIn partial;
        if (c.state || c.command || c.cdu) {
            ASSERT_TRUE(partial.on(c.state, c.command, c.cdu)) << c.name;
        }
        partial.setText(0, 0, 0, u"TITLE");
        partial.setDigits(456, "270");
        auto p = make();
        EXPECT_EQ(driver(*p).hasState(), c.state) << c.name;
        EXPECT_EQ(driver(*p).hasCommandRecord(), c.command) << c.name;
        EXPECT_EQ(driver(*p).hasCdu(), c.cdu) << c.name;
        ticks += 100;
        // A pass counts as done even when there is no memory to read, so the result does not tell
        // whether the add-on is there.
        EXPECT_EQ(p->poll(0), 1) << c.name;
        EXPECT_EQ(p->cduLinkReady, c.cdu ? 1 : 0) << c.name;
        EXPECT_EQ(rowValue(*p, tok::MCP_HDGSEL), c.state ? 270u : 0u) << c.name;
        // The input is still reported as handled when there is no command record; the command just
        // goes nowhere.
        EXPECT_EQ(p->profileAction(kElementSwitch, &p->inputTable[inputRow(*p, tok::MCP_CMDA, 0)], 0), 1) << c.name;
        partial.poll(0);
        EXPECT_EQ(partial.taken().size(), c.command ? 1u : 0u) << c.name;
        // Removed before the next case, whose profile would otherwise find memories that its case
        // says are missing.
        partial.off();
    }
}

}  // namespace
