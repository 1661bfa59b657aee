// The two binary panel families: input events, keep-alives, output batching,
// stored data and start/stop messages, over a fake connection.
#include <gtest/gtest.h>


#include "DeviceTestSupport.h"
#include "TestFolder.h"
#include "TestLog.h"
#include "interface/devices/DeviceAutopilotPanel.h"
#include "interface/devices/DeviceGuidancePanel.h"
#include "interface/devices/DeviceInstrumentBoard.h"
#include "interface/devices/DeviceNavRadio.h"

namespace {

// Every event that readEvent yields over enough calls to empty what is waiting (a
// call that handles a keep-alive yields none).
Events drain(Device& device) {
    Events events;
    int type = 0, index = 0, value = 0;
    // The loop does not stop at the first empty call, because events may still wait behind a
    // keep-alive.
    for (int i = 0; i < 20; ++i)
        if (device.readEvent(type, index, value)) events.emplace_back(type, index, value);
    return events;
}

// A test with the log open in a scratch folder.
class WithLog : public ::testing::Test {
protected:
    // Declared before the log, so the folder is there when the log opens and goes only after it.
    TestFolder folder;
    TestLog testLog;
};

TEST(FirstGeneration, SwitchEdgesAreReportedOnce) {
    DeviceAutopilotPanel panel;
    FakeComm& comm = attach(panel);
    // The switch bits start at byte 4 of the message, eight to a byte, lowest bit first: 0x08 is
    // switch 3. An event is type, index and value, here type 2 for a switch.
    comm.push(hidMessage(12, {0x08}));
    EXPECT_EQ(drain(panel), (Events{{2, 3, 1}}));
    comm.push(hidMessage(12, {0x08}));
    EXPECT_EQ(drain(panel), Events{});
    comm.push(hidMessage(15, {0x00}));  // the type's low bits carry nothing
    EXPECT_EQ(drain(panel), (Events{{2, 3, 0}}));
    // Switches that are on when the panel connects report once; positions beyond
    // the kind's 40 switches never do.
    comm.push(hidMessage(12, {0, 0, 0, 0, 0x80, 0xFF}));
    // 0x80 in the fifth data byte is switch 4 * 8 + 7 = 39, the last one. The 0xFF after it would
    // be switches 40 to 47, which this kind does not have.
    EXPECT_EQ(drain(panel), (Events{{2, 39, 1}}));
}

TEST(FirstGeneration, QueueHandsOutOneEventPerCallAndReadsOnlyWhenEmpty) {
    DeviceAutopilotPanel panel;
    FakeComm& comm = attach(panel);
    // Two bits in one message make two events, of which one call returns only the first.
    comm.push(hidMessage(12, {0x03}));
    comm.push(hidMessage(16, {0, 0xFE}));
    int type = 0, index = 0, value = 0;
    ASSERT_EQ(panel.readEvent(type, index, value), 1);
    EXPECT_EQ(Event(type, index, value), Event(2, 0, 1));
    // The second switch is waiting, and the rotary message is not counted, since it has not been
    // read yet.
    EXPECT_EQ(panel.queuedEvents(), 1);
    ASSERT_EQ(panel.readEvent(type, index, value), 1);
    EXPECT_EQ(Event(type, index, value), Event(2, 1, 1));  // still the first message
    ASSERT_EQ(panel.readEvent(type, index, value), 1);
    // Knob steps are signed bytes, so 0xFE is two steps back on knob 1.
    EXPECT_EQ(Event(type, index, value), Event(1, 1, -2));
    EXPECT_EQ(panel.readEvent(type, index, value), 0);
}

TEST(FirstGeneration, EncodersAxesAndValues) {
    DeviceAutopilotPanel panel;
    FakeComm& comm = attach(panel);
    comm.push(hidMessage(16, {3, 0, 0, 0, 0, 0, 0xFF, 9}));  // byte 11 is beyond the 7 knobs
    EXPECT_EQ(drain(panel), (Events{{1, 0, 3}, {1, 6, -1}}));
    // Values are 16 bits, low byte first, two bytes each: data bytes 4 and 5 belong to value 2.
    comm.push(hidMessage(24, {0, 0, 0, 0, 5, 0}));
    EXPECT_EQ(drain(panel), (Events{{9, 2, 5}}));
    comm.push(hidMessage(24, {0, 0, 0, 0, 5, 0}));
    EXPECT_EQ(drain(panel), Events{});  // unchanged
    // Types 24 and 27 differ only in the low two bits and are read alike. 0xFFFD is -3 as a signed
    // number.
    comm.push(hidMessage(27, {0, 0, 0, 0, 0xFD, 0xFF}));
    EXPECT_EQ(drain(panel), (Events{{9, 2, -3}}));

    // A kind with axes reports each change once.
    DeviceAutopilotPanel withAxes;
    // The axes are added by hand before the panel is attached, so the messages below have
    // somewhere to store their values.
    withAxes.inventory.axes.resize(2);
    FakeComm& axisComm = attach(withAxes);
    axisComm.push(hidMessage(20, {0x00, 0x02, 0, 0}));
    axisComm.push(hidMessage(20, {0x00, 0x02, 7, 0}));
    // 0x0200 is 512 on axis 0. The second message repeats it, so only the change of axis 1 to 7 is
    // reported from there.
    EXPECT_EQ(drain(withAxes), (Events{{6, 0, 512}, {6, 1, 7}}));
}

TEST(FirstGeneration, MessagesAreTakenWholeWhateverTheSegments) {
    DeviceAutopilotPanel panel;
    FakeComm& comm = attach(panel);
    FakeComm::Bytes m = hidMessage(12, {0x01});
    // Five of the 16 bytes arrive first. They must be kept until the rest comes, or the later
    // bytes would be taken for the start of a message.
    comm.push(FakeComm::Bytes(m.begin(), m.begin() + 5));
    int type = 0, index = 0, value = 0;
    EXPECT_EQ(panel.readEvent(type, index, value), 0);  // half a message: nothing yet
    comm.push(FakeComm::Bytes(m.begin() + 5, m.end()));
    EXPECT_EQ(drain(panel), (Events{{2, 0, 1}}));

    FakeComm::Bytes two = hidMessage(12, {0x00});
    FakeComm::Bytes rotary = hidMessage(16, {1});
    // Two messages in one segment have to be split at 16 bytes; neither may swallow or drop the
    // other.
    two.insert(two.end(), rotary.begin(), rotary.end());
    comm.push(two);
    EXPECT_EQ(drain(panel), (Events{{2, 0, 0}, {1, 0, 1}}));
}

TEST_F(WithLog, FirstGenerationKeepAliveIsEchoedAndLogged) {
    DeviceAutopilotPanel panel;
    FakeComm& comm = attach(panel);
    // Byte 10 is the retry count, byte 11 the keep-alive's running count, and bytes 12 to 15 the
    // number, low byte first: 0x3039 is 12345.
    FakeComm::Bytes ka = hidMessage(0, {0, 0, 0, 0, 0, 0, 2, 7, 0x39, 0x30, 0, 0});  // number 12345
    comm.push(ka);
    EXPECT_EQ(drain(panel), Events{});
    ASSERT_EQ(comm.writes.size(), 1u);
    // The reply is the same 16 bytes, with count and number unchanged.
    EXPECT_EQ(comm.writes[0], ka);

    // With writes refused the keep-alive is still logged as received, followed by a line that the
    // reply failed. Its retry byte is 0, so that line has no RETRY part.
    comm.refuseWrites = true;
    comm.push(hidMessage(1, {0, 0, 0, 0, 0, 0, 0, 8}));
    drain(panel);
    const std::string log = TestLog::text();
    EXPECT_NE(log.find(" - Device - APL737    : KA   7 (00012345)  RETRY #2 <=====  \r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" - Device - APL737    : KA   8 (00000000)  \r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" - Device -   APL737 : Not able to reply keep alive \r\n"), std::string::npos) << log;
}

TEST(FirstGeneration, FlushSendsOnlyWhatChangedInAtMostThreeMessages) {
    DeviceAutopilotPanel panel;
    EXPECT_EQ(panel.flush(), 0);  // no connection
    FakeComm& comm = attach(panel);
    // Digits are only stored until flush, so the 5 is overwritten by the 6 and never sent.
    panel.setDigit(3, 5);
    panel.setDigit(3, 6);
    EXPECT_EQ(panel.flush(), 1);
    ASSERT_EQ(comm.writes.size(), 1u);
    // Bytes 1 to 3 mark the digits that changed: 0x08 is digit 3. From byte 4 on there are two
    // digits to a byte, the even one in the low half, so digit 3 is the 6 in 0x6F. Digits not yet
    // set are sent as F.
    EXPECT_EQ(comm.writes[0], (FakeComm::Bytes{32, 0x08, 0, 0, 0xFF, 0x6F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                               0xFF, 0xFF, 0xFF}));
    comm.writes.clear();
    // Nothing to send counts as success, so 0 is left to mean a missing connection or a refused
    // write.
    EXPECT_EQ(panel.flush(), 1);
    EXPECT_TRUE(comm.writes.empty());

    panel.setAnalog(2, 300);
    panel.setDigit(0, 1);
    panel.setLed(9, 1);
    panel.setLed(63, 1);
    ASSERT_EQ(panel.flush(), 1);
    // The messages go out by kind, LEDs, then digits, then values, whatever the order of the calls
    // above.
    ASSERT_EQ(comm.writes.size(), 3u);
    // LED 9 is bit 1 of byte 5 and LED 63 is bit 7 of byte 11, as the LED bits start at byte 4.
    EXPECT_EQ(comm.writes[0], (FakeComm::Bytes{28, 0, 0, 0, 0, 0x02, 0, 0, 0, 0, 0, 0x80, 0, 0, 0, 0}));
    // Only digit 0 is marked as changed, but the message carries the stored state of the others
    // too, so the earlier 6 is still in byte 5.
    EXPECT_EQ(comm.writes[1], (FakeComm::Bytes{32, 0x01, 0, 0, 0xF1, 0x6F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                               0xFF, 0xFF, 0xFF}));
    // Value 2 is marked by 0x04 and lies in bytes 8 and 9, low byte first: 0x012C is 300.
    EXPECT_EQ(comm.writes[2], (FakeComm::Bytes{24, 0x04, 0, 0, 0, 0, 0, 0, 0x2C, 0x01, 0, 0, 0, 0, 0, 0}));

    comm.refuseWrites = true;
    panel.setLed(1, 1);
    EXPECT_EQ(panel.flush(), 0);
}

TEST(FirstGeneration, StoredReplyIsFoundBehindOtherMessagesWhichAreKept) {
    DeviceAutopilotPanel panel;
    FakeComm& comm = attach(panel);
    const FakeComm::Bytes ka = hidMessage(0, {0, 0, 0, 0, 0, 0, 0, 1});
    // A late reply to an earlier request, then, for the new request, a keep-alive
    // and a switch change before the reply.
    comm.push(hidMessage(52, {0, 8, 'o', 'l', 'd'}));
    // The fake panel answers only when the stored-data request is written, so these three messages
    // arrive after the old reply that is already waiting.
    comm.onWrite = [&ka](FakeComm& c, const FakeComm::Bytes& w) {
        if (w[0] != 52) return;
        c.push(ka);
        c.push(hidMessage(12, {0x04}));
        // A reply repeats bytes 4 and 5 of its request, the position and the length. That tells it
        // from the old reply, which names position 0 while this request asks for 8.
        c.push(hidMessage(52, {w[4], w[5], 'n', 'e', 'w'}));
    };
    std::uint8_t buffer[8] = {};
    ASSERT_EQ(panel.readStored(8, buffer, 8), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "new");
    comm.onWrite = nullptr;
    comm.writes.clear();
    // The switch change that came before the reply was put aside, not lost: 0x04 is switch 2.
    EXPECT_EQ(drain(panel), (Events{{2, 2, 1}}));
    ASSERT_EQ(comm.writes.size(), 1u);
    EXPECT_EQ(comm.writes[0], ka);  // the keep-alive was answered after all
}

TEST(FirstGeneration, DestructionStopsThePanelAndTurnsItDark) {
    // The record of writes outlives the connection, which goes with the panel.
    std::vector<FakeComm::Bytes> seen;
    {
        DeviceAutopilotPanel panel;
        attach(panel).onWrite = [&seen](FakeComm&, const FakeComm::Bytes& w) { seen.push_back(w); };
    }
    // The order counts: the keep-alive settings and the run flag are cleared first, then the
    // outputs are turned off, ending with the LEDs and the digits.
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0], hidMessage(0));                         // keep-alive settings all 0
    EXPECT_EQ(seen[1], hidMessage(8, {0}));                    // run flag 0
    EXPECT_EQ(seen[2], (FakeComm::Bytes{40, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(seen[3], (FakeComm::Bytes{40, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // The LED message with no bit set turns the LEDs off.
    EXPECT_EQ(seen[4], hidMessage(28));
    EXPECT_EQ(seen[5][0], 32);
    // The marks in bytes 1 and 3 are full, so digits are sent here even if they were never set.
    EXPECT_EQ(seen[5][1], 0xFF);
    EXPECT_EQ(seen[5][3], 0xFF);
}

// Fills a message with zeros up to the ten bytes that the newer firmware sends per input; a
// switch-state reply is three bytes long.
FakeComm::Bytes padded(std::initializer_list<std::uint8_t> bytes, std::size_t length = 10) {
    FakeComm::Bytes m(bytes);
    m.resize(length, 0);
    return m;
}

TEST(SecondGeneration, EventsByCommandAndKind) {
    struct Case {
        const char* name;
        int kind;              // 4 NRD737, 9 GDP190
        std::uint16_t firmware;
        FakeComm::Bytes message;
        Events expected;
    };
    // The low half of byte 0 is the command: 3 knob, 4 switch, 5 switch-state reply, 6 value. Bit
    // 4 means left for a knob and on for a switch, and bits 5 to 7 hold the knob number: 0x23 is
    // knob 1 to the right, 0x33 knob 1 to the left. A value is four bytes, low byte first, so C7
    // CF FF FF is -12345. The GDP190 with firmware 1.02 has the knob number in byte 2 instead.
    const Case cases[] = {
        {"encoder 0 left", 4, 0x0100, padded({0x13, 0x05}), {{1, 0, -5}}},
        {"encoder 1 right", 4, 0x0100, padded({0x23, 0x02}), {{1, 1, 2}}},
        {"encoder beyond the knobs", 4, 0x0100, padded({0x43, 0x01}), {}},
        {"switch on", 4, 0x0100, padded({0x14, 3}), {{2, 3, 1}}},
        {"switch off", 4, 0x0100, padded({0x04, 3}), {{2, 3, 0}}},
        {"switch beyond the kind", 4, 0x0100, padded({0x14, 4}), {}},
        {"value", 4, 0x0100, padded({0x06, 5, 0xC7, 0xCF, 0xFF, 0xFF}), {{9, 5, -12345}}},
        {"value beyond the kind", 4, 0x0100, padded({0x06, 6, 1}), {}},
        {"switch-state reply", 4, 0x0100, padded({0x15, 1}, 3), {}},
        {"unknown command", 4, 0x0100, padded({0x07, 1}), {}},
        {"GDP190 1.02: knob in byte 2", 9, 0x0102, padded({0x03, 4, 9}), {{1, 9, 4}}},
        {"GDP190 1.02: bits 5..7 ignored", 9, 0x0102, padded({0x23, 2, 0}), {{1, 0, 2}}},
        {"GDP190 1.02: knob beyond 11", 9, 0x0102, padded({0x03, 4, 11}), {}},
        {"GDP190 1.01: knob in bits 5..7", 9, 0x0101, padded({0x33, 2, 9}), {{1, 1, -2}}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Device> device;
        if (c.kind == 9)
            device = std::make_unique<DeviceGuidancePanel>();
        else
            device = std::make_unique<DeviceNavRadio>();
        // Set by hand, since initialize, which would read it from the panel, is not called. The
        // GDP190 chooses its knob layout by it.
        device->swVersion = c.firmware;
        attach(*device).push(c.message);
        EXPECT_EQ(poll(*device, 2), c.expected) << c.name;
    }
}

TEST_F(WithLog, SecondGenerationKeepAliveEchoesSixBytes) {
    DeviceNavRadio radio;
    FakeComm& comm = attach(radio);
    // The 2 in the upper half of byte 0 is logged as RETRY #2. Byte 1 is the running count and
    // bytes 2 to 5 the number.
    comm.push(padded({0x20, 9, 0x01, 0, 0, 0}));
    EXPECT_EQ(poll(radio), Events{});
    ASSERT_EQ(comm.writes.size(), 1u);
    // The message came in with ten bytes; the four filling bytes are left out of the reply.
    EXPECT_EQ(comm.writes[0], (FakeComm::Bytes{0x20, 9, 1, 0, 0, 0}));
    EXPECT_NE(TestLog::text().find(" - Device - NRD737    : KA   9 (00000001)  RETRY #2 <=====  \r\n"), std::string::npos);
}

TEST(SecondGeneration, InputLengthOfOlderFirmware) {
    struct Case {
        const char* model;
        std::uint16_t firmware;
        int length;
    };
    // The four models that changed stand on both sides of their limit, for example APL737 with 3
    // bytes at 0x0126 and 10 at 0x0127. The models in the last row have ten bytes even with very
    // low versions.
    const Case cases[] = {
        {"APL737E", 0x0102, 3}, {"APL737E", 0x0103, 10}, {"APL737", 0x0126, 3}, {"APL737", 0x0127, 10},
        {"DSP737", 0x0123, 3},  {"DSP737", 0x0124, 10},  {"IBD737", 0x0105, 3}, {"IBD737", 0x0106, 10},
        {"NRD737", 0x0001, 10}, {"GDP190", 0x0100, 10},  {"APL737R", 0x0100, 10},
    };
    for (const Case& c : cases) EXPECT_EQ(winusbInputLength(c.model, c.firmware), c.length) << c.model;
}

TEST(SecondGeneration, StartSequenceAndShortInputMessages) {
    DeviceInstrumentBoard board;
    FakeComm& comm = attach(board);
    std::vector<int> states(76, 0);
    // The states to report include the last of the 76 switches, so a start that asks for one too
    // few is noticed.
    states[2] = 1;
    states[75] = 1;
    // Firmware 0x0105 is the last of this model with three-byte input, which the end of this test
    // depends on.
    answerWinUsb(comm, storedData("IBD737", "7654321", 0x0100, 0x0105, 1), states);
    EXPECT_EQ(board.initialize(), 1);

    // One stop message, four reads and one start message make six, then one question for each of
    // the 76 switches.
    ASSERT_EQ(comm.writes.size(), 2u + 4u + 76u);
    EXPECT_EQ(comm.writes[0], (FakeComm::Bytes{0x0F, 0}));
    // The stored data is read in four pieces of 8 bytes at 0, 8, 16 and 24, 32 bytes in total.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(comm.writes[static_cast<std::size_t>(1 + i)],
                  (FakeComm::Bytes{0x0E, static_cast<std::uint8_t>(8 * i), 8, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(comm.writes[5], (FakeComm::Bytes{0x1F, 0}));
    for (int i = 0; i < 76; ++i)
        EXPECT_EQ(comm.writes[static_cast<std::size_t>(6 + i)], (FakeComm::Bytes{0x05, static_cast<std::uint8_t>(i)}));
    EXPECT_EQ(board.inventory.switches[2].state, 1);
    EXPECT_EQ(board.inventory.switches[3].state, 0);
    EXPECT_EQ(board.inventory.switches[75].state, 1);
    EXPECT_STREQ(board.serial, "7654321");
    EXPECT_EQ(board.inputLength(), 3);
    // The start asks for the switches but sends no LED, so each is still marked as not sent.
    for (const LedRecord& led : board.inventory.leds) EXPECT_EQ(led.state, kLedNotSent);

    // Three bytes per input message from now on.
    comm.push({0x14, 7, 0, 0x13, 0x02, 0});
    int type = 0, index = 0, value = 0;
    // The six bytes pushed above are two messages. Read with a length of ten, they would not even
    // make up one.
    ASSERT_EQ(board.readEvent(type, index, value), 1);
    EXPECT_EQ(Event(type, index, value), Event(2, 7, 1));
    ASSERT_EQ(board.readEvent(type, index, value), 1);
    EXPECT_EQ(Event(type, index, value), Event(1, 0, -2));
}

TEST(SecondGeneration, AutopilotFirmwareFrom127GetsChannel7) {
    for (std::uint16_t firmware : {0x0126, 0x0127}) {
        // The class is that of another kind on purpose: whether the channel message is sent
        // depends on the model and firmware in the stored data.
        DeviceNavRadio panel;
        FakeComm& comm = attach(panel);
        answerWinUsb(comm, storedData("APL737", "1", 0x0100, firmware, 1));
        panel.initialize();
        const bool sent = !comm.writesStartingWith(0x77).empty();
        EXPECT_EQ(sent, firmware == 0x0127);
        if (sent) {
            EXPECT_EQ(comm.writes[5], (FakeComm::Bytes{0x1F, 0}));
            // It goes out directly after the start message, ahead of the switch questions.
            EXPECT_EQ(comm.writes[6], (FakeComm::Bytes{0x77, 0}));
        }
    }
}

TEST(SecondGeneration, OutputsGoAtOnce) {
    DeviceInstrumentBoard board;
    FakeComm& comm = attach(board);
    EXPECT_EQ(board.setLed(3, 1), 1);
    EXPECT_EQ(board.setLed(255, 0), 1);
    // The board has LEDs 0 to 63, so 64 is refused and nothing is written for it; index 255 is let
    // through all the same.
    EXPECT_EQ(board.setLed(64, 1), 0);
    EXPECT_EQ(board.setBacklight(1), 1);
    EXPECT_EQ(board.setChannel(2, 1), 1);
    EXPECT_EQ(board.setDigit(4, 9), 1);
    // There is nothing to flush in this family, as the calls above have written their messages
    // already.
    EXPECT_EQ(board.flush(), 0);
    // The low half of byte 0 is the command and the upper half carries a small value: 1 for LED
    // on, 2 for the channel number, 9 for the digit. Byte 1 is the LED or digit number, or the
    // state of the channel.
    EXPECT_EQ(comm.writes, (std::vector<FakeComm::Bytes>{{0x11, 3}, {0x01, 255}, {0x18, 0}, {0x27, 1}, {0x92, 4}}));

    DeviceNavRadio radio;
    FakeComm& radioComm = attach(radio);
    // A known last value, so that the difference in the message can be checked.
    radio.inventory.values[0].lastValue = 100;
    EXPECT_EQ(radio.setAnalogIfChanged(0, 150), 1);
    EXPECT_EQ(radio.inventory.values[0].lastValue, 150.0f);
    // The value has just been stored as the last one, so the same value again returns 0 and writes
    // nothing.
    EXPECT_EQ(radio.setAnalogIfChanged(0, 150), 0);
    ASSERT_EQ(radioComm.writes.size(), 1u);
    // The new value 150 is followed by the last value minus the new one: 100 - 150 = -50, or
    // 0xFFFFFFCE, low byte first.
    EXPECT_EQ(radioComm.writes[0], (FakeComm::Bytes{0x16, 0, 150, 0, 0, 0, 0xCE, 0xFF, 0xFF, 0xFF}));
}

TEST(SecondGeneration, BoardServosGoAsValuesOnTheirChannels) {
    DeviceInstrumentBoard board;
    FakeComm& comm = attach(board);
    EXPECT_EQ(board.setAuxOutput(1, 20500), 1);  // flaps
    // The last position is kept for each servo. The first move starts from 0 and carries -20500;
    // this one carries 20500 - 8500 = 12000, or 0x2EE0.
    EXPECT_EQ(board.setAuxOutput(1, 8500), 1);
    EXPECT_EQ(board.setAuxOutput(0, 100), 1);    // yaw damper
    // Numbers that are not a servo are refused before anything is written, so only three messages
    // are expected.
    EXPECT_EQ(board.setAuxOutput(3, 100), 0);    // no such servo
    EXPECT_EQ(board.setAuxOutput(-1, 100), 0);
    // The value command: channel, the new position, the change from the last one.
    EXPECT_EQ(comm.writes, (std::vector<FakeComm::Bytes>{
                               {0x16, 1, 0x14, 0x50, 0, 0, 0xEC, 0xAF, 0xFF, 0xFF},
                               {0x16, 1, 0x34, 0x21, 0, 0, 0xE0, 0x2E, 0, 0},
                               {0x16, 0, 100, 0, 0, 0, 0x9C, 0xFF, 0xFF, 0xFF},
                           }));
}

TEST(SecondGeneration, DestructionStopsThePanelAndTurnsItDark) {
    std::vector<FakeComm::Bytes> seen;
    {
        DeviceInstrumentBoard board;
        attach(board).onWrite = [&seen](FakeComm&, const FakeComm::Bytes& w) { seen.push_back(w); };
    }
    // This family has no single message for the LEDs, so each of the 64 is turned off by its own,
    // after the two stop messages.
    ASSERT_EQ(seen.size(), 2u + 64u);
    EXPECT_EQ(seen[0], (FakeComm::Bytes{0x0F, 0}));
    EXPECT_EQ(seen[1], (FakeComm::Bytes{0x08, 0}));
    for (int i = 0; i < 64; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(2 + i)], (FakeComm::Bytes{0x01, static_cast<std::uint8_t>(i)}));
}

TEST(SecondGeneration, SwitchQuestionFindsItsReplyBehindAnEvent) {
    DeviceNavRadio radio;
    FakeComm& comm = attach(radio);
    // Each switch question is answered by a ten-byte event first and then the three-byte reply, so
    // the search has to step over messages of different lengths.
    comm.onWrite = [](FakeComm& c, const FakeComm::Bytes& w) {
        if (w[0] != 0x05) return;
        c.push(padded({0x14, 0}));
        c.push({0x15, w[1], 0});
    };
    // The state is in byte 0 of the reply: 0x15 is command 5 with the on bit set. The last byte is
    // 0 and does not count.
    EXPECT_EQ(radio.getSwitch(2), 1);
    EXPECT_EQ(radio.inventory.switches[2].state, 1);
    comm.onWrite = nullptr;
    // The event for switch 0 that was passed over is still reported by the next reads.
    EXPECT_EQ(poll(radio), (Events{{2, 0, 1}}));
    // Nobody answers now, so the 0 here means no reply and not a switch that is off.
    EXPECT_EQ(radio.getSwitch(3), 0);  // no reply within the wait
}

// What both families share: reading the panel's stored data.
struct FamilyCase {
    const char* family;  // its log tag
    std::unique_ptr<Device> (*make)();
    void (*answerStoredReads)(FakeComm& comm, FakeComm::Bytes stored);
    std::uint8_t readRequest;     // byte 0 of its stored-data read
    std::size_t lengthByte;       // where that read says how many bytes it wants
    int carried;                  // the most bytes one reply carries
    const char* model;            // what the kind's constructor set
};
// The lambdas capture nothing, which lets them be stored as plain function pointers in a constant
// table.
const FamilyCase kFamilies[] = {
    {"USBHIDDevice", [] { return std::unique_ptr<Device>(new DeviceAutopilotPanel); },
     [](FakeComm& comm, FakeComm::Bytes stored) { answerHidStoredReads(comm, std::move(stored)); }, 52, 5, 10,
     "APL737"},
    {"WINUSBDevice", [] { return std::unique_ptr<Device>(new DeviceNavRadio); },
     [](FakeComm& comm, FakeComm::Bytes stored) { answerWinUsb(comm, std::move(stored)); }, 0x0E, 2, 8, "NRD737"},
};

TEST_F(WithLog, UnansweredStoredDataMeansNotThePanelItNamed) {
    for (const FamilyCase& c : kFamilies) {
        std::unique_ptr<Device> device = c.make();
        FakeComm& comm = attach(*device);
        // The fake connection takes the requests but has no answer set, so each attempt runs out.
        EXPECT_EQ(device->initialize(), Device::kNotTheDevice) << c.family;
        // Five attempts at the first read, then the start ends.
        EXPECT_EQ(comm.writesStartingWith(c.readRequest).size(), 5u) << c.family;
        // The failed start leaves the fields as the constructor set them; nothing half read gets
        // into them.
        EXPECT_STREQ(device->modelName, c.model) << c.family;
        EXPECT_STREQ(device->serial, "") << c.family;
        EXPECT_EQ(device->swVersion, 0) << c.family;
        // Both families write to the same log, and the tag in the line shows which one gave up.
        const std::string line = std::string(" - ") + c.family + " - Not able to retrieve NV data \r\n";
        EXPECT_NE(TestLog::text().find(line), std::string::npos) << c.family;
    }
}

TEST(BothGenerations, StoredReadEndsAtOnceWithTheConnection) {
    for (const FamilyCase& c : kFamilies) {
        std::unique_ptr<Device> device = c.make();
        FakeComm& comm = attach(*device);
        // An ended connection can bring no reply, so the five attempts made on a silent one would
        // be pointless here.
        comm.ended = true;
        // Filled with values other than 0, so a failed read that clears or writes the buffer is
        // noticed.
        std::uint8_t buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        EXPECT_EQ(device->readStored(0, buffer, 8), 0) << c.family;
        EXPECT_EQ(comm.writesStartingWith(c.readRequest).size(), 1u) << c.family;  // no second attempt
        EXPECT_EQ(buffer[0], 1) << c.family;
    }
}

TEST(BothGenerations, StoredReadIsCutToWhatOneReplyCarries) {
    // Fifteen letters, longer than either family's reply can carry, so the place of the cut shows
    // in the text.
    const std::string model = "ABCDEFGHIJKLMNO";
    for (const FamilyCase& c : kFamilies) {
        std::unique_ptr<Device> device = c.make();
        FakeComm& comm = attach(*device);
        c.answerStoredReads(comm, storedData(model.c_str(), "1234567", 1, 2, 1));
        std::uint8_t buffer[16] = {};
        // The read counts as successful although it is shorter than asked; a caller that needs
        // more must ask again at a later position.
        ASSERT_EQ(device->readStored(0, buffer, 16), 1) << c.family;
        ASSERT_EQ(comm.writes.size(), 1u) << c.family;
        // The request itself already names the shorter length, 10 or 8 instead of 16.
        EXPECT_EQ(comm.writes[0][c.lengthByte], c.carried) << c.family;
        const auto carried = static_cast<std::size_t>(c.carried);
        // The first family gets ABCDEFGHIJ and the second ABCDEFGH; the rest of the buffer keeps
        // its zeros.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), 16),
                  model.substr(0, carried) + std::string(16 - carried, '\0'))
            << c.family;
    }
}

}  // namespace
