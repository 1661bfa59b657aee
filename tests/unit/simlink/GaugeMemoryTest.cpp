// Rows of simulator memory through an add-on gauge's module: the memory base
// found through the pointer the module keeps, reads and writes through it, and
// what happens when the module goes. The gauges are the emulator's stand-ins,
// loaded into this test process, which plays the simulator's: the link reads
// and writes it through the system's process-memory calls and finds the gauge
// in its module list.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <bit>
#include <cstring>

#include "UnderEmulator.h"
#include "FakeFSUIPC.h"
#include "SimlinkFixture.h"
#include "interface/simlink/FSComm.h"
#include "tools/simemulator/GaugeStandIns.h"

namespace {

constexpr std::uint32_t kEJetData = 0x1D231C;

class GaugeMemoryTest : public SimlinkFixture {
protected:
    void SetUp() override {
        SimlinkFixture::SetUp();
        link.processHandle.reset(platform::openProcess(static_cast<std::uint32_t>(getpid())));
        link.memoryReader = platform::resolveMemoryReader();
        ASSERT_NE(link.memoryReader, nullptr);
        link.gaugeMemory().setClock([this] { return now; });
    }
    void TearDown() override {
        gauges.unloadAll();
        SimlinkFixture::TearDown();
    }

    // Where the E-Jet profile says its memory base is, with the module's load
    // address as the profile's module lookup finds it (0: not loaded).
    GaugeLocation ejet() {
        GaugeLocation where;
        where.moduleName = "ejet.gau";
        where.dataOffset = static_cast<std::int32_t>(kEJetData);
        where.indirect = true;
        for (const platform::ModuleInfo& m : platform::processModules(link.processHandle.get()))
            if (m.baseName == "ejet.gau") where.moduleBase = static_cast<std::uint32_t>(m.base);
        return where;
    }
    std::uint32_t readU32(std::uint32_t code) {
        std::uint8_t bytes[4] = {};
        link.ReadSource(kSourceSimMemory, code, bytes, 4);
        std::uint32_t v = 0;
        std::memcpy(&v, bytes, 4);
        return v;
    }
    int writeU32(std::uint32_t code, std::uint32_t value) {
        std::uint8_t bytes[4];
        std::memcpy(bytes, &value, 4);
        return link.WriteSource(kSourceSimMemory, code, bytes, 4);
    }
    std::uint32_t gaugeU32(std::uint32_t code) {
        std::uint32_t at = 0;
        if (!gauges.fieldOffset("ejet.gau", code, at)) return 0xDEADBEEF;
        return gauges.loaded("ejet.gau")->u32(at);
    }

    FakeFSUIPC fsuipc;
    FSComm link{Simulator::FSX, &fsuipc};
    GaugeStandIns gauges{EmulatedSimulator::Kind::Fsx, folder.path() + "/Gauges"};
    std::uint32_t now = 5000;
};

TEST_F(GaugeMemoryTest, TheBaseIsThePointerTheModuleKeeps) {
    if (underEmulator()) GTEST_SKIP() << "under " << underEmulator() << " this process's memory is read as the emulator's";
    ASSERT_TRUE(gauges.load("ejet.gau"));
    AddonModule& module = *gauges.loaded("ejet.gau");
    link.SetMemoryBase(ejet());
    EXPECT_EQ(link.memoryBase(), module.u32(kEJetData));
    EXPECT_TRUE(logged("Gauge module ejet.gau at "));

    std::uint32_t at = 0;
    ASSERT_TRUE(gauges.fieldOffset("ejet.gau", 0x63C003E8, at));
    module.putU32(at, 0x01020304);
    EXPECT_EQ(readU32(0x63C003E8), 0x01020304u);
    EXPECT_EQ(writeU32(0x63C003E8, 7), 1);
    EXPECT_EQ(module.u32(at), 7u);
    // A place of the data block that holds no pointer: nothing is read or written.
    EXPECT_EQ(readU32(0x10000000), 0u);
    EXPECT_EQ(writeU32(0x10000000, 9), 0);
}

TEST_F(GaugeMemoryTest, AFixedOrDirectBaseIsUsedAsItIs) {
    ASSERT_TRUE(gauges.load("ejet.gau"));
    AddonModule& module = *gauges.loaded("ejet.gau");
    GaugeLocation where = ejet();
    where.indirect = false;  // the base is the module's place itself
    link.SetMemoryBase(where);
    EXPECT_EQ(link.memoryBase(), module.address(kEJetData));
    where.fixedBase = 0x1234000;
    link.SetMemoryBase(where);
    EXPECT_EQ(link.memoryBase(), 0x1234000u);
    link.SetMemoryBase(GaugeLocation{});  // no module named: no memory rows
    EXPECT_EQ(link.memoryBase(), 0u);
    EXPECT_EQ(readU32(0x63C003E8), 0u);
}

TEST_F(GaugeMemoryTest, ASimulatorWithoutGaugeModulesHasNoMemoryRows) {
    ASSERT_TRUE(gauges.load("ejet.gau"));
    FSComm msfs{Simulator::MSFS2020, &fsuipc};
    msfs.processHandle.reset(platform::openProcess(static_cast<std::uint32_t>(getpid())));
    msfs.memoryReader = link.memoryReader;
    GaugeLocation where = ejet();
    where.indirect = false;
    msfs.SetMemoryBase(where);
    EXPECT_EQ(msfs.memoryBase(), 0u);
    EXPECT_TRUE(logged("MSFS2020 loads no gauge modules: no gauge memory"));
    msfs.SetMemoryBase(GaugeLocation{});  // a profile without memory rows: nothing to say
    EXPECT_EQ(TestLog::count("no gauge memory"), 1);
}

TEST_F(GaugeMemoryTest, AMissingModuleReadsZeroWritesNothingAndIsTakenUpWhenItComes) {
    if (underEmulator()) GTEST_SKIP() << "under " << underEmulator() << " this process's memory is read as the emulator's";
    link.SetMemoryBase(ejet());  // not loaded
    EXPECT_EQ(link.memoryBase(), 0u);
    EXPECT_EQ(TestLog::count("Gauge module ejet.gau not loaded: its memory reads 0"), 1);
    EXPECT_EQ(readU32(0x63C003E8), 0u);
    EXPECT_EQ(writeU32(0x63C003E8, 5), 0);

    ASSERT_TRUE(gauges.load("ejet.gau"));
    std::uint32_t at = 0;
    ASSERT_TRUE(gauges.fieldOffset("ejet.gau", 0x63C003E8, at));
    gauges.loaded("ejet.gau")->putU32(at, 42);
    // Reads look again once a second; a write looks at once.
    EXPECT_EQ(readU32(0x63C003E8), 0u);
    now += GaugeMemory::kRecheckMs;
    EXPECT_EQ(readU32(0x63C003E8), 42u);
    EXPECT_EQ(TestLog::count("Gauge module ejet.gau loaded at "), 1);
}

TEST_F(GaugeMemoryTest, AModuleUnloadedWhileFlyingReadsZeroAndIsNeverWrittenThroughItsOldBase) {
    if (underEmulator()) GTEST_SKIP() << "under " << underEmulator() << " this process's memory is read as the emulator's";
    ASSERT_TRUE(gauges.load("ejet.gau"));
    link.SetMemoryBase(ejet());
    const std::uint32_t moduleBase = gauges.loaded("ejet.gau")->base();
    const std::uint32_t moduleSize = gauges.loaded("ejet.gau")->size();
    EXPECT_EQ(writeU32(0x63C003E8, 3), 1);
    EXPECT_EQ(readU32(0x63C003E8), 3u);

    gauges.unload("ejet.gau");
    // Something else now lives where the module was, holding what looks like
    // the gauge's pointers, into a page the link must never write.
    void* stale = mmap(reinterpret_cast<void*>(moduleBase), moduleSize, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    ASSERT_EQ(stale, reinterpret_cast<void*>(moduleBase));
    void* target = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    ASSERT_NE(target, MAP_FAILED);
    const auto targetAddress = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(target));
    const std::uint32_t oldBase = static_cast<std::uint32_t>(link.memoryBase());
    std::memcpy(reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(oldBase)) + 0x63C0, &targetAddress, 4);
    std::memset(target, 0xAB, 4096);

    // Writes check the module first: nothing goes through the old base.
    EXPECT_EQ(writeU32(0x63C00010, 0), 0);
    EXPECT_EQ(static_cast<std::uint8_t*>(target)[0x10], 0xAB);
    EXPECT_EQ(link.memoryBase(), 0u);
    EXPECT_EQ(readU32(0x63C00010), 0u);
    now += GaugeMemory::kRecheckMs;
    EXPECT_EQ(readU32(0x63C00010), 0u);
    EXPECT_EQ(TestLog::count("Gauge module ejet.gau unloaded: its memory reads 0"), 1);  // said once
    munmap(target, 4096);
    munmap(stale, moduleSize);
}

TEST_F(GaugeMemoryTest, ReadsLookAgainOnlyOnceASecond) {
    ASSERT_TRUE(gauges.load("ejet.gau"));
    int listings = 0;
    link.gaugeMemory().setModuleLister([&listings](platform::ProcessHandle process) {
        ++listings;
        return platform::processModules(process);
    });
    link.SetMemoryBase(ejet());
    for (int i = 0; i < 100; ++i) readU32(0x63C003E8);
    EXPECT_EQ(listings, 0);
    now += GaugeMemory::kRecheckMs - 1;
    readU32(0x63C003E8);
    EXPECT_EQ(listings, 0);
    now += 1;
    for (int i = 0; i < 10; ++i) readU32(0x63C003E8);
    EXPECT_EQ(listings, 1);
    writeU32(0x63C003E8, 1);
    EXPECT_EQ(listings, 2);
}

TEST_F(GaugeMemoryTest, TheGaugesDataPointerIsFollowedWhenItChanges) {
    if (underEmulator()) GTEST_SKIP() << "under " << underEmulator() << " this process's memory is read as the emulator's";
    ASSERT_TRUE(gauges.load("ejet.gau"));
    AddonModule& module = *gauges.loaded("ejet.gau");
    link.SetMemoryBase(ejet());
    const std::uint32_t first = module.u32(kEJetData);
    // The gauge drops its data (a null pointer), then builds it again elsewhere.
    module.putU32(kEJetData, 0);
    EXPECT_EQ(writeU32(0x63C003E8, 1), 0);
    module.putU32(kEJetData, first + 0x10);
    EXPECT_EQ(writeU32(0x63C003E8, 1), 0);  // no structure pointer at the new place yet
    std::uint32_t at = 0;
    ASSERT_TRUE(module.offsetOf(first + 0x63C0, at));
    module.putU32(at + 0x10, module.u32(at));  // the pointer where the new block expects it
    EXPECT_EQ(writeU32(0x63C003E8, 6), 1);
    EXPECT_EQ(link.memoryBase(), first + 0x10);
    EXPECT_EQ(gaugeU32(0x63C003E8), 6u);
}

}  // namespace
