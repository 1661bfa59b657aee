// Binding devices to map rows and sending output values along the bindings.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "interface/devices/MapBinding.h"

namespace {

using Calls = std::vector<std::string>;

// A device that records every output call it receives.
class RecordingDevice : public BindableDevice {
public:
    explicit RecordingDevice(const char* model) { std::snprintf(modelName, sizeof modelName, "%s", model); }

    Calls calls;

    int setLed(int index, int on) override { return note("led", index, on); }
    int setBacklight(int level) override { return note("backlight", 0, level); }
    int setAnalog(int index, int value) override { return note("analog", index, value); }
    int setAuxOutput(int index, int value) override { return note("aux", index, value); }
    int showNumber(int index, int value) override { return note("number", index, value); }
    void setModeOutput(int index, int value) override { note("mode", index, value); }
    void sendText(int index, const char* text) override {
        calls.push_back(std::string(modelName) + " text " + std::to_string(index) + " " + text);
    }

private:
    int note(const char* what, int index, int value) {
        calls.push_back(std::string(modelName) + " " + what + " " + std::to_string(index) + " " +
                        std::to_string(value));
        return 1;
    }
};

std::vector<std::uint16_t> ids(std::initializer_list<std::uint16_t> list) { return list; }

template <class R>
std::vector<R> records(std::initializer_list<std::uint16_t> list) {
    const std::vector<std::uint16_t> v = ids(list);
    return Inventory::records<R>(v);
}

// What a row's bindings point at, as "model type index" texts in list order.
Calls bindingsOf(const OutputRow& row) {
    Calls out;
    for (const OutputBinding& b : row.bindings) {
        const auto* device = static_cast<const BindableDevice*>(b.target);
        out.push_back(std::string(device->modelName) + " " + element_type_name(b.type) + " " +
                      std::to_string(b.index));
    }
    return out;
}

std::vector<std::string> g_logLines;

void captureLog(const char* tag, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_logLines.push_back(std::string(tag) + " | " + text);
}

class MapBinding : public ::testing::Test {
protected:
    void SetUp() override {
        g_logLines.clear();
        setMapBindingLog(captureLog);
    }
    void TearDown() override { setMapBindingLog(nullptr); }
};

TEST_F(MapBinding, LedBindsBeforeDisplayOfTheSameToken) {
    constexpr OutputRow table[] = {
        {.sourceKind = kSourceSimVariable, .token = tok::MCP_HDG, .address = 106, .flags = 0x02, .size = 4},
    };
    RecordingDevice panel("APL737");
    panel.inventory.displays = records<DisplayRecord>({tok::MCP_VIAS, tok::MCP_HDG});
    panel.inventory.leds = records<LedRecord>({tok::MCP_CMDA, tok::MCP_HDG});
    EXPECT_EQ(LoadOutputMap(table, 1, panel), 2);
    EXPECT_EQ(bindingsOf(table[0]), (Calls{"APL737 led 1", "APL737 display 1"}));

    EXPECT_EQ(UpdateOutput(tok::MCP_HDG, table[0], 5), 2);
    EXPECT_EQ(panel.calls, (Calls{"APL737 led 1 5", "APL737 number 1 5"}));
    EXPECT_EQ(g_logLines, (Calls{
                              "krinterface_core | UpdateOutput APL737  => MCP_HDG             , led     (01) = 5",
                              "krinterface_core | UpdateOutput APL737  => MCP_HDG             , display (01) = 5",
                          }));
}

TEST_F(MapBinding, EveryOutputTypeGetsItsCall) {
    constexpr OutputRow table[] = {
        {.token = tok::MIP_LIGHT},    {.token = tok::MCP_NEGVS},  {.token = tok::MIP_FLAPPOS},
        {.token = tok::MCP_VVSSEL},   {.token = tok::MCP_CMDA},   {.token = tok::MCP_VIAS},
    };
    RecordingDevice board("IBD737");
    board.inventory.leds = records<LedRecord>({tok::MCP_CMDA});
    board.inventory.displays = records<DisplayRecord>({tok::MCP_VIAS});
    board.inventory.logics = records<LogicRecord>({tok::MCP_MACH, tok::MCP_NEGVS});
    board.inventory.servos = records<ServoRecord>({tok::MIP_FLAPPOS});
    board.inventory.values = records<ValueRecord>({tok::MCP_VALTSEL, tok::MCP_VVSSEL});
    EXPECT_EQ(LoadOutputMap(table, 6, board), 6);
    EXPECT_EQ(bindingsOf(table[0]), Calls{"IBD737 blight 0"});

    UpdateOutput(tok::MIP_LIGHT, table[0], 30);
    UpdateOutput(tok::MCP_NEGVS, table[1], 300);      // logic values go as signed 8-bit: 300 -> 44
    UpdateOutput(tok::MIP_FLAPPOS, table[2], 70000);  // servo values go whole
    UpdateOutput(tok::MCP_VVSSEL, table[3], 0);       // value 0 equals the starting value: not sent
    UpdateOutput(tok::MCP_VVSSEL, table[3], -1500);
    UpdateOutput(tok::MCP_VVSSEL, table[3], -1500);   // unchanged: not sent again
    UpdateOutput(tok::MCP_CMDA, table[4], 257);       // LED values go as signed 8-bit: 257 -> 1
    UpdateOutput(tok::MCP_CMDA, table[4], 1);         // unchanged: not sent again
    UpdateOutput(tok::MCP_CMDA, table[4], -1);        // -1 is stored as 0xFF and sent
    UpdateOutput(tok::MCP_VIAS, table[5], 250);
    UpdateOutput(tok::MCP_VIAS, table[5], 250);       // unchanged: not shown again
    EXPECT_EQ(board.calls, (Calls{"IBD737 backlight 0 30", "IBD737 mode 1 44", "IBD737 aux 0 70000",
                                  "IBD737 analog 1 -1500", "IBD737 led 0 1", "IBD737 led 0 -1",
                                  "IBD737 number 0 250"}));
    EXPECT_EQ(board.inventory.values[1].lastValue, -1500.0f);
    EXPECT_EQ(board.inventory.leds[0].state, 0xFF);
    EXPECT_EQ(board.inventory.displays[0].lastValue, 250);
    // Every binding logs, whether or not the device sent anything.
    EXPECT_EQ(g_logLines.size(), 11u);
    EXPECT_EQ(g_logLines[1], "krinterface_core | UpdateOutput IBD737  => MCP_NEGVS           , logic   (01) = 300");
}

TEST_F(MapBinding, NotMappedAndUnknownTokensBindNothing) {
    constexpr OutputRow outputs[] = {{.token = tok::NOT_MAPPED}, {.token = tok::MCP_ALT}, {.token = 70000}};
    constexpr InputRow inputs[] = {{.actionKind = kActionSimEvent, .token = tok::NOT_MAPPED},
                                   {.actionKind = kActionSimEvent, .token = tok::MCP_ALT},
                                   {.actionKind = kActionSimEvent, .token = 70000}};
    RecordingDevice panel("DSP737");
    panel.inventory.leds = records<LedRecord>({tok::NOT_MAPPED, tok::NOT_MAPPED});
    panel.inventory.switches = records<SwitchRecord>({tok::NOT_MAPPED, static_cast<std::uint16_t>(70000 & 0xFFFF)});
    EXPECT_EQ(LoadOutputMap(outputs, 3, panel), 0);
    EXPECT_EQ(LoadInputMap(inputs, 3, panel), 0);
    for (const OutputRow& row : outputs) EXPECT_TRUE(row.bindings.empty());
    for (const SwitchRecord& s : panel.inventory.switches) EXPECT_EQ(s.bindings.at(0), nullptr);
}

TEST_F(MapBinding, LoadingTheSameTableAgainKeepsOneSetOfBindings) {
    constexpr OutputRow table[] = {{.token = tok::MCP_HDG}, {.token = tok::MCP_ALT}};
    RecordingDevice a("A"), b("B");
    for (RecordingDevice* d : {&a, &b}) d->inventory.leds = records<LedRecord>({tok::MCP_ALT, tok::MCP_HDG});
    LoadOutputMap(table, 2, a);
    LoadOutputMap(table, 2, b);
    LoadOutputMap(table, 2, a);  // the same profile class again after a title change
    EXPECT_EQ(bindingsOf(table[0]), (Calls{"B led 1", "A led 1"}));
    EXPECT_EQ(bindingsOf(table[1]), (Calls{"B led 0", "A led 0"}));
    UpdateOutput(tok::MCP_HDG, table[0], 1);
    EXPECT_EQ(a.calls, Calls{"A led 1 1"});
}

TEST_F(MapBinding, ClearingOneDeviceKeepsTheOthersInOrder) {
    constexpr OutputRow table[] = {{.token = tok::MCP_HDG}, {.token = tok::MCP_ALT}};
    RecordingDevice a("A"), b("B"), c("C");
    for (RecordingDevice* d : {&a, &b, &c}) {
        d->inventory.leds = records<LedRecord>({tok::MCP_HDG});
        d->inventory.displays = records<DisplayRecord>({tok::MCP_ALT, tok::MCP_HDG});
        LoadOutputMap(table, 2, *d);
    }
    EXPECT_EQ(bindingsOf(table[0]), (Calls{"A led 0", "A display 1", "B led 0", "B display 1", "C led 0",
                                           "C display 1"}));
    EXPECT_EQ(ClearOutputMap(table, 2, b), 3);
    EXPECT_EQ(bindingsOf(table[0]), (Calls{"A led 0", "A display 1", "C led 0", "C display 1"}));
    EXPECT_EQ(bindingsOf(table[1]), (Calls{"A display 0", "C display 0"}));
    EXPECT_EQ(ClearOutputMap(table, 2, b), 0);
    UpdateOutput(tok::MCP_ALT, table[1], 42);
    EXPECT_TRUE(b.calls.empty());
    EXPECT_EQ(c.calls, Calls{"C number 0 42"});
}

TEST_F(MapBinding, DestroyedDeviceLeavesEveryTable) {
    constexpr OutputRow first[] = {{.token = tok::MCP_HDG}};
    constexpr OutputRow second[] = {{.token = tok::MCP_HDG}};
    RecordingDevice stays("STAYS");
    stays.inventory.leds = records<LedRecord>({tok::MCP_HDG});
    {
        RecordingDevice goes("GOES");
        goes.inventory.leds = records<LedRecord>({tok::MCP_HDG});
        LoadOutputMap(first, 1, goes);
        LoadOutputMap(second, 1, goes);  // a later profile's table; the first was never cleared
        LoadOutputMap(first, 1, stays);
    }
    EXPECT_EQ(bindingsOf(first[0]), Calls{"STAYS led 0"});
    EXPECT_TRUE(second[0].bindings.empty());
    EXPECT_EQ(UpdateOutput(tok::MCP_HDG, first[0], 1), 1);
    EXPECT_EQ(UpdateOutput(tok::MCP_HDG, second[0], 1), 0);
}

char g_title[128] = "LINE00:       ACT RTE 1       ";
char g_unterminated[8] = {'L', 'I', 'N', 'E', '0', '1', ':', 'X'};

TEST_F(MapBinding, TextRowsSendOnlyWhenMarked) {
    constexpr OutputRow table[] = {
        {.sourceKind = kSourceLocal, .token = tok::CDU1_TITLE, .local = localBytes(g_title), .flags = 0x80,
         .size = 4},
        {.sourceKind = kSourceLocal, .token = tok::CDU1_TLINE1, .local = localBytes(g_unterminated),
         .flags = 0x80, .size = 4},
    };
    RecordingDevice cdu("FMT"), other("FMT2");
    for (RecordingDevice* d : {&cdu, &other}) {
        d->inventory.data = records<DataRecord>({tok::CDU1_TITLE, tok::CDU1_TLINE1});
        LoadOutputMap(table, 2, *d);
    }
    EXPECT_EQ(UpdateOutput(tok::CDU1_TITLE, table[0], 1), 2);  // not marked: nothing, whatever the value
    EXPECT_TRUE(cdu.calls.empty());
    EXPECT_TRUE(other.calls.empty());

    table[0].parameter = 1;  // the profile marks the line
    UpdateOutput(tok::CDU1_TITLE, table[0], 1);
    EXPECT_EQ(cdu.calls, Calls{"FMT text 0 LINE00:       ACT RTE 1       "});
    EXPECT_EQ(other.calls, Calls{"FMT2 text 0 LINE00:       ACT RTE 1       "});
    EXPECT_EQ(table[0].parameter, 0);  // sent to every bound CDU, then unmarked

    UpdateOutput(tok::CDU1_TITLE, table[0], 1);
    EXPECT_EQ(cdu.calls.size(), 1u);

    // A buffer without a terminator goes as a terminated copy of its bytes.
    table[1].parameter = 1;
    UpdateOutput(tok::CDU1_TLINE1, table[1], 1);
    EXPECT_EQ(cdu.calls.back(), "FMT text 1 LINE01:X");
    EXPECT_EQ(table[1].parameter, 0);
}

TEST_F(MapBinding, MarkedTextRowWithoutDataBindingStaysMarked) {
    static char line[16] = "LINE02:";
    constexpr OutputRow table[] = {
        {.sourceKind = kSourceLocal, .token = tok::CDU1_DLINE1, .local = localBytes(line), .flags = 0x80, .size = 4}};
    RecordingDevice panel("APL737");
    panel.inventory.leds = records<LedRecord>({tok::CDU1_DLINE1});
    LoadOutputMap(table, 1, panel);
    table[0].parameter = 1;
    UpdateOutput(tok::CDU1_DLINE1, table[0], 1);
    EXPECT_EQ(panel.calls, Calls{"APL737 led 0 1"});
    EXPECT_EQ(table[0].parameter, 1);  // no text went out, so the mark stays
    table[0].parameter = 0;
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
    EXPECT_EQ(LoadInputMap(table, 5, panel), 13);

    // Every element type that carries the token, first element of each type only.
    for (int type : {kElementRotary, kElementSwitch, kElementAxis, kElementValue}) {
        const int index = panel.findInput(tok::MCP_HDGSEL, type);
        const InputBindings* b = panel.inventory.inputBindings(type, index);
        ASSERT_NE(b, nullptr) << type;
        EXPECT_EQ(b->at(0), &table[0]) << type;
        EXPECT_EQ(b->at(1), &table[4]) << type;  // the later row replaced row 1
    }
    EXPECT_EQ(panel.inventory.values[1].bindings.at(0), nullptr);
    EXPECT_EQ(panel.inventory.switches[0].bindings.at(0), &table[2]);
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
    EXPECT_EQ(LoadOutputMap(nullptr, 5, panel), 0);
    EXPECT_EQ(LoadOutputMap(table, -1, panel), 0);
    EXPECT_EQ(LoadOutputMap(table, 0, panel), 0);
    EXPECT_EQ(ClearOutputMap(nullptr, 5, panel), 0);
    EXPECT_TRUE(table[0].bindings.empty());
}

TEST(Inventory, FindsElementsByIdAndType) {
    Inventory inv;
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
    EXPECT_EQ(inv.findOutput(tok::MCP_CMDB + 65536u, kElementLed), -1);  // ids are 16-bit, tokens are not cut
    EXPECT_EQ(inv.count(kElementSwitch), 3);
    EXPECT_EQ(inv.count(kElementBacklight), 1);
    EXPECT_EQ(inv.count(11), 0);
    EXPECT_EQ(inv.inputBindings(kElementSwitch, 3), nullptr);
    EXPECT_EQ(inv.inputBindings(kElementSwitch, -1), nullptr);
    EXPECT_EQ(inv.inputBindings(kElementLed, 0), nullptr);
    EXPECT_NE(inv.inputBindings(kElementSwitch, 2), nullptr);
    EXPECT_EQ(inv.leds[0].state, kLedNotSent);
}

TEST(BindableDevice, HelpersRefuseElementsThatDoNotExist) {
    RecordingDevice panel("APL737");
    panel.inventory.leds = records<LedRecord>({tok::MCP_CMDA});
    EXPECT_EQ(panel.setLedIfChanged(1, 1), 0);
    EXPECT_EQ(panel.setLedIfChanged(-1, 1), 0);
    EXPECT_EQ(panel.setDisplayValue(0, 5), 0);
    EXPECT_EQ(panel.setAnalogIfChanged(0, 5), 0);
    EXPECT_TRUE(panel.calls.empty());
    EXPECT_EQ(panel.setLedIfChanged(0, 1), 1);
}

}  // namespace
