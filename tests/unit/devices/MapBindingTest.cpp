// Binding devices to map rows and sending output values along the bindings.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DeviceTestSupport.h"
#include "TestFolder.h"
#include "TestLog.h"
#include "interface/devices/MapBinding.h"

namespace {

using Calls = std::vector<std::string>;

// A device that records every output call it receives.
class RecordingDevice : public BindableDevice {
public:
    explicit RecordingDevice(const char* model) { std::snprintf(modelName, sizeof modelName, "%s", model); }

    // Every call in the order it arrived, as "model output index value". The model name comes
    // first so that lists from several devices cannot be confused, for example "APL737 led 1 5".
    Calls calls;

    int setLed(int index, int on) override { return note("led", index, on); }
    // A backlight has no index, so 0 is recorded in its place and the text keeps the same four
    // parts as the others.
    int setBacklight(int level) override { return note("backlight", 0, level); }
    int setAnalog(int index, int value) override { return note("analog", index, value); }
    int setAuxOutput(int index, int value) override { return note("aux", index, value); }
    int showNumber(int index, int value) override { return note("number", index, value); }
    void setModeOutput(int index, int value) override { note("mode", index, value); }
    void sendText(int index, const char* text) override {
        calls.push_back(std::string(modelName) + " text " + std::to_string(index) + " " + text);
    }

private:
    // The 1 goes back through the int overrides to whoever called them. The last check in this
    // file relies on it: setLedIfChanged hands the same 1 on.
    int note(const char* what, int index, int value) {
        calls.push_back(std::string(modelName) + " " + what + " " + std::to_string(index) + " " +
                        std::to_string(value));
        return 1;
    }
};

std::vector<std::uint16_t> ids(std::initializer_list<std::uint16_t> list) { return list; }

// Makes one record per id, at the id's place in the braces, so that place is the index seen in the
// expectations: {MCP_VIAS, MCP_HDG} puts MCP_HDG at index 1. R has to be named by the caller
// because no argument mentions it.
template <class R>
std::vector<R> records(std::initializer_list<std::uint16_t> list) {
    const std::vector<std::uint16_t> v = ids(list);
    return Inventory::records<R>(v);
}

// What a row's bindings point at, as "model type index" texts in list order.
Calls bindingsOf(const std::vector<OutputBinding>& list) {
    Calls out;
    // A binding holds a pointer to its device, so the devices must outlive the bindings read here.
    // The tests declare them before their OutputBindings for that reason.
    for (const OutputBinding& b : list)
        out.push_back(std::string(b.device->modelName) + " " + element_type_name(b.type) + " " +
                      std::to_string(b.index));
    return out;
}

class MapBinding : public ::testing::Test {
protected:
    // The UpdateOutput lines of the log, as "tag | message".
    static Calls updateLines() {
        Calls lines;
        std::istringstream in(TestLog::text());
        for (std::string line; std::getline(in, line);) {
            // Whatever stands before the marker on a log line is dropped, so the comparison does
            // not depend on it. Lines from other sources or functions lack the marker and are
            // skipped.
            const std::size_t at = line.find(" - krinterface_core - UpdateOutput ");
            if (at == std::string::npos) continue;
            // " - krinterface_core - " is 3 + 16 + 3 = 22 characters long, so the message starts
            // at the word UpdateOutput. Changing the tag means changing this number too. Trailing
            // blanks and the carriage return that getline leaves are then cut off.
            std::string message = line.substr(at + 22);
            while (!message.empty() && (message.back() == '\r' || message.back() == ' ')) message.pop_back();
            lines.push_back("krinterface_core | " + message);
        }
        return lines;
    }
    // Members are built in this order and destroyed in reverse, so the folder is there before the
    // log starts and goes only after the log has ended.
    TestFolder folder;
    TestLog testLog;
};

TEST_F(MapBinding, LedBindsBeforeDisplayOfTheSameToken) {
    constexpr OutputRow table[] = {
        {.sourceKind = kSourceSimVariable, .token = tok::MCP_HDG, .address = 106, .flags = kFlagInteger, .size = 4},
    };
    RecordingDevice panel("APL737");
    // The displays are filled before the LEDs, yet the LED is expected first below. The order
    // therefore comes from LoadOutputMap and not from how the inventory was filled.
    panel.inventory.displays = records<DisplayRecord>({tok::MCP_VIAS, tok::MCP_HDG});
    panel.inventory.leds = records<LedRecord>({tok::MCP_CMDA, tok::MCP_HDG});
    OutputBindings bindings(1);
    double mark = 0;
    // The result counts the bindings made: one LED and one display for the single row. Both have
    // index 1, because MCP_HDG is the second id in each list.
    EXPECT_EQ(LoadOutputMap(table, 1, bindings, panel), 2);
    EXPECT_EQ(bindingsOf(bindings.row(0)), (Calls{"APL737 led 1", "APL737 display 1"}));

    // The result counts the bindings gone through, not the sends: an unmarked text row with two
    // bindings also gives 2 further down, although nothing leaves.
    EXPECT_EQ(UpdateOutput(tok::MCP_HDG, table[0], bindings.row(0), 5, mark), 2);
    EXPECT_EQ(panel.calls, (Calls{"APL737 led 1 5", "APL737 number 1 5"}));
    // The texts are compared exactly, padding included: the token is filled to 20 characters, the
    // type name to 7, and the index is written with two digits.
    EXPECT_EQ(updateLines(), (Calls{
                              "krinterface_core | UpdateOutput APL737  => MCP_HDG             , led     (01) = 5",
                              "krinterface_core | UpdateOutput APL737  => MCP_HDG             , display (01) = 5",
                          }));
}

TEST_F(MapBinding, EveryOutputTypeGetsItsCall) {
    constexpr OutputRow table[] = {
        {.token = tok::MIP_LIGHT},    {.token = tok::MCP_NEGVS},  {.token = tok::MIP_FLAPPOS},
        {.token = tok::MCP_VVSSEL},   {.token = tok::MCP_CMDA},   {.token = tok::MCP_VIAS},
    };
    // The board has one list per output type, and no list for the backlight. Where a list has two
    // ids, the mapped one stands second, so a call that wrongly used index 0 would show up.
    RecordingDevice board("IBD737");
    board.inventory.leds = records<LedRecord>({tok::MCP_CMDA});
    board.inventory.displays = records<DisplayRecord>({tok::MCP_VIAS});
    board.inventory.logics = records<LogicRecord>({tok::MCP_MACH, tok::MCP_NEGVS});
    board.inventory.servos = records<ServoRecord>({tok::MIP_FLAPPOS});
    board.inventory.values = records<ValueRecord>({tok::MCP_VALTSEL, tok::MCP_VVSSEL});
    OutputBindings bindings(6);
    EXPECT_EQ(LoadOutputMap(table, 6, bindings, board), 6);
    // MIP_LIGHT binds although no record carries it: the backlight is found by its token alone and
    // has the fixed index 0.
    EXPECT_EQ(bindingsOf(bindings.row(0)), Calls{"IBD737 blight 0"});

    double mark = 0;
    // Takes the token, the row and the bindings from the same row number, so they cannot drift
    // apart. All rows share one mark, which stays 0 because none of them is a text row.
    auto update = [&](int row, std::int32_t value) {
        UpdateOutput(table[row].token, table[row], bindings.row(row), value, mark);
    };
    update(0, 30);
    update(1, 300);    // logic values go as signed 8-bit: 300 -> 44
    update(2, 70000);  // servo values go whole
    update(3, 0);      // value 0 equals the starting value: not sent
    update(3, -1500);
    update(3, -1500);  // unchanged: not sent again
    update(4, 257);    // LED values go as signed 8-bit: 257 -> 1
    update(4, 1);      // unchanged: not sent again
    update(4, -1);     // -1 is stored as 0xFF and sent
    update(5, 250);
    update(5, 250);    // unchanged: not shown again
    // Eleven updates give seven calls. The four left out are the 0 for the value element and the
    // repeats of -1500, 1 and 250.
    EXPECT_EQ(board.calls, (Calls{"IBD737 backlight 0 30", "IBD737 mode 1 44", "IBD737 aux 0 70000",
                                  "IBD737 analog 1 -1500", "IBD737 led 0 1", "IBD737 led 0 -1",
                                  "IBD737 number 0 250"}));
    // The record keeps the last value sent, and the next update is compared with it. That is why
    // the second -1500 went nowhere.
    EXPECT_EQ(board.inventory.values[1].lastValue, -1500.0f);
    EXPECT_EQ(board.inventory.leds[0].state, 0xFF);
    EXPECT_EQ(board.inventory.displays[0].lastValue, 250);
    // Every binding logs, whether or not the device sent anything.
    const Calls lines = updateLines();
    // An assertion that ends the test, because the next check reads element 1 and must not do so
    // in a shorter list.
    ASSERT_EQ(lines.size(), 11u);
    // The log shows the row's value before it is narrowed: 300 here, while the device was given
    // 44.
    EXPECT_EQ(lines[1], "krinterface_core | UpdateOutput IBD737  => MCP_NEGVS           , logic   (01) = 300");
}

TEST_F(MapBinding, NotMappedAndUnknownTokensBindNothing) {
    constexpr OutputRow outputs[] = {{.token = tok::NOT_MAPPED}, {.token = tok::MCP_ALT}, {.token = 70000}};
    constexpr InputRow inputs[] = {{.actionKind = kActionSimEvent, .token = tok::NOT_MAPPED},
                                   {.actionKind = kActionSimEvent, .token = tok::MCP_ALT},
                                   {.actionKind = kActionSimEvent, .token = 70000}};
    RecordingDevice panel("DSP737");
    // The LEDs carry the very id that row 0 asks for, so only a special rule for NOT_MAPPED keeps
    // them from being bound. MCP_ALT is on no element at all.
    panel.inventory.leds = records<LedRecord>({tok::NOT_MAPPED, tok::NOT_MAPPED});
    // 70000 - 65536 = 4464, and the second switch has that id. If a token were cut to 16 bits
    // before the search, the last input row would bind to this switch.
    panel.inventory.switches = records<SwitchRecord>({tok::NOT_MAPPED, static_cast<std::uint16_t>(70000 & 0xFFFF)});
    OutputBindings bindings(3);
    EXPECT_EQ(LoadOutputMap(outputs, 3, bindings, panel), 0);
    EXPECT_EQ(LoadInputMap(inputs, 3, panel), 0);
    for (int r = 0; r < 3; ++r) EXPECT_TRUE(bindings.row(r).empty());
    for (const SwitchRecord& s : panel.inventory.switches) EXPECT_EQ(s.bindings.at(0), nullptr);
}

TEST_F(MapBinding, LoadingTheSameTableAgainKeepsOneSetOfBindings) {
    constexpr OutputRow table[] = {{.token = tok::MCP_HDG}, {.token = tok::MCP_ALT}};
    RecordingDevice a("A"), b("B");
    // The ids are in the opposite order to the table's rows, so row 0 belongs to LED 1 and row 1
    // to LED 0. Matching by position instead of by token would fail.
    for (RecordingDevice* d : {&a, &b}) d->inventory.leds = records<LedRecord>({tok::MCP_ALT, tok::MCP_HDG});
    OutputBindings bindings(2);
    LoadOutputMap(table, 2, bindings, a);
    LoadOutputMap(table, 2, bindings, b);
    LoadOutputMap(table, 2, bindings, a);  // the same profile class again after a title change
    // The third load first removed A's entries and then added them at the end, so A now follows B.
    // Without the removal the list would read A, B, A.
    EXPECT_EQ(bindingsOf(bindings.row(0)), (Calls{"B led 1", "A led 1"}));
    EXPECT_EQ(bindingsOf(bindings.row(1)), (Calls{"B led 0", "A led 0"}));
    double mark = 0;
    UpdateOutput(tok::MCP_HDG, table[0], bindings.row(0), 1, mark);
    // A single call alone would not prove a single binding, since a LED does not get the same
    // value twice. The two lists above are what would show a double entry.
    EXPECT_EQ(a.calls, Calls{"A led 1 1"});
}

TEST_F(MapBinding, ClearingOneDeviceKeepsTheOthersInOrder) {
    constexpr OutputRow table[] = {{.token = tok::MCP_HDG}, {.token = tok::MCP_ALT}};
    RecordingDevice a("A"), b("B"), c("C");
    OutputBindings bindings(2);
    // The devices are loaded one after another, so each row lists them in that order, with a
    // device's LED before its display.
    for (RecordingDevice* d : {&a, &b, &c}) {
        d->inventory.leds = records<LedRecord>({tok::MCP_HDG});
        d->inventory.displays = records<DisplayRecord>({tok::MCP_ALT, tok::MCP_HDG});
        LoadOutputMap(table, 2, bindings, *d);
    }
    EXPECT_EQ(bindingsOf(bindings.row(0)), (Calls{"A led 0", "A display 1", "B led 0", "B display 1", "C led 0",
                                                  "C display 1"}));
    // Three bindings belong to B: its LED and display on row 0 and its display on row 1. The
    // entries of A and C close up without changing places.
    EXPECT_EQ(ClearOutputMap(bindings, b), 3);
    EXPECT_EQ(bindingsOf(bindings.row(0)), (Calls{"A led 0", "A display 1", "C led 0", "C display 1"}));
    EXPECT_EQ(bindingsOf(bindings.row(1)), (Calls{"A display 0", "C display 0"}));
    // Clearing a device that has no bindings left is harmless and counts 0.
    EXPECT_EQ(ClearOutputMap(bindings, b), 0);
    double mark = 0;
    // B must get nothing through row 1 any more, while C, which stood behind it in the list, is
    // still reached.
    UpdateOutput(tok::MCP_ALT, table[1], bindings.row(1), 42, mark);
    EXPECT_TRUE(b.calls.empty());
    EXPECT_EQ(c.calls, Calls{"C number 0 42"});
}

// Each profile's bindings are its own: a second table's bindings start empty,
// and resetting a table (the profile goes) leaves nothing bound.
TEST_F(MapBinding, EachTableKeepsItsOwnBindings) {
    constexpr OutputRow first[] = {{.token = tok::MCP_HDG}};
    constexpr OutputRow second[] = {{.token = tok::MCP_HDG}, {.token = tok::MCP_ALT}};
    RecordingDevice panel("APL737");
    panel.inventory.leds = records<LedRecord>({tok::MCP_HDG, tok::MCP_ALT});
    OutputBindings firstBindings(1), secondBindings(2);
    LoadOutputMap(first, 1, firstBindings, panel);
    EXPECT_EQ(bindingsOf(firstBindings.row(0)), Calls{"APL737 led 0"});
    EXPECT_TRUE(secondBindings.row(0).empty());
    // The same panel may be bound in two tables at once. Loading the second one removes only what
    // that table's own bindings hold, so the first keeps its LED 0.
    LoadOutputMap(second, 2, secondBindings, panel);
    EXPECT_EQ(bindingsOf(secondBindings.row(1)), Calls{"APL737 led 1"});
    EXPECT_EQ(bindingsOf(firstBindings.row(0)), Calls{"APL737 led 0"});
    // reset gives the bindings one row again, but an empty one. An update along it finds nothing
    // to do and returns 0.
    firstBindings.reset(1);
    EXPECT_TRUE(firstBindings.row(0).empty());
    double mark = 0;
    EXPECT_EQ(UpdateOutput(tok::MCP_HDG, first[0], firstBindings.row(0), 1, mark), 0);
    // Rows beyond the table's bindings are not bound; a row outside reads empty.
    OutputBindings shorter(1);
    // The table has two rows but the bindings only one, so row 1 is passed over although the panel
    // has a LED for MCP_ALT. Only the LED of row 0 is counted.
    EXPECT_EQ(LoadOutputMap(second, 2, shorter, panel), 1);
    EXPECT_TRUE(shorter.row(1).empty());
    EXPECT_TRUE(shorter.row(-1).empty());
}

char g_title[128] = "LINE00:       ACT RTE 1       ";
// Eight characters fill all eight bytes, which leaves no room for a terminating zero. Reading it
// as a C string would run past its end.
char g_unterminated[8] = {'L', 'I', 'N', 'E', '0', '1', ':', 'X'};

// A line buffer's bytes, as the core hands a text row's to UpdateOutput.
template <std::size_t N>
std::span<const std::uint8_t> bytesOf(const char (&line)[N]) {
    // The span covers the whole array, zeros after the text included, and does not stop at a
    // terminator. It owns nothing, so the array must live as long as the span is used.
    return {reinterpret_cast<const std::uint8_t*>(line), N};
}

TEST_F(MapBinding, TextRowsSendOnlyWhenMarked) {
    constexpr OutputRow table[] = {
        {.sourceKind = kSourceLocal, .token = tok::CDU1_TITLE, .flags = kFlagParameter, .size = 4},
        {.sourceKind = kSourceLocal, .token = tok::CDU1_TLINE1, .flags = kFlagParameter, .size = 4},
    };
    RecordingDevice cdu("FMT"), other("FMT2");
    OutputBindings bindings(2);
    for (RecordingDevice* d : {&cdu, &other}) {
        d->inventory.data = records<DataRecord>({tok::CDU1_TITLE, tok::CDU1_TLINE1});
        LoadOutputMap(table, 2, bindings, *d);
    }
    double marks[2] = {0, 0};  // the profile's copies of the rows' parameters
    // Both bindings are gone through, hence 2, but the mark is 0 and so neither device gets the
    // text, even though the row's value is 1.
    EXPECT_EQ(UpdateOutput(tok::CDU1_TITLE, table[0], bindings.row(0), 1, marks[0], bytesOf(g_title)), 2);  // not marked: nothing
    EXPECT_TRUE(cdu.calls.empty());
    EXPECT_TRUE(other.calls.empty());

    marks[0] = 1;  // the profile marks the line
    // The mark is passed by reference and may be cleared only after the last binding. If it were
    // cleared after the first, FMT2 would miss the line.
    UpdateOutput(tok::CDU1_TITLE, table[0], bindings.row(0), 1, marks[0], bytesOf(g_title));
    EXPECT_EQ(cdu.calls, Calls{"FMT text 0 LINE00:       ACT RTE 1       "});
    EXPECT_EQ(other.calls, Calls{"FMT2 text 0 LINE00:       ACT RTE 1       "});
    EXPECT_EQ(marks[0], 0);  // sent to every bound CDU, then unmarked

    // The same call as before, now with the mark cleared by UpdateOutput itself, so the count
    // stays at one.
    UpdateOutput(tok::CDU1_TITLE, table[0], bindings.row(0), 1, marks[0], bytesOf(g_title));
    EXPECT_EQ(cdu.calls.size(), 1u);

    // A buffer without a terminator goes as a terminated copy of its bytes.
    marks[1] = 1;
    UpdateOutput(tok::CDU1_TLINE1, table[1], bindings.row(1), 1, marks[1], bytesOf(g_unterminated));
    // The text ends after its eighth character, the X, which shows that the length came from the
    // span and not from a zero byte.
    EXPECT_EQ(cdu.calls.back(), "FMT text 1 LINE01:X");
    EXPECT_EQ(marks[1], 0);
}

TEST_F(MapBinding, AFullRefreshSendsTheLinesAsTheyStandToTheDevicesThatCameOnly) {
    static char shown[128] = "LINE02:KSEA";
    static char empty[128] = {};  // nothing composed into it yet
    constexpr OutputRow table[] = {
        {.sourceKind = kSourceLocal, .token = tok::CDU1_DLINE1, .flags = kFlagParameter, .size = 4},
        {.sourceKind = kSourceLocal, .token = tok::CDU1_TLINE2, .flags = kFlagParameter, .size = 4},
    };
    RecordingDevice came("FMT"), showing("FMT2"), held("FMT3");
    OutputBindings bindings(2);
    for (RecordingDevice* d : {&came, &showing, &held}) {
        d->inventory.data = records<DataRecord>({tok::CDU1_DLINE1, tok::CDU1_TLINE2});
        LoadOutputMap(table, 2, bindings, *d);
    }
    // Three states side by side: a device waiting for its refresh, one already showing the lines,
    // and one that waits as well but has its outputs held. Holding must win over the refresh.
    came.refreshPending = true;
    held.refreshPending = true;
    held.outputsHeld = true;  // not yet found to fit: nothing at all
    double marks[2] = {0, 0};
    // Unchanged rows in a full refresh: the device that came alone.
    EXPECT_EQ(UpdateOutput(tok::CDU1_DLINE1, table[0], bindings.row(0), 0, marks[0], bytesOf(shown), false, true), 1);
    UpdateOutput(tok::CDU1_TLINE2, table[1], bindings.row(1), 0, marks[1], bytesOf(empty), false, true);
    EXPECT_EQ(came.calls, Calls{"FMT text 0 LINE02:KSEA"});  // the empty buffer is not sent
    EXPECT_TRUE(showing.calls.empty());
    EXPECT_EQ(marks[0], 0);
    // A line that changed in the same pass goes to both, once each.
    marks[0] = 1;
    UpdateOutput(tok::CDU1_DLINE1, table[0], bindings.row(0), 1, marks[0], bytesOf(shown), true, true);
    // For this device both reasons apply, the refresh and the mark, yet it gets the line only once
    // more: two texts in all, not three.
    EXPECT_EQ(came.calls, (Calls{"FMT text 0 LINE02:KSEA", "FMT text 0 LINE02:KSEA"}));
    EXPECT_EQ(showing.calls, Calls{"FMT2 text 0 LINE02:KSEA"});
    EXPECT_EQ(marks[0], 0);
    // Neither the refresh nor the marked line reached the held device.
    EXPECT_TRUE(held.calls.empty());
    // Without the refresh an unmarked line stays where it is.
    UpdateOutput(tok::CDU1_DLINE1, table[0], bindings.row(0), 0, marks[0], bytesOf(shown));
    EXPECT_EQ(came.calls.size(), 2u);
}

TEST_F(MapBinding, MarkedTextRowWithoutDataBindingStaysMarked) {
    static char line[16] = "LINE02:";
    constexpr OutputRow table[] = {
        {.sourceKind = kSourceLocal, .token = tok::CDU1_DLINE1, .flags = kFlagParameter, .size = 4}};
    RecordingDevice panel("APL737");
    // The text row's token sits on a LED and not in inventory.data, so the row has a binding but
    // none that could carry its text.
    panel.inventory.leds = records<LedRecord>({tok::CDU1_DLINE1});
    OutputBindings bindings(1);
    LoadOutputMap(table, 1, bindings, panel);
    double mark = 1;
    UpdateOutput(tok::CDU1_DLINE1, table[0], bindings.row(0), 1, mark, bytesOf(line));
    // The LED gets the row's value of 1 like any other row's. The mark decides only about text.
    EXPECT_EQ(panel.calls, Calls{"APL737 led 0 1"});
    EXPECT_EQ(mark, 1);  // no text went out, so the mark stays
}

TEST_F(MapBinding, InputRowsBindByTokenTypeAndPosition) {
    constexpr InputRow table[] = {
        {.actionKind = kActionSimEvent, .token = tok::MCP_HDGSEL, .position = 0, .event = {65880, 0}},
        {.actionKind = kActionSimEvent, .token = tok::MCP_HDGSEL, .position = 1, .event = {65879, 0}},
        {.actionKind = kActionSimEvent, .token = tok::MCP_CMDA, .position = 0, .event = {65580, 0}},
        {.actionKind = kActionSimEvent, .token = tok::MCP_CMDA, .position = 7, .event = {1, 0}},  // no such position
        {.actionKind = kActionSimEvent, .token = tok::MCP_HDGSEL, .position = 1, .event = {99999, 0}},
    };
    RecordingDevice panel("APL737");
    panel.inventory.rotaries = records<RotaryRecord>({tok::MCP_IAS, tok::MCP_HDGSEL});
    panel.inventory.switches = records<SwitchRecord>({tok::MCP_CMDA, tok::MCP_HDGSEL});
    panel.inventory.axes = records<AxisRecord>({tok::MCP_HDGSEL});
    panel.inventory.values = records<ValueRecord>({tok::MCP_HDGSEL, tok::MCP_HDGSEL});
    // Rows 0, 1 and 4 each bind to a rotary, a switch, an axis and a value, which makes 12, and
    // row 2 binds to one switch. Row 3 adds nothing. Row 4 counts in full although it takes the
    // places of row 1.
    EXPECT_EQ(LoadInputMap(table, 5, panel), 13);

    // Every element type that carries the token, first element of each type only.
    for (int type : {kElementRotary, kElementSwitch, kElementAxis, kElementValue}) {
        const int index = panel.findInput(tok::MCP_HDGSEL, type);
        const InputBindings* b = panel.inventory.inputBindings(type, index);
        // Ends the test on a null pointer, since the next lines use it. The streamed type tells
        // which pass of the loop failed.
        ASSERT_NE(b, nullptr) << type;
        // A binding is the address of the table's own row, not a copy, so an input table must
        // outlive the devices it is loaded into.
        EXPECT_EQ(b->at(0), &table[0]) << type;
        EXPECT_EQ(b->at(1), &table[4]) << type;  // the later row replaced row 1
    }
    // The second value element has the same id as the first but stays unbound, because the search
    // for a token stops at the first match of each type.
    EXPECT_EQ(panel.inventory.values[1].bindings.at(0), nullptr);
    EXPECT_EQ(panel.inventory.switches[0].bindings.at(0), &table[2]);
    // Row 3, with its position 7, must not end up in another slot of the same switch either.
    EXPECT_EQ(panel.inventory.switches[0].bindings.at(1), nullptr);
    EXPECT_EQ(panel.inventory.rotaries[0].bindings.at(0), nullptr);
}

TEST_F(MapBinding, NewInputTableLeavesNoRowOfTheOldOne) {
    constexpr InputRow oldTable[] = {
        {.actionKind = kActionSimEvent, .token = tok::MCP_CMDA, .position = 0, .event = {65580, 0}},
        {.actionKind = kActionSimEvent, .token = tok::MCP_CMDB, .position = 0, .event = {65793, 0}},
    };
    constexpr InputRow newTable[] = {
        {.actionKind = kActionKeystroke, .token = tok::MCP_CMDA, .position = 0, .keystroke = {0, 'A'}},
    };
    RecordingDevice panel("APL737");
    panel.inventory.switches = records<SwitchRecord>({tok::MCP_CMDA, tok::MCP_CMDB});
    LoadInputMap(oldTable, 2, panel);
    EXPECT_EQ(panel.inventory.switches[1].bindings.at(0), &oldTable[1]);
    // One binding is made, but every row of the old table is dropped first. Otherwise the second
    // switch, which the new table does not mention, would keep pointing into the old one.
    EXPECT_EQ(LoadInputMap(newTable, 1, panel), 1);
    EXPECT_EQ(panel.inventory.switches[0].bindings.at(0), &newTable[0]);
    EXPECT_EQ(panel.inventory.switches[1].bindings.at(0), nullptr);
    EXPECT_EQ(LoadInputMap(nullptr, 0, panel), 0);  // no table: no bindings at all
    EXPECT_EQ(panel.inventory.switches[0].bindings.at(0), nullptr);
}

TEST_F(MapBinding, BadTablesBindNothing) {
    constexpr OutputRow table[] = {{.token = tok::MCP_HDG}};
    RecordingDevice panel("APL737");
    panel.inventory.leds = records<LedRecord>({tok::MCP_HDG});
    // The second object has no rows at all, unlike the first, which has one row waiting to be
    // bound.
    OutputBindings bindings(1), none;
    // The count of 5 promises rows that a null table does not have, so the pointer has to be
    // checked before any row is read.
    EXPECT_EQ(LoadOutputMap(nullptr, 5, bindings, panel), 0);
    EXPECT_EQ(LoadOutputMap(table, -1, bindings, panel), 0);
    EXPECT_EQ(LoadOutputMap(table, 0, bindings, panel), 0);
    EXPECT_EQ(LoadOutputMap(table, 1, none, panel), 0);  // a table with no rows bound
    EXPECT_EQ(ClearOutputMap(none, panel), 0);
    EXPECT_TRUE(bindings.row(0).empty());
}

TEST(Inventory, FindsElementsByIdAndType) {
    Inventory inv;
    // MCP_CMDA is there twice, so that a search has to choose between index 0 and index 2.
    inv.switches = Inventory::records<SwitchRecord>(ids({tok::MCP_CMDA, tok::MCP_CMDB, tok::MCP_CMDA}));
    inv.leds = Inventory::records<LedRecord>(ids({tok::MCP_CMDB}));
    inv.values = Inventory::records<ValueRecord>(ids({tok::MCP_VIAS}));
    EXPECT_EQ(inv.findInput(tok::MCP_CMDA, kElementSwitch), 0);  // the first of two
    EXPECT_EQ(inv.findInput(tok::MCP_CMDB, kElementSwitch), 1);
    EXPECT_EQ(inv.findInput(tok::MCP_CMDB, kElementRotary), -1);
    EXPECT_EQ(inv.findInput(tok::MCP_CMDB, kElementLed), -1);  // not an input type
    EXPECT_EQ(inv.findOutput(tok::MCP_CMDB, kElementLed), 0);
    EXPECT_EQ(inv.findOutput(tok::MCP_CMDB, kElementSwitch), -1);  // not an output type
    EXPECT_EQ(inv.findInput(tok::MCP_VIAS, kElementValue), 0);     // value: input and output
    EXPECT_EQ(inv.findOutput(tok::MCP_VIAS, kElementValue), 0);
    EXPECT_EQ(inv.findOutput(tok::MIP_LIGHT, kElementBacklight), 0);
    EXPECT_EQ(inv.findOutput(tok::MCP_CMDB, kElementBacklight), -1);
    // Cut to 16 bits, this token would equal MCP_CMDB and find LED 0. The full value matches no
    // id.
    EXPECT_EQ(inv.findOutput(tok::MCP_CMDB + 65536u, kElementLed), -1);  // ids are 16-bit, tokens are not cut
    EXPECT_EQ(inv.count(kElementSwitch), 3);
    // The backlight counts as one element on every inventory, even though no list holds it.
    EXPECT_EQ(inv.count(kElementBacklight), 1);
    EXPECT_EQ(inv.count(11), 0);
    // With three switches the valid indexes are 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(inv.inputBindings(kElementSwitch, 3), nullptr);
    EXPECT_EQ(inv.inputBindings(kElementSwitch, -1), nullptr);
    // LED 0 does exist, but an output-only type has no input bindings to give.
    EXPECT_EQ(inv.inputBindings(kElementLed, 0), nullptr);
    EXPECT_NE(inv.inputBindings(kElementSwitch, 2), nullptr);
    EXPECT_EQ(inv.leds[0].state, kLedNotSent);
}

TEST(BindableDevice, HelpersRefuseElementsThatDoNotExist) {
    RecordingDevice panel("APL737");
    panel.inventory.leds = records<LedRecord>({tok::MCP_CMDA});
    // There is one LED, so index 1 is already outside. The display and analog lists are empty,
    // which makes even index 0 invalid for them.
    EXPECT_EQ(panel.setLedIfChanged(1, 1), 0);
    EXPECT_EQ(panel.setLedIfChanged(-1, 1), 0);
    EXPECT_EQ(panel.setDisplayValue(0, 5), 0);
    EXPECT_EQ(panel.setAnalogIfChanged(0, 5), 0);
    // The range check comes before the device call, so none of the refused requests reached an
    // output method.
    EXPECT_TRUE(panel.calls.empty());
    EXPECT_EQ(panel.setLedIfChanged(0, 1), 1);
}

}  // namespace
