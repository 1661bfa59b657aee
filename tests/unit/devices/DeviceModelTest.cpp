// The device model: number display, dark panel, stored data, connection state,
// and the manager's slots, walk and control-panel rows.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "FakeComm.h"
#include "TestFolder.h"
#include "interface/core/Core.h"
#include "interface/devices/DeviceAutopilotPanel.h"
#include "interface/devices/DeviceKinds.h"
#include "interface/devices/DeviceMgr.h"
#include "interface/devices/DeviceNavRadio.h"

namespace {

// Records every digit it is asked to show.
class DigitRecorder : public Device {
public:
    // Keeps the calls in order, so a test can compare which positions were written, with what, and
    // in which sequence.
    int setDigit(int position, int value) override {
        digits.emplace_back(position, value);
        return 1;
    }
    std::vector<std::pair<int, int>> digits;
};

// Digit i, counted from the right, gets position 10 + i. Starting at 10 means that an index passed
// where a position belongs fails the comparison.
DisplayRecord display(int digits, bool zeros) {
    DisplayRecord d;
    d.digitCount = static_cast<std::int8_t>(digits);
    d.leadingZeros = zeros ? 1 : 0;
    for (int i = 0; i < digits; ++i) d.positions[i] = static_cast<std::int8_t>(10 + i);
    return d;
}

TEST(ShowNumber, DigitsFromTheRightWithTheDisplaysWidth) {
    constexpr int B = kDigitBlank;
    struct Case {
        int digits;
        bool zeros;
        int value;
        std::vector<int> shown;  // from the rightmost digit
    };
    // The last row is the one int value whose sign can't be removed within int: the magnitude
    // 2147483648 ends in 648, hence 8, 4, 6 from the right. In the blank-filled rows a value of 0
    // still shows one 0, and only the places left of it go blank.
    const Case cases[] = {
        {3, true, -7, {7, 0, 0}},          // the sign never shows
        {2, true, 456, {6, 5}},            // places beyond the width are not shown
        {5, false, 1200, {0, 0, 2, 1, B}}, // blank-filled
        {3, false, 0, {0, B, B}},
        {4, false, -35, {5, 3, B, B}},
        {6, true, 2147483647, {7, 4, 6, 3, 8, 4}},
        {3, true, static_cast<int>(0x80000000), {8, 4, 6}},
    };
    for (const Case& c : cases) {
        // A new recorder and display for each case, because showNumber compares with the digits it
        // last showed. On a fresh display every position is expected to be sent, blanks included.
        DigitRecorder device;
        device.inventory.displays.push_back(display(c.digits, c.zeros));
        EXPECT_EQ(device.showNumber(0, c.value), 0);
        std::vector<std::pair<int, int>> expected;
        for (int i = 0; i < c.digits; ++i) expected.emplace_back(10 + i, c.shown[static_cast<std::size_t>(i)]);
        EXPECT_EQ(device.digits, expected) << c.value << " on " << c.digits;
    }
}

TEST(ShowNumber, OnlyChangedDigitsAreSentAndUnknownDisplaysRefused) {
    DigitRecorder device;
    device.inventory.displays.push_back(display(3, true));
    device.showNumber(0, 120);
    // Drops the digits of the first showing, so that what follows counts only what the repeat
    // sends.
    device.digits.clear();
    device.showNumber(0, 120);
    EXPECT_TRUE(device.digits.empty());
    // From 120 to 125 only the rightmost digit differs, so position 10 is the single one sent; 2
    // and 1 stay as cached.
    device.showNumber(0, 125);
    EXPECT_EQ(device.digits, (std::vector<std::pair<int, int>>{{10, 5}}));
    device.digits.clear();
    // The return value is 0 for a display that exists too, so the empty digit list below is what
    // shows the refusal.
    EXPECT_EQ(device.showNumber(1, 5), 0);
    EXPECT_EQ(device.showNumber(-1, 5), 0);
    EXPECT_TRUE(device.digits.empty());
}

TEST(DeviceConnection, AliveStateAndDrop) {
    DeviceNavRadio device;
    EXPECT_EQ(device.refreshConnected(), 0);
    EXPECT_FALSE(device.connectionAlive());

    auto comm = std::make_unique<FakeComm>();
    // The device takes ownership below; this plain pointer lets the test change the connection's
    // state and is valid only until dropConnection.
    FakeComm* raw = comm.get();
    device.connection = std::move(comm);
    EXPECT_EQ(device.refreshConnected(), 1);
    raw->alive = false;
    EXPECT_TRUE(device.connectionAlive());  // its reader still runs
    // refreshConnected follows the alive flag alone, while connectionAlive stays true until the
    // reader has ended as well. Between the two the device counts as not connected, yet its
    // connection must be kept.
    EXPECT_EQ(device.refreshConnected(), 0);
    raw->readerRunning = false;
    EXPECT_FALSE(device.connectionAlive());
    EXPECT_EQ(device.dropConnection(), 1);
    EXPECT_EQ(device.connection, nullptr);
    EXPECT_EQ(device.connected, 0);
}

TEST(DeviceStoredData, FieldsComeFromTheFourReads) {
    DeviceAutopilotPanel device;
    auto comm = std::make_unique<FakeComm>();
    FakeComm::Bytes stored = storedData("APL737", "1234567", 0x0102, 0x0127, 2);
    // The model name takes bytes 0 to 15: "APL737" fills 0 to 5 and the X's fill 6 to 15, which
    // leaves no terminating zero in the stored data.
    std::memset(stored.data() + 6, 'X', 10);  // a model name that fills its 16 bytes
    // Byte 23 is the last of the serial number's eight, so this overwrites its terminator. The
    // reader has to cut both texts itself.
    stored[23] = '8';
    answerHidStoredReads(*comm, stored);
    FakeComm* raw = comm.get();
    device.connection = std::move(comm);

    ASSERT_EQ(device.readStoredData(), 1);
    EXPECT_STREQ(device.modelName, "APL737XXXXXXXXX");  // byte 15 forced to 0
    EXPECT_STREQ(device.serial, "1234567");              // byte 23 forced to 0
    EXPECT_EQ(device.hwVersion, 0x0102);
    EXPECT_EQ(device.swVersion, 0x0127);
    EXPECT_EQ(device.side, 2);
    // Four reads of 8 bytes at offsets 0, 8, 16 and 24 cover the 32 stored bytes. Byte 4 of each
    // request holds the offset and byte 5 the length.
    const auto reads = raw->writesStartingWith(52);
    ASSERT_EQ(reads.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(reads[i][4], 8 * i);
        EXPECT_EQ(reads[i][5], 8);
    }
}

TEST(DeviceStoredData, UnansweredReadsChangeNothing) {
    DeviceAutopilotPanel device;
    auto comm = std::make_unique<FakeComm>();
    FakeComm* raw = comm.get();
    device.connection = std::move(comm);
    EXPECT_EQ(device.readStoredData(), 0);
    EXPECT_STREQ(device.modelName, "APL737");
    EXPECT_EQ(device.hwVersion, 0);
    // All five are attempts at the first block: a failed read ends the sequence, and the fields
    // keep the values they had before.
    EXPECT_EQ(raw->writesStartingWith(52).size(), 5u);  // five attempts, then the first read gives up
}

TEST(DeviceOutputs, DarkPanelNeedsAConnection) {
    DeviceAutopilotPanel device;
    // Without a connection, switching off reports 0 but switching on reports 1, so a 1 from
    // switching on doesn't prove that a panel is there.
    EXPECT_EQ(device.setOutputsEnabled(0), 0);
    EXPECT_EQ(device.setOutputsEnabled(1), 1);

    auto comm = std::make_unique<FakeComm>();
    FakeComm* raw = comm.get();
    device.connection = std::move(comm);
    // Lights an LED and shows a number first, so that going dark has something to undo; clearing
    // the writes leaves only the messages of the switch itself.
    device.setLedIfChanged(3, 1);
    device.setDisplayValue(0, 123);
    device.flush();
    raw->writes.clear();

    EXPECT_EQ(device.setOutputsEnabled(0), 1);
    // The whole list is compared, so order counts too. Byte 1 of the 40 messages selects the
    // channel by bit: 1 << 1 is 0x02 and 1 << 4 is 0x10.
    std::vector<FakeComm::Bytes> expected = {
        {40, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // channel 1: lighting off
        {40, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // channel 4: level 0
        {28, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},     // every LED off
        {32, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    };
    EXPECT_EQ(raw->writes, expected);
    // The cached states must go dark together with the panel. If the cache still held 123, showing
    // 123 again would find no changed digit and the display would stay blank.
    for (const LedRecord& led : device.inventory.leds) EXPECT_EQ(led.state, 0);
    for (const DisplayRecord& d : device.inventory.displays)
        for (std::uint8_t digit : d.cache) EXPECT_EQ(digit, kDigitBlank);

    // Lit again with the value it showed before it went dark (a simulator back
    // with the same heading): the digits are sent again.
    raw->writes.clear();
    EXPECT_EQ(device.setOutputsEnabled(1), 1);
    device.setDisplayValue(0, 123);
    device.flush();
    // This counts anything written since the clear, even by the switch itself; the loop over the
    // cache is what shows that the digits came back.
    EXPECT_FALSE(raw->writes.empty());
    const DisplayRecord& course = device.inventory.displays[0];
    for (int i = 0; i < course.digitCount; ++i) EXPECT_NE(course.cache[i], kDigitBlank) << "digit " << i << " of 123";
}

class DeviceSlots : public ::testing::Test {
protected:
    PanelBlock& panelBlock() { return core.panel().block(); }

    // A device in the next free slot whose connection stays alive (or not).
    Device* add(int kind, bool alive) {
        // Null when the kind has no class or all slots are taken; the caller gets that null back.
        // A device left without a connection is one that takeDisconnected will hand out.
        Device* d = mgr.createDevice(kind);
        if (d && alive) d->connection = std::make_unique<FakeComm>();
        return d;
    }
    // The core publishes the device manager's slots to the control panel.
    Core core;
    // Refers into core, so core has to be declared before it.
    DeviceMgr& mgr = core.devices();
};

TEST_F(DeviceSlots, KindsWithAClassOnly) {
    for (int kind : {1, 2, 4, 6, 7, 9, 11, 12, 13, 14, 15}) EXPECT_NE(mgr.createDevice(kind), nullptr) << kind;
    for (int kind : {0, 3, 5, 8, 10, 16, -1}) EXPECT_EQ(mgr.createDevice(kind), nullptr) << kind;
    // The refused kinds use up no slot: eleven devices fill slots 0 to 10, and the last one
    // created, kind 15, sits in slot 10.
    EXPECT_EQ(mgr.count(), 11);
    EXPECT_STREQ(mgr.at(10)->displayName, "Multi I/O Unit");
}

// The manager asks its owner's source for each device it creates, by kind.
TEST_F(DeviceSlots, EachNewDeviceIsGivenItsSettings) {
    std::vector<int> asked;
    // The source holds a reference to the local list, so no device may be created through it once
    // this test body has ended.
    mgr.setSettingsSource([&asked](int kind) {
        asked.push_back(kind);
        DeviceSettings s;
        // Carries the kind number back in a setting, which shows that each device received the
        // answer to its own request.
        s.keepAliveTimer = static_cast<std::uint16_t>(kind);
        s.cduLineLogging = kind == kKindFMT;
        return s;
    });
    Device* panel = mgr.createDevice(kKindDSP737);
    Device* cdu = mgr.createDevice(kKindFMT);
    EXPECT_EQ(mgr.createDevice(kKindCRD737), nullptr);  // no class: nothing to ask for
    EXPECT_EQ(asked, (std::vector<int>{kKindDSP737, kKindFMT}));
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(cdu, nullptr);
    EXPECT_EQ(panel->settings.keepAliveTimer, kKindDSP737);
    EXPECT_FALSE(panel->settings.cduLineLogging);
    EXPECT_TRUE(cdu->settings.cduLineLogging);
}

// The core's source reads a display panel's section when the panel comes: an
// edit of the file reaches the next panel.
TEST_F(DeviceSlots, TheCoreGivesADisplayPanelItsSectionAsTheFileSaysThen) {
    TestFolder folder;
    folder.write("KRInterface.ini", "[DSP737]\r\nFIXED_BARO_MODE=2\r\n");
    Device* first = mgr.createDevice(kKindDSP737);
    // Replaces the whole file. The second panel's baro mode is therefore 0, the value for an
    // absent key, and not the 2 read earlier; the first panel keeps what it was given.
    folder.write("KRInterface.ini", "[DSP737]\r\nFIXED_MINS_MODE=1\r\n");
    Device* second = mgr.createDevice(kKindDSP737);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->settings.fixedBaroMode, 2);
    EXPECT_EQ(first->settings.fixedMinsMode, 0);
    EXPECT_EQ(second->settings.fixedBaroMode, 0);
    EXPECT_EQ(second->settings.fixedMinsMode, 1);
}

TEST_F(DeviceSlots, LowestFreeSlotFirstAndSixteenAtMost) {
    for (int i = 0; i < DeviceMgr::kSlots; ++i) ASSERT_NE(add(kKindAPL737, true), nullptr);
    EXPECT_EQ(mgr.createDevice(kKindAPL737), nullptr);
    EXPECT_EQ(mgr.count(), 16);
    // Slot 5 goes; the next device takes it.
    static_cast<FakeComm*>(mgr.at(5)->connection.get())->alive = false;
    // Both flags have to fall before the manager lets the device go; with the reader still running
    // it would stay in its slot.
    static_cast<FakeComm*>(mgr.at(5)->connection.get())->readerRunning = false;
    Device* gone = mgr.at(5);
    // Ownership passes to the caller and the slot is free from then on. Holding the result keeps
    // the device alive for the pointer comparison.
    std::unique_ptr<Device> taken = mgr.takeDisconnected();
    EXPECT_EQ(taken.get(), gone);
    EXPECT_EQ(mgr.takeDisconnected(), nullptr);
    Device* again = mgr.createDevice(kKindDSP737);
    EXPECT_EQ(mgr.at(5), again);
}

TEST_F(DeviceSlots, ADeviceWhoseConnectionIsStillClosingGoesOnceItHasClosed) {
    Device* device = add(kKindAPL737, true);
    auto* comm = static_cast<FakeComm*>(device->connection.get());
    // Makes the fake connection's close depend on its reader, so the device can't be taken yet: it
    // still counts, and closesPending tells the caller to try again.
    comm->closeWaitsForReader = true;
    comm->alive = false;  // the end is told; the reader has not finished yet
    EXPECT_EQ(mgr.takeDisconnected(), nullptr);
    EXPECT_TRUE(mgr.closesPending());
    EXPECT_EQ(mgr.count(), 1);
    comm->readerRunning = false;  // nobody tells again: the caller looks again
    std::unique_ptr<Device> taken = mgr.takeDisconnected();
    EXPECT_EQ(taken.get(), device);
    EXPECT_FALSE(mgr.closesPending());
    EXPECT_EQ(mgr.count(), 0);
}

TEST_F(DeviceSlots, WalkSkipsEmptySlots) {
    Device* first = add(kKindAPL737, true);
    add(kKindNRD737, false);
    add(kKindNRD737, false);
    Device* fourth = add(kKindFMT, true);
    // Each call hands over one device at most, hence two calls for slots 1 and 2. The returned
    // pointers aren't kept, so both devices are destroyed here.
    ASSERT_NE(mgr.takeDisconnected(), nullptr);
    ASSERT_NE(mgr.takeDisconnected(), nullptr);
    EXPECT_EQ(mgr.takeDisconnected(), nullptr);
    EXPECT_EQ(mgr.count(), 2);
    mgr.rewind();
    EXPECT_EQ(mgr.next(), first);
    // Goes from slot 0 straight to slot 3. Past the last device, next keeps returning null until
    // rewind is called.
    EXPECT_EQ(mgr.next(), fourth);
    EXPECT_EQ(mgr.next(), nullptr);
    EXPECT_EQ(mgr.next(), nullptr);
    mgr.rewind();
    EXPECT_EQ(mgr.next(), first);
}

// The row of slot `slot` in the local control-panel block.
struct Row {
    int slot;
    std::string name;
    std::uint32_t hw, sw, side;
};
// Reads a row back from the raw bytes: slot number at 0, zero-terminated name from 1, then three
// 32-bit values at 129, 133 and 137.
Row rowOf(const PanelBlock& block, int slot) {
    const auto& b = block.bytes();
    const std::size_t at = PanelBlock::kDeviceRows + static_cast<std::size_t>(slot) * PanelBlock::kRowSize;
    auto u32 = [&](std::size_t o) {
        // Lowest byte first: 0x27, 0x01, 0, 0 gives 0x0127. The top byte is widened to unsigned
        // before the shift, since a set high bit shifted by 24 would reach the sign bit of an int.
        return b[at + o] | (b[at + o + 1] << 8) | (b[at + o + 2] << 16) | (std::uint32_t(b[at + o + 3]) << 24);
    };
    return Row{b[at], std::string(reinterpret_cast<const char*>(&b[at + 1])), u32(129), u32(133), u32(137)};
}

TEST_F(DeviceSlots, PublishWritesEveryOccupiedRowAndClearsTheOthers) {
    Device* apl = add(kKindAPL737, true);
    apl->hwVersion = 0x0102;
    apl->swVersion = 0x0127;
    apl->side = 2;
    add(kKindNRD737, false);
    Device* cdu = add(kKindFMT, true);
    ASSERT_NE(mgr.takeDisconnected(), nullptr);  // slot 1 empties
    // Leftovers in a slot that has just emptied and in row 20, which lies beyond the manager's 16
    // slots; publishing has to clear both.
    panelBlock().setDeviceRow(1, "stale", 1, 1, 1);
    panelBlock().setDeviceRow(20, "stale", 1, 1, 1);

    core.publishDevices();
    // The count is of devices, not of the highest row. Rows aren't packed: the second device stays
    // in row 2 with row 1 empty before it.
    EXPECT_EQ(panelBlock().bytes()[PanelBlock::kDeviceCount], 2);
    Row r0 = rowOf(panelBlock(), 0), r2 = rowOf(panelBlock(), 2);
    EXPECT_EQ(r0.slot, 0);
    EXPECT_EQ(r0.name, "APL 737");
    EXPECT_EQ(r0.hw, 0x0102u);
    EXPECT_EQ(r0.sw, 0x0127u);
    EXPECT_EQ(r0.side, 2u);
    EXPECT_EQ(r2.slot, 2);
    EXPECT_EQ(r2.name, cdu->displayName);
    for (int slot : {1, 20}) {
        const auto& b = panelBlock().bytes();
        const std::size_t at = PanelBlock::kDeviceRows + static_cast<std::size_t>(slot) * PanelBlock::kRowSize;
        for (std::size_t i = 0; i < PanelBlock::kRowSize; ++i) ASSERT_EQ(b[at + i], 0) << slot;
    }
}

TEST_F(DeviceSlots, SideChoiceReachesTheDeviceAndItsRow) {
    Device* apl = add(kKindAPL737, true);
    Device* nrd = add(kKindNRD737, true);
    core.publishDevices();
    auto* aplComm = static_cast<FakeComm*>(apl->connection.get());
    auto* nrdComm = static_cast<FakeComm*>(nrd->connection.get());

    EXPECT_EQ(core.applySideChoice(0, 2), 1);
    // The row shows the choice at once, although the device's own side stays 0 until the panel
    // starts again.
    EXPECT_EQ(rowOf(panelBlock(), 0).side, 2u);
    ASSERT_EQ(aplComm->writes.size(), 1u);  // stored byte 28; the panel takes it at its next start
    EXPECT_EQ(aplComm->writes[0], (FakeComm::Bytes{48, 0, 0, 0, 28, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(apl->side, 0);

    EXPECT_EQ(core.applySideChoice(1, 1), 1);
    EXPECT_EQ(nrd->side, 1);  // the second generation takes it at once
    EXPECT_EQ(nrdComm->writes[0], (FakeComm::Bytes{0x1E, 28, 1, 1, 0, 0, 0, 0, 0, 0, 0}));

    // A copy of the whole block, so the comparison at the end catches a change in any row. Slot 2
    // is empty, 16 is one past the last slot and -1 lies below the first.
    const auto before = panelBlock().bytes();
    EXPECT_EQ(core.applySideChoice(2, 1), 0);
    EXPECT_EQ(core.applySideChoice(16, 1), 0);
    EXPECT_EQ(core.applySideChoice(-1, 1), 0);
    EXPECT_EQ(panelBlock().bytes(), before);
}

}  // namespace
