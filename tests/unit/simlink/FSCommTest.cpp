// The link base: value arrays, FSUIPC grouping, data sources, keystrokes and
// input actions.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "UnderEmulator.h"
#include "FakeFSUIPC.h"
#include "SimlinkFixture.h"
#include "interface/simlink/FSComm.h"
#include "platform/Keyboard.h"

namespace {

// A link whose simulator interface records the events it is asked to send.
class RecordingLink : public FSComm {
public:
    explicit RecordingLink(FSUIPC& fsuipc) : FSComm(Simulator::FSX, &fsuipc) {}
    // Answers 1 without looking at `running`, so a test sees what the base class itself lets
    // through.
    int TransmitEvent(std::uint32_t control, std::int32_t parameter) override {
        events.push_back({control, parameter});
        return 1;
    }
    std::vector<std::pair<std::uint32_t, std::int32_t>> events;
};

class FSCommTest : public SimlinkFixture {
protected:
    FakeFSUIPC fsuipc;
};

// Rows are never copied: they are filled in place.
void fsuipcRow(OutputRow& r, std::uint32_t offset, std::uint16_t flags, std::uint8_t size, double parameter = 0) {
    r.sourceKind = kSourceFSUIPC;
    r.address = offset;
    r.flags = flags;
    r.size = size;
    r.parameter = parameter;
}

TEST_F(FSCommTest, AllocatedValuesStartAtZeroAndPreviousValuesAtAllOnes) {
    FSComm link(Simulator::FSX, &fsuipc);
    // Static because the link keeps the table's address, as the `outputTable` check below shows;
    // the rows must outlive the link's use of them.
    static const OutputRow rows[3] = {};
    link.AllocateValues(rows, 3);
    EXPECT_EQ(link.outputCount, 3);
    // Three rows of one 8-byte double each.
    EXPECT_EQ(link.valueBytes, 24);
    EXPECT_EQ(link.outputTable, rows);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(link.GetCurrent(i), 0.0);
        // All 64 bits set is a NaN, which compares unequal to every number, so the first real
        // value of a row differs from its previous one whatever it is.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(link.previousValues[i]), ~0ull);
        EXPECT_TRUE(std::isnan(link.GetPrevious(i)));
    }
    link.SetCurrent(2, 7.5);
    link.SetPrevious(2, 7.5);
    link.SetCurrent(3, 1);  // outside: ignored
    EXPECT_EQ(link.GetCurrent(2), 7.5);
    EXPECT_EQ(link.GetPrevious(2), 7.5);
    EXPECT_EQ(link.GetCurrent(3), 0.0);

    link.AllocateValues(rows, 1);  // a new profile replaces the arrays
    EXPECT_EQ(link.outputCount, 1);
    EXPECT_EQ(link.GetCurrent(0), 0.0);
    EXPECT_TRUE(std::isnan(link.GetPrevious(0)));
}

TEST_F(FSCommTest, TenRowsOverThreeOffsetsReadThreeOffsetsPerCycle) {
    struct Layout {
        std::uint32_t offset;
        std::uint16_t flags;
        std::uint8_t size;
        double parameter;
    };
    // Ten rows, but three distinct offsets: 0x0D0C, 0x0BE0 and 0x0238. Rows 6 and 7 share 0x0238
    // with sizes 1 and 2, so the one read of that offset has to cover the larger size.
    const Layout layouts[10] = {
        {0x0D0C, kFlagBitTest, 2, 1},  {0x0D0C, kFlagBitTest, 2, 2},          {0x0D0C, kFlagBitTest, 2, 4},
        {0x0D0C, kFlagBitTest, 2, 16}, {0x0BE0, kFlagInteger, 4, 0},          {0x0BE0, kFlagInteger | kFlagNot, 4, 0},
        {0x0238, kFlagInteger, 1, 0},  {0x0238, kFlagInteger, 2, 0},          {0x0D0C, kFlagInteger, 2, 0},
        {0x0BE0, kFlagEquals, 4, 16383},
    };
    static OutputRow rows[10];
    for (int i = 0; i < 10; ++i) fsuipcRow(rows[i], layouts[i].offset, layouts[i].flags, layouts[i].size, layouts[i].parameter);
    fsuipc.connected = true;
    // 0x15 is binary 10101: the masks 1, 4 and 16 find their bit set and mask 2 does not, which
    // gives 1, 0, 1, 1 for rows 0 to 3.
    fsuipc.put(0x0D0C, 0x0015, 2);
    fsuipc.put(0x0BE0, 16383, 4);
    // Stored low byte first: 0x0E (14) then 0x2B (43). The one-byte row therefore reads 14 and the
    // two-byte row the whole 0x2B0E.
    fsuipc.put(0x0238, 0x2B0E, 2);  // 14:43
    FSComm link(Simulator::FSX, &fsuipc);
    link.AllocateValues(rows, 10);
    link.MapFSUIPCOffsets();
    ASSERT_EQ(link.fsuipcCount, 3);
    EXPECT_EQ(link.ReadFSUIPCGroup(), 1);
    // Each distinct offset is queued once, and a single exchange then carries all three.
    EXPECT_EQ(fsuipc.count("read "), 3);
    EXPECT_EQ(fsuipc.count("exchange"), 1);
    link.DecodeOutputs(false);
    // Row 5 negates the non-zero 16383 to 0, and row 9 gives 1 because the value equals its
    // parameter.
    const double expected[] = {1, 0, 1, 1, 16383, 0, 14, 0x2B0E, 0x15, 1};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(link.GetCurrent(i), expected[i]) << "row " << i;
}

TEST_F(FSCommTest, GroupingStopsAt64OffsetsAnd256Rows) {
    static OutputRow rows[65];
    // Offsets four bytes apart, so that no two rows can share one: row 63 reads 0x10FC and row 64,
    // the first past the limit, 0x1100.
    for (std::uint32_t i = 0; i < 65; ++i) fsuipcRow(rows[i], 0x1000 + 4 * i, kFlagInteger, 4);
    fsuipc.connected = true;
    fsuipc.put(0x1000 + 4 * 63, 63, 4);
    fsuipc.put(0x1000 + 4 * 64, 64, 4);
    FSComm link(Simulator::FSX, &fsuipc);
    link.AllocateValues(rows, 65);
    link.MapFSUIPCOffsets();
    EXPECT_EQ(link.fsuipcCount, 64);
    EXPECT_EQ(TestLog::count("MapFSUIPCOffsets offset items=64 max=64"), 1);
    link.ReadFSUIPCGroup();
    link.DecodeOutputs(false);
    EXPECT_EQ(link.GetCurrent(63), 63);  // the earlier 64 keep working
    EXPECT_EQ(link.GetCurrent(64), 0);   // the 65th gets nothing
    // Filled with 9s so that a write into the buffer would show: asking for a group that does not
    // exist answers 0 and leaves the destination as it was.
    std::uint8_t bytes[4] = {9, 9, 9, 9};
    EXPECT_EQ(link.ReadGroupedOffset(64, bytes, 4), 0);
    EXPECT_EQ(bytes[0], 9);

    // All 257 rows share one offset, so the row limit is reached while the offset limit is far
    // away. `outputCount` itself is cut to 256, and the single group remains.
    static OutputRow many[257];
    for (OutputRow& r : many) fsuipcRow(r, 0x0238, kFlagInteger, 1);
    link.AllocateValues(many, 257);
    link.MapFSUIPCOffsets();
    EXPECT_EQ(TestLog::count("MapFSUIPCOffsets map items=257 max=256"), 1);
    EXPECT_EQ(link.outputCount, 256);
    EXPECT_EQ(link.fsuipcCount, 1);
}

TEST_F(FSCommTest, FSUIPCSourcesQueueAndExchange) {
    fsuipc.connected = true;
    fsuipc.put(0x0D0C, 0x0102, 2);
    FSComm link(Simulator::FSX, &fsuipc);
    std::uint8_t bytes[4] = {};
    EXPECT_EQ(link.ReadSource(kSourceFSUIPC, 0x0D0C, bytes, 2), 0);  // a read answers 0 whatever it read
    EXPECT_EQ(bytes[0], 0x02);
    EXPECT_EQ(bytes[1], 0x01);

    // The bytes of 0x1234, low byte first. The fake's memory is checked at the offset to see that
    // the write went through the exchange.
    const std::uint8_t value[2] = {0x34, 0x12};
    EXPECT_EQ(link.WriteSource(kSourceFSUIPC, 0x0D0C, value, 2), FSUIPC_OK);
    EXPECT_EQ(fsuipc.memory[0x0D0C], 0x34);
    // A failed exchange and a missing connection are told apart: the write passes the client's own
    // error code back.
    fsuipc.exchangeFails = true;
    EXPECT_EQ(link.WriteSource(kSourceFSUIPC, 0x0D0C, value, 2), FSUIPC_ERR_TIMEOUT);
    fsuipc.connected = false;
    EXPECT_EQ(link.WriteSource(kSourceFSUIPC, 0x0D0C, value, 2), FSUIPC_ERR_NOTOPEN);

    // The client is disconnected by now, so a kind wrongly sent to FSUIPC would answer
    // FSUIPC_ERR_NOTOPEN when written. The 0 shows that these kinds never get there.
    for (int kind : {0, 1, 2, 4, 6, 7, 8, 9, 10}) {
        EXPECT_EQ(link.ReadSource(kind, 0x0D0C, bytes, 2), 0) << kind;
        EXPECT_EQ(link.WriteSource(kind, 0x0D0C, value, 2), 0) << kind;
    }
}

// Simulator memory for the fake reader: address -> byte.
std::map<std::uintptr_t, std::uint8_t> g_simMemory;
// Answers 1 when the whole range is present. At the first missing address it answers 0, leaving
// `done` unset and the bytes before it already copied.
int fakeReader(platform::ProcessHandle, std::uintptr_t address, void* destination, std::size_t size, std::size_t* done) {
    auto* out = static_cast<std::uint8_t*>(destination);
    for (std::size_t i = 0; i < size; ++i) {
        auto it = g_simMemory.find(address + i);
        if (it == g_simMemory.end()) return 0;
        out[i] = it->second;
    }
    if (done) *done = size;
    return 1;
}

TEST_F(FSCommTest, MemorySourcesFollowThePointerAtTheBase) {
    // memoryBase + (code >> 16) holds a pointer; the value is at pointer + (code & 0xFFFF).
    g_simMemory.clear();
    // The pointer is 32 bits wide and stored low byte first, so 0x9000 becomes 00 90 00 00 at
    // 0x7020.
    for (std::uint32_t i = 0; i < 4; ++i) g_simMemory[0x7000 + 0x20 + i] = static_cast<std::uint8_t>(0x00009000 >> (8 * i));
    for (std::uint32_t i = 0; i < 4; ++i) g_simMemory[0x9000 + 0x44 + i] = static_cast<std::uint8_t>(0x0A0B0C0D >> (8 * i));
    FSComm link(Simulator::FSX, &fsuipc);
    link.memoryReader = fakeReader;
    link.processHandle.reset(1);
    link.SetMemoryBase(0x7000);
    std::uint8_t bytes[4] = {};
    // The code splits into 0x0020 and 0x0044: the pointer at 0x7000 + 0x20 is 0x9000, and the
    // value lies at 0x9000 + 0x44 = 0x9044.
    EXPECT_EQ(link.ReadSource(kSourceSimMemory, 0x00200044, bytes, 4), 1);
    EXPECT_EQ(bytes[0], 0x0D);
    EXPECT_EQ(bytes[3], 0x0A);
    link.processHandle.release();  // the link does not own this one
}

TEST_F(FSCommTest, MemoryActionsWriteIntoTheSimulatorProcess) {
    if (underEmulator()) GTEST_SKIP() << "under " << underEmulator() << " another process's memory is the emulator's";
    // A page below 4 GiB in this very process stands for the simulator: its
    // pointers are 32 bits wide like the simulator's.
    void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    auto* bytes = static_cast<std::uint8_t*>(page);
    const auto base = reinterpret_cast<std::uintptr_t>(page);
    // The cast loses nothing, because MAP_32BIT keeps the page's address within 32 bits.
    const auto target = static_cast<std::uint32_t>(base + 0x100);
    std::memcpy(bytes + 0x10, &target, 4);  // the pointer at base + 0x10

    FSComm link(Simulator::FSX, &fsuipc);
    link.memoryReader = platform::resolveMemoryReader();
    ASSERT_NE(link.memoryReader, nullptr);
    link.processHandle.reset(platform::openProcess(static_cast<std::uint32_t>(getpid())));
    link.SetMemoryBase(base);
    const std::uint8_t value[2] = {0xEF, 0xBE};
    // The upper half, 0x10, finds the pointer to base + 0x100; the lower half, 8, is added to it.
    // The two bytes land at base + 0x108 and base + 0x109.
    EXPECT_EQ(link.WriteSource(kSourceSimMemory, 0x00100008, value, 2), 1);
    EXPECT_EQ(bytes[0x108], 0xEF);
    EXPECT_EQ(bytes[0x109], 0xBE);
    std::uint8_t back[2] = {};
    EXPECT_EQ(link.ReadSource(kSourceSimMemory, 0x00100008, back, 2), 1);
    EXPECT_EQ(back[1], 0xBE);
    munmap(page, 4096);
}

TEST_F(FSCommTest, KeystrokesPressModifiersAsExtendedKeysInOrder) {
    std::vector<std::string> keys;
    platform::WindowHandle target = platform::createWindow(
        {"KEYTARGET"}, "keys",
        [&keys](platform::WindowHandle, std::uint32_t msg, std::uintptr_t w, std::intptr_t l) -> std::optional<std::intptr_t> {
            if (msg != platform::MsgKeyDown && msg != platform::MsgKeyUp) return std::nullopt;
            // Bit 24 of the key message's lParam marks an extended key; the number is the virtual
            // key code: 9 Tab, 16 Shift, 17 Control, 65 the letter A.
            keys.push_back(std::string(msg == platform::MsgKeyDown ? "down " : "up ") + std::to_string(w) +
                           ((l & (1 << 24)) ? " ext" : ""));
            return 0;
        });
    ASSERT_NE(target, 0u);
    FSComm link(Simulator::FSX, &fsuipc);
    link.keyWindow = target;
    struct Case {
        std::uint32_t modifiers;
        std::vector<std::string> expected;
    };
    // Modifiers are a bit mask: 6 is 2 + 4 and presses two of them, 1 presses Tab. Keys are
    // released in the order they were pressed, not in reverse.
    const Case cases[] = {
        {6, {"down 17 ext", "down 16 ext", "down 65", "up 17 ext", "up 16 ext", "up 65"}},
        {1, {"down 9 ext", "down 65", "up 9 ext", "up 65"}},
        {0, {"down 65", "up 65"}},
    };
    for (const Case& c : cases) {
        keys.clear();
        EXPECT_EQ(link.SendKeystroke(c.modifiers, 'A'), 1);
        EXPECT_EQ(keys, c.expected) << c.modifiers;
    }
    platform::destroyWindow(target);
}

TEST_F(FSCommTest, EventsGoOutEvenWhenTheSimulatorIsNotRunning) {
    RecordingLink link(fsuipc);
    InputRow row;
    row.actionKind = kActionSimEvent;
    row.event.controlNumber = 65879;
    row.event.eventParameter = 0;
    link.running = 0;
    // With the flight stopped the event still goes out; the only difference is the log line, which
    // the later call with `running` 1 does not add again.
    EXPECT_EQ(link.SendEvent(2, &row, 1), 1);
    EXPECT_EQ(TestLog::count("SendEvent: Simulator is not running"), 1);
    link.running = 1;
    // A turn of -3 sends the event three times, so with the one before it the recorder holds 1 + 3
    // = 4.
    EXPECT_EQ(link.SendEvent(1, &row, -3), 1);
    EXPECT_EQ(TestLog::count("SendEvent: Simulator is not running"), 1);
    ASSERT_EQ(link.events.size(), 4u);  // once, then three detents
    EXPECT_EQ(link.events[0], std::make_pair(65879u, 0));

    // None of these action kinds ends in a simulator event: the answer is 0 and the recorder stays
    // at four.
    for (std::uint8_t kind : {6, 7, 9, 10, 12}) {
        row.actionKind = kind;
        EXPECT_EQ(link.SendEvent(2, &row, 1), 0) << int(kind);
    }
    EXPECT_EQ(link.events.size(), 4u);
    EXPECT_EQ(link.SendEvent(2, nullptr, 1), 0);
}

TEST_F(FSCommTest, ConnectFSUIPCReadsTheClockOnce) {
    FSComm link(Simulator::FSX, &fsuipc);
    EXPECT_EQ(link.ConnectFSUIPC(), 1);
    EXPECT_TRUE(logged("FSUIPC OK"));
    // 568 is 0x0238, the clock's offset, read as 3 bytes in one exchange right after connecting.
    EXPECT_EQ(fsuipc.calls, (std::vector<std::string>{"connect 0", "read 568 3", "exchange"}));

    FakeFSUIPC absent;
    absent.connectFails = true;
    FSComm other(Simulator::FSX, &absent);
    EXPECT_EQ(other.ConnectFSUIPC(), 0);
    // A failed connect is followed by a disconnect and no read, and the success line is not logged
    // a second time.
    EXPECT_EQ(absent.calls, (std::vector<std::string>{"connect 0", "disconnect"}));
    EXPECT_EQ(TestLog::count("FSUIPC OK"), 1);
}

}  // namespace
