// Input actions: operations, stepping, and SendEvent's dispatch by action kind
// and element type.
#include <gtest/gtest.h>

#include <bit>

#include "FakeDataSource.h"
#include "interface/tokens/InputActions.h"

namespace {

using Calls = std::vector<std::string>;

// Builds an operation-mode row; the tests vary the operation, operand and size. The default
// address 0x5500 appears as 21760 in the recorded calls, because the fake writes its numbers in
// decimal.
OffsetAction operation(std::uint32_t op, std::uint32_t operand, std::uint32_t size = 2, std::uint32_t address = 0x5500) {
    return {.mode = kModeOperation, .size = size, .address = address, .operation = op, .operand = operand};
}

// One operation applied to one seeded cell. The size stays at the helper's default of 2 bytes, so
// before and after are 16-bit patterns.
struct OperationCase {
    const char* what;
    std::uint32_t op;
    std::uint32_t operand;
    // The switch position or detent value handed to PerformOperation. In this table it matters to
    // the follow rows: 1 and -3 both set the bit and 0 clears it, while the set, clear, toggle,
    // cycle and write rows act with an argument of 0.
    std::int32_t argument;
    std::uint32_t before;
    std::uint32_t after;
};

TEST(PerformOperation, EachOperationOnTheReadValue) {
    // A bit operation takes its operand as a bit number modulo 32, so 33 acts on bit 1 and gives
    // 0x0002. A cycle packs two numbers into its operand: 0x0203 is step 2 in the high byte and
    // maximum 3 in the low byte. From 0 it goes to 2; from 2 the sum 4 is past 3, so it restarts
    // at 0 and does not stop at 3.
    const OperationCase cases[] = {
        {"set bit 2", kOpSetBit, 2, 0, 0x0001, 0x0005},
        {"set bit already set", kOpSetBit, 0, 0, 0x0001, 0x0001},
        {"clear bit 0", kOpClearBit, 0, 0, 0x0003, 0x0002},
        {"toggle bit 1 on", kOpToggleBit, 1, 0, 0x0001, 0x0003},
        {"toggle bit 1 off", kOpToggleBit, 1, 0, 0x0003, 0x0001},
        {"bit number is modulo 32", kOpSetBit, 33, 0, 0x0000, 0x0002},
        {"follow, switch on", kOpFollow, 4, 1, 0x0000, 0x0010},
        {"follow, any non-zero is on", kOpFollow, 4, -3, 0x0000, 0x0010},
        {"follow, switch off", kOpFollow, 4, 0, 0x0011, 0x0001},
        {"cycle adds the step", kOpCycle, 0x0203, 0, 0x0000, 0x0002},
        {"cycle starts again past the maximum", kOpCycle, 0x0203, 0, 0x0002, 0x0000},
        {"write the constant", kOpWrite, 0x1234, 0, 0xFFFF, 0x1234},
    };
    for (const OperationCase& c : cases) {
        // A fresh source for each case keeps the first recorded call, checked below, the one this
        // case made.
        FakeDataSource source;
        source.memory[{3, 0x5500}] = c.before;
        // The result is 1 even where the operation leaves the value as it was, as when bit 0 is
        // set in 0x0001. It reports on the write, not on whether anything changed.
        EXPECT_EQ(PerformOperation(source, kActionFSUIPC, operation(c.op, c.operand), c.argument), 1) << c.what;
        EXPECT_EQ(source.cell(3, 0x5500), c.after) << c.what;
        // The operation works on the value in the source, so the read has to come first. The
        // recorded text is the action kind (3), the address and the byte count.
        EXPECT_EQ(source.calls.front(), "read 3 21760 2") << c.what;
    }
}

// The position of a cycle lives in the source's cell and not in the row, so the one source is kept
// through all five calls. Cells are keyed by action kind and address, and 5 is the kind of
// kActionSimMemory.
TEST(PerformOperation, CycleWithMaximum3Runs0To3) {
    FakeDataSource source;
    const OffsetAction cycle = operation(kOpCycle, 0x0103, 1);
    std::vector<std::uint32_t> seen;
    for (int i = 0; i < 5; ++i) {
        PerformOperation(source, kActionSimMemory, cycle, 1);
        seen.push_back(source.cell(5, 0x5500));
    }
    // Operand 0x0103 is step 1 with maximum 3. The maximum itself is reached, and the next sum, 4,
    // is past it and gives 0.
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{1, 2, 3, 0, 1}));
}

// A 1-byte write of 0x11223344 stores just its low byte 0x44. The neighbouring bytes 0xAABBCC in
// the cell must survive, since they may belong to other values.
TEST(PerformOperation, WritesOnlyTheRowsSize) {
    FakeDataSource source;
    source.memory[{3, 0x0D0C}] = 0xAABBCCDD;
    PerformOperation(source, kActionFSUIPC, operation(kOpWrite, 0x11223344, 1, 0x0D0C), 0);
    EXPECT_EQ(source.cell(3, 0x0D0C), 0xAABBCC44u);
    PerformOperation(source, kActionFSUIPC, operation(kOpWrite, 0x11223344, 9, 0x0D0C), 0);
    // In decimal, 3340 is address 0x0D0C and 287454020 is 0x11223344. The size of 9 is already cut
    // to 4 when the source sees it.
    EXPECT_EQ(source.calls.back(), "write 3 3340 4 = 287454020");  // a size above 4 acts on 4 bytes
}

// The value is read before the operation is looked at, so an unknown operation still leaves one
// read in the log. It then returns 0 without a write.
TEST(PerformOperation, UnknownOperationWritesNothing) {
    FakeDataSource source;
    EXPECT_EQ(PerformOperation(source, kActionFSUIPC, operation(7, 1), 1), 0);
    EXPECT_EQ(source.calls, Calls{"read 3 21760 2"});
}

// A pulse reads the cell once through the row's own kind, then queues three writes, each followed
// by a wait and an exchange. Operand 1 names bit 1: the value 9 has it clear, the middle write
// sets it and gives 11, and the last write is 9 again. The wait between the exchanges gives each
// level time to be seen.
TEST(PerformOperation, PulseGoesThroughFSUIPCThreeTimes) {
    FakeDataSource source;
    source.memory[{5, 0x5500}] = 0x0009;
    // The pulse hands back the exchange's result, here 0. The three rounds still run to the end,
    // so a failed exchange does not leave the bit set halfway through.
    source.exchangeResult = 0;
    EXPECT_EQ(PerformOperation(source, kActionSimMemory, operation(kOpPulse, 1), 0), 0);
    EXPECT_EQ(source.calls, (Calls{"read 5 21760 2", "mark 34", "queue 21760 2 = 9", "wait 100", "exchange",
                                   "queue 21760 2 = 11", "wait 100", "exchange", "queue 21760 2 = 9", "wait 100",
                                   "exchange"}));
}

// Builds a stepping-mode row that reads and writes the same address, so a case can seed one cell
// and find the outcome there. A test that needs two addresses overwrites them afterwards.
OffsetAction stepping(std::uint32_t valueType, std::uint32_t size, float step, float minimum, float maximum,
                      bool wrap) {
    return {.mode = kModeStepping, .size = size, .readAddress = 0x552E, .writeAddress = 0x552E,
            .valueType = valueType, .step = step, .minimum = minimum, .maximum = maximum, .wrap = wrap ? 1u : 0u};
}

struct StepCase {
    const char* what;
    OffsetAction action;
    std::uint32_t before;
    // Signed detent count: the sign gives the direction and the magnitude the distance, before the
    // row's own step is multiplied in.
    std::int32_t steps;
    // What PerformStepping returns is the new value as a signed number, whereas the field below is
    // the raw cell. The two differ for negatives: -1 is returned while a 2-byte cell holds 0xFFFF.
    std::int32_t result;
    std::uint32_t after;
};

TEST(PerformStepping, StepsLimitsAndWrap) {
    // With wrap on, passing one limit lands on the other limit: 20000 + 1 gives 0, and 0 - 1 gives
    // 20000. The excess is not carried over.
    const OffsetAction baro = stepping(kStepSigned, 2, 1, 0, 20000, true);
    // With wrap off the value stops at the limit: 2495 + 10 would be 2505 and becomes 2500, and 5
    // - 10 becomes 0.
    const OffsetAction clamped = stepping(kStepInteger32, 4, 10, 0, 2500, false);
    // A fast turn counts double. Five detents move 100 to 105, but seven move it by 14 to 114, and
    // seven back to 86. The signed case reads 0xFFFE as -2, adds 1 and stores -1 as 0xFFFF; read
    // as unsigned it would be 65534 and be cut to the maximum of 100.
    const StepCase cases[] = {
        {"one up", baro, 1013, 1, 1014, 1014},
        {"wrap at the top", baro, 20000, 1, 0, 0},
        {"wrap at the bottom", baro, 0, -1, 20000, 20000},
        {"five detents move five", baro, 100, 5, 105, 105},
        {"seven detents move fourteen", baro, 100, 7, 114, 114},
        {"seven back move fourteen", baro, 100, -7, 86, 86},
        {"zero detents keep the value", baro, 100, 0, 100, 100},
        {"signed 2-byte value read as negative", stepping(kStepSigned, 2, 1, -100, 100, false), 0xFFFE, 1, -1,
         0xFFFF},
        {"clamped at the maximum", clamped, 2495, 1, 2500, 2500},
        {"clamped at the minimum", clamped, 5, -1, 0, 0},
        {"32-bit value type reads 4 bytes", clamped, 1000, 2, 1020, 1020},
    };
    for (const StepCase& c : cases) {
        FakeDataSource source;
        source.memory[{3, 0x552E}] = c.before;
        EXPECT_EQ(PerformStepping(source, kActionFSUIPC, c.action, c.steps), c.result) << c.what;
        EXPECT_EQ(source.cell(3, 0x552E), c.after) << c.what;
    }
}

TEST(PerformStepping, FloatValueWritesFloatBytes) {
    FakeDataSource source;
    const OffsetAction fpa = stepping(kStepFloat, 4, 0.1f, -9.9f, 9.9f, false);
    // The fake's cells hold 32-bit patterns, so the float goes in by its bits; a plain conversion
    // would store the integer 9. Adding 0.1 to 9.85 gives 9.95, above the limit.
    source.memory[{5, 0x552E}] = std::bit_cast<std::uint32_t>(9.85f);
    EXPECT_EQ(PerformStepping(source, kActionSimMemory, fpa, 1), 9);
    // Exact equality is right here because a clamped value is the limit itself and not the result
    // of a sum.
    EXPECT_EQ(std::bit_cast<float>(source.cell(5, 0x552E)), 9.9f);  // clamped at the maximum
    EXPECT_EQ(PerformStepping(source, kActionSimMemory, fpa, -3), 9);
    // Three steps of 0.1 down from 9.9 involve rounding, so this comparison allows a few units in
    // the last place.
    EXPECT_FLOAT_EQ(std::bit_cast<float>(source.cell(5, 0x552E)), 9.6f);
}

// The row's two addresses may differ, as when a value is shown in one place and set in another.
// The log must show the read at 16 (0x10) and the write at 32 (0x20), with 300 + 100 = 400
// written.
TEST(PerformStepping, ReadsAndWritesTheirOwnAddresses) {
    FakeDataSource source;
    OffsetAction action = stepping(kStepInteger32, 4, 100, 0, 16000, false);
    action.readAddress = 0x10;
    action.writeAddress = 0x20;
    source.memory[{5, 0x10}] = 300;
    EXPECT_EQ(PerformStepping(source, kActionSimMemory, action, 1), 400);
    EXPECT_EQ(source.calls, (Calls{"read 5 16 4", "write 5 32 4 = 400"}));
}

// Builds a simulator-event row with no parameter count, which makes SendEvent use the short form
// "event control parameter".
InputRow eventRow(std::uint32_t control, std::int32_t parameter) {
    return {.actionKind = kActionSimEvent, .token = tok::MCP_HDGSEL, .position = 1,
            .event = {.controlNumber = control, .eventParameter = parameter}};
}

// One value sent from one element type. The events field is the number of calls expected and each
// is the text that all of them must have.
struct DispatchCase {
    const char* what;
    int type;
    std::int32_t value;
    std::size_t events;
    std::string each;
};

TEST(SendEvent, SimulatorEventsByElementType) {
    // The row's own parameter is 0, so a value that replaces it, as from an axis or a value
    // element, shows up in the recorded event.
    const InputRow row = eventRow(65879, 0);
    // For a rotary the magnitude sets the number of events and the sign is dropped: -2 sends two
    // of the same event. Zero still sends one, and so does a switch in either position. The count
    // is capped at kMaxRepeats, which must also hold for INT32_MIN, whose magnitude does not fit
    // in 32 signed bits. An axis or a value sends one event that carries the number itself.
    const DispatchCase cases[] = {
        {"rotary three detents", kElementRotary, 3, 3, "event 65879 0"},
        {"rotary two back", kElementRotary, -2, 2, "event 65879 0"},
        {"rotary zero is once", kElementRotary, 0, 1, "event 65879 0"},
        {"switch on", kElementSwitch, 1, 1, "event 65879 0"},
        {"switch off", kElementSwitch, 0, 1, "event 65879 0"},
        {"runaway value is capped", kElementRotary, 1000000, kMaxRepeats, "event 65879 0"},
        {"lowest value is capped", kElementRotary, INT32_MIN, kMaxRepeats, "event 65879 0"},
        {"axis sends its value", kElementAxis, -16383, 1, "event 65879 -16383"},
        {"value sends its value", kElementValue, 250, 1, "event 65879 250"},
        {"led does nothing", kElementLed, 1, 0, ""},
        {"unknown type does nothing", 42, 1, 0, ""},
    };
    for (const DispatchCase& c : cases) {
        FakeDataSource source;
        // A result unlike 0 or 1 shows that SendEvent passes on what the source returned. Where no
        // event is sent the result is 0.
        source.eventResult = 7;
        EXPECT_EQ(SendEvent(source, c.type, row, c.value), c.events ? 7 : 0) << c.what;
        // ASSERT leaves the test at a wrong count, so the loop below does not go on to compare a
        // list of the wrong length.
        ASSERT_EQ(source.calls.size(), c.events) << c.what;
        for (const std::string& call : source.calls) EXPECT_EQ(call, c.each) << c.what;
    }
}

// On an offset row the mode and the element type together decide what runs. A switch or a rotary
// can run an operation; stepping is run from a rotary; an axis or a value does nothing in the
// cases below.
TEST(SendEvent, OffsetRowsBySwitchAndRotary) {
    const InputRow follow{.actionKind = kActionFSUIPC, .token = tok::MCP_CMDA, .position = 1,
                          .offset = operation(kOpFollow, 3)};
    const InputRow toggle{.actionKind = kActionSimMemory, .token = tok::MCP_CMDA, .position = 1,
                          .offset = operation(kOpToggleBit, 0)};
    const InputRow step{.actionKind = kActionFSUIPC, .token = tok::EFIS1_BARO, .position = 1,
                        .offset = stepping(kStepSigned, 2, 1, 0, 20000, true)};
    {
        FakeDataSource source;
        // Follow copies the switch position to bit 3, so both movements have to reach the row: 1
        // gives 0x8 and 0 gives 0x0.
        SendEvent(source, kElementSwitch, follow, 1);
        EXPECT_EQ(source.cell(3, 0x5500), 0x8u);
        SendEvent(source, kElementSwitch, follow, 0);
        EXPECT_EQ(source.cell(3, 0x5500), 0x0u);
    }
    {
        FakeDataSource source;
        // Toggling bit 0 three times from 0 gives 1, 0, 1. Each round reads again and writes,
        // hence the six calls expected below.
        SendEvent(source, kElementRotary, toggle, -3);  // three toggles, on memory
        EXPECT_EQ(source.cell(5, 0x5500), 0x1u);
        EXPECT_EQ(source.calls.size(), 6u);
        source.calls.clear();
        // This differs from a simulator event, where a rotary value of 0 still sends one. Running
        // the toggle here would flip the bit without a turn.
        EXPECT_EQ(SendEvent(source, kElementRotary, toggle, 0), 0);  // no detent, nothing done
        EXPECT_TRUE(source.calls.empty());
    }
    {
        FakeDataSource source;
        source.memory[{3, 0x552E}] = 1013;
        // A stepping row gets the whole detent count in one call, so the doubling for fast turns
        // applies: 1013 - 14 = 999. Seven separate single steps would end at 1006.
        EXPECT_EQ(SendEvent(source, kElementRotary, step, -7), 999);
        EXPECT_EQ(source.cell(3, 0x552E), 999u);
        // The log is emptied so that the check at the end proves that none of the next three calls
        // touched the source.
        source.calls.clear();
        EXPECT_EQ(SendEvent(source, kElementSwitch, step, 1), 0);  // no operation in a stepping row
        EXPECT_EQ(SendEvent(source, kElementAxis, follow, 1), 0);
        EXPECT_EQ(SendEvent(source, kElementValue, toggle, 1), 0);
        EXPECT_TRUE(source.calls.empty());
    }
}

// The repeat count follows the rotary's magnitude, so -2 presses the key twice, and a switch
// presses it once even in position 0. That makes three equal entries in the log.
TEST(SendEvent, KeystrokesRepeatForAnyElement) {
    const InputRow key{.actionKind = kActionKeystroke, .token = tok::MCP_CMDA,
                       .keystroke = {.modifiers = kKeyControl | kKeyShift, .virtualKey = 'A'}};
    FakeDataSource source;
    SendEvent(source, kElementRotary, key, -2);
    SendEvent(source, kElementSwitch, key, 0);
    // The modifiers combine by bits to 6, and 65 is the character code of 'A'.
    EXPECT_EQ(source.calls, (Calls{"key 6 65", "key 6 65", "key 6 65"}));

    // Only the low bytes count; the key code is a signed 8-bit number.
    const InputRow high{.actionKind = kActionKeystroke, .keystroke = {.modifiers = 0x101, .virtualKey = 0x1FE}};
    source.calls.clear();
    SendEvent(source, kElementAxis, high, 1);
    // The low byte of 0x101 is 1. The low byte of 0x1FE is 0xFE, which is -2 as a signed 8-bit
    // number.
    EXPECT_EQ(source.calls, Calls{"key 1 -2"});
}

// The switch position becomes the variable's value, so 1 is recorded as 1.000000. The rotary and
// value calls leave no trace, which is why one entry is expected after three sends.
TEST(SendEvent, ModuleVariableOnlyFromSwitches) {
    const InputRow row{.actionKind = kActionModule, .token = tok::CDU1_KEY_A, .position = 1,
                       .variableName = "KR_CDU1_KEY_A"};
    FakeDataSource source;
    SendEvent(source, kElementSwitch, row, 1);
    SendEvent(source, kElementRotary, row, 1);
    SendEvent(source, kElementValue, row, 1);
    EXPECT_EQ(source.calls, Calls{"module KR_CDU1_KEY_A 1.000000"});
    const InputRow unnamed{.actionKind = kActionModule, .token = tok::CDU1_KEY_A, .position = 1};
    // A row without a variable name returns 0 before it reaches the source, so the log keeps its
    // single entry.
    EXPECT_EQ(SendEvent(source, kElementSwitch, unnamed, 1), 0);
    EXPECT_EQ(source.calls.size(), 1u);
}

// X-Plane's commands run once per detent or switch position, never from an axis
// or a value; a dataref is written from a switch's position or a value.
TEST(SendEvent, XPlaneCommandsAndDatarefWrites) {
    const InputRow command{.actionKind = kActionCommand, .token = tok::MCP_HDGSEL, .position = 1,
                           .command = "sim/autopilot/heading_up"};
    // A switch picks the off or on number as it stands, here 0 or 0.75. A value is multiplied by
    // the scale instead: 50 * 0.01 = 0.5. The index is the array element, recorded in brackets.
    const InputRow lights{.actionKind = kActionDataref, .token = tok::MIP_LIGHT, .position = 1,
                          .dataref = {.path = "sim/cockpit2/switches/panel_brightness_ratio", .index = 2},
                          .write = {.off = 0.0f, .on = 0.75f, .scale = 0.01f}};
    struct Case {
        const char* what;
        // Points at one of the two rows above, so that one table can cover both kinds; the rows
        // live until the end of the test.
        const InputRow* row;
        int type;
        int value;
        Calls calls;
    };
    // A command carries no number, so only the count can vary: -3 detents run it three times, and
    // a switch runs it once even when it moves to 0.
    const Case cases[] = {
        {"three detents", &command, kElementRotary, -3,
         {"command sim/autopilot/heading_up", "command sim/autopilot/heading_up", "command sim/autopilot/heading_up"}},
        {"switch", &command, kElementSwitch, 0, {"command sim/autopilot/heading_up"}},
        {"no command from an axis", &command, kElementAxis, 5, {}},
        {"no command from a value", &command, kElementValue, 5, {}},
        {"switch on", &lights, kElementSwitch, 1,
         {"dataref sim/cockpit2/switches/panel_brightness_ratio[2] = 0.750000"}},
        {"switch off", &lights, kElementSwitch, 0,
         {"dataref sim/cockpit2/switches/panel_brightness_ratio[2] = 0.000000"}},
        {"value scaled", &lights, kElementValue, 50,
         {"dataref sim/cockpit2/switches/panel_brightness_ratio[2] = 0.500000"}},
        {"no write from a rotary", &lights, kElementRotary, 1, {}},
    };
    for (const Case& c : cases) {
        FakeDataSource source;
        SendEvent(source, c.type, *c.row, c.value);
        EXPECT_EQ(source.calls, c.calls) << c.what;
    }
    // Rows that name nothing do nothing.
    FakeDataSource source;
    EXPECT_EQ(SendEvent(source, kElementSwitch, InputRow{.actionKind = kActionCommand}, 1), 0);
    EXPECT_EQ(SendEvent(source, kElementSwitch, InputRow{.actionKind = kActionDataref}, 1), 0);
    EXPECT_TRUE(source.calls.empty());
}

// Local variables and input events are written as X-Plane's datarefs are: a
// switch's position or a value, scaled.
TEST(SendEvent, LocalVariableAndInputEventWrites) {
    // An off number other than 0 shows that position 0 writes what the row gives for off, not the
    // position times the scale, which would be 0. Scaled values are 5 * 0.5 = 2.5 and -4 * 0.5 =
    // -2.
    const DatarefWrite write{.off = -1.0f, .on = 2.0f, .scale = 0.5f};
    // Both rows carry the same name and numbers, so the expected calls differ in the kind's first
    // word alone and one table serves both.
    const InputRow rows[] = {
        {.actionKind = kActionLocalVariable, .token = tok::MIP_LIGHT, .position = 1, .write = write,
         .localVariable = "DOOR_OPEN"},
        {.actionKind = kActionInputEvent, .token = tok::MIP_LIGHT, .position = 1, .write = write,
         .inputEvent = "DOOR_OPEN"},
    };
    struct Case {
        const char* what;
        int type;
        int value;
        std::vector<std::string> calls;  // after the kind's word
    };
    const Case cases[] = {
        {"switch on", kElementSwitch, 1, {"DOOR_OPEN = 2.000000"}},
        {"switch off", kElementSwitch, 0, {"DOOR_OPEN = -1.000000"}},
        {"value scaled", kElementValue, 5, {"DOOR_OPEN = 2.500000"}},
        {"axis scaled", kElementAxis, -4, {"DOOR_OPEN = -2.000000"}},
        {"no write from a rotary", kElementRotary, 1, {}},
    };
    for (const InputRow& row : rows) {
        const std::string word = row.actionKind == kActionLocalVariable ? "lvar " : "input-event ";
        for (const Case& c : cases) {
            FakeDataSource source;
            SendEvent(source, c.type, row, c.value);
            Calls expected;
            for (const std::string& call : c.calls) expected.push_back(word + call);
            EXPECT_EQ(source.calls, expected) << word << c.what;
        }
        FakeDataSource source;
        // A row with nothing but its kind has no name to write to; it returns 0 even from a
        // switch, which would otherwise write.
        EXPECT_EQ(SendEvent(source, kElementSwitch, InputRow{.actionKind = row.actionKind}, 1), 0) << "no name";
        EXPECT_TRUE(source.calls.empty());
    }
}

// An event with parameters: a switch or knob sends them once a position or
// detent, a value or an axis sends its value as the first.
TEST(SendEvent, EventsWithParameters) {
    // A parameter count above 0 selects the long form, which records five parameters; those the
    // row does not give are 0.
    const InputRow row{.actionKind = kActionSimEvent, .token = tok::MCP_CMDA, .position = 1,
                       .event = {.controlNumber = 69632, .eventParameter = 9, .parameterCount = 3,
                                 .parameters = {7, 8, 9}}};
    struct Case {
        const char* what;
        int type;
        int value;
        Calls calls;
    };
    // A value or an axis replaces the first parameter and leaves the 8 and 9 behind it. Parameters
    // are unsigned 32-bit numbers, so an axis at -1 is recorded as 4294967295.
    const Case cases[] = {
        {"switch", kElementSwitch, 1, {"event 69632 7 8 9 0 0"}},
        {"two detents", kElementRotary, -2, {"event 69632 7 8 9 0 0", "event 69632 7 8 9 0 0"}},
        {"value first", kElementValue, 42, {"event 69632 42 8 9 0 0"}},
        {"axis first", kElementAxis, -1, {"event 69632 4294967295 8 9 0 0"}},
        {"nothing from another element", kElementLed, 1, {}},
    };
    for (const Case& c : cases) {
        FakeDataSource source;
        SendEvent(source, c.type, row, c.value);
        EXPECT_EQ(source.calls, c.calls) << c.what;
    }
}

// The row is filled for events, offsets, keystrokes and variables at once, so a kind sent down one
// of those paths by mistake would leave a call in the log.
TEST(SendEvent, OtherKindsDoNothing) {
    for (std::uint8_t kind : {0, 1, 6, 7, 8, 9, 10, 12, 16, 255}) {
        FakeDataSource source;
        InputRow row = eventRow(65580, 0);
        row.actionKind = kind;
        row.offset = operation(kOpSetBit, 0);
        row.keystroke = {.modifiers = 0, .virtualKey = 'A'};
        row.variableName = "X";
        // These are the four input element types: rotary, switch, axis and value. The kind is
        // printed as an int because an 8-bit number would be streamed as a character.
        for (int type : {1, 2, 6, 9}) EXPECT_EQ(SendEvent(source, type, row, 1), 0) << int(kind);
        EXPECT_TRUE(source.calls.empty()) << int(kind);
    }
}

// Whatever size a row names, no read, write or queued write is asked for more than
// 4 bytes (the fake reads and writes exactly the count it is given).
TEST(SendEvent, AnySizeActsOnAtMostFourBytes) {
    FakeDataSource source;
    for (std::uint32_t size : {0u, 3u, 4u, 5u, 8u, 255u, 0xFFFFFFFFu})
        for (std::uint32_t op = 0; op <= 7; ++op) {
            // Operations 0 to 7 include one that is unknown, 7. The operand 0x0105 suits them all:
            // as a bit number it is 261 modulo 32 = 5, as a cycle it is step 1 with maximum 5.
            OffsetAction action = operation(op, 0x0105, size);
            PerformOperation(source, kActionFSUIPC, action, 1);
            PerformStepping(source, kActionSimMemory, stepping(op % 3, size, 1, 0, 10, true), 3);
        }
    for (const std::string& call : source.calls) {
        // These entries carry no byte count, so there is nothing in them to compare.
        if (call == "exchange" || call.rfind("wait", 0) == 0 || call.rfind("mark", 0) == 0) continue;
        // Cuts off the written value, then takes the last word: "write 3 3340 4 = 287454020"
        // becomes "write 3 3340 4" and yields 4. A read has no " = " and is kept whole.
        std::string last = call.substr(0, call.find(" = "));
        last = last.substr(last.rfind(' ') + 1);
        EXPECT_LE(std::stoul(last), 4u) << call;
    }
}

// A row follows its switch when three things hold together: an offset kind, operation mode and the
// follow operation. Each negative case breaks one of them.
TEST(InputRow, FollowRowsAreRecognised) {
    EXPECT_TRUE(followsSwitch({.actionKind = kActionFSUIPC, .offset = operation(kOpFollow, 1)}));
    EXPECT_TRUE(followsSwitch({.actionKind = kActionSimMemory, .offset = operation(kOpFollow, 1)}));
    EXPECT_FALSE(followsSwitch({.actionKind = kActionFSUIPC, .offset = operation(kOpToggleBit, 1)}));
    EXPECT_FALSE(followsSwitch({.actionKind = kActionSimEvent, .offset = operation(kOpFollow, 1)}));
    OffsetAction steppingRow = stepping(kStepSigned, 2, 1, 0, 10, false);
    // The operation field is set to follow, but the row is in stepping mode, where that field has
    // no say.
    steppingRow.operation = kOpFollow;
    EXPECT_FALSE(followsSwitch({.actionKind = kActionFSUIPC, .offset = steppingRow}));
}

}  // namespace
