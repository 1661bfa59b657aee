// Publishing the control-panel block: creation, the copy into the shared block
// and the synchronous refresh message to the panel window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "ShmPrefix.h"
#include "TestFolder.h"
#include "interface/panelblock/PanelMemory.h"
#include "interface/panelblock/PanelProtocol.h"
#include "platform/SharedMemory.h"
#include "platform/Window.h"

namespace {

class PanelMemoryTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("KR_RUNTIME_DIR", (folder.path() + "/run").c_str(), 1); }
    void TearDown() override {
        memory.closePanelMemory();
        unsetenv("KR_RUNTIME_DIR");
    }

    // A panel window that, like the real one, reads the shared block when told.
    platform::WindowHandle makePanel() {
        return platform::createWindow(
            {kPanelClass, 0, 0}, kPanelTitle,
            [this](platform::WindowHandle, std::uint32_t msg, std::uintptr_t, std::intptr_t) -> std::optional<std::intptr_t> {
                if (msg != MsgPanelRefresh) return std::nullopt;
                ++told;
                platform::SharedMemory block;
                if (!block.open(kPanelMemoryName, PanelBlock::kSize)) return 0;
                seen.assign(block.data(), block.size());
                ++refreshes;
                return 1;
            });
    }

    PanelBlock& panelBlock() { return memory.block(); }
    bool openPanelMemory() { return memory.openPanelMemory(); }
    void publishPanel() { memory.publishPanel(); }
    void closePanelMemory() { memory.closePanelMemory(); }
    platform::WindowHandle panelWindow() const { return memory.panelWindow(); }

    TestFolder folder;
    ShmPrefix shm;
    PanelMemory memory;
    PanelBlock seen;
    int told = 0, refreshes = 0;
};

TEST_F(PanelMemoryTest, OpeningClearsWhatAnEarlierRunLeft) {
    {
        platform::SharedMemory stale;
        ASSERT_TRUE(stale.create(kPanelMemoryName, PanelBlock::kSize));
        std::memset(stale.data(), 0x5A, PanelBlock::kSize);
    }
    panelBlock().setAircraftTitle("left over");
    ASSERT_TRUE(openPanelMemory());
    EXPECT_EQ(panelBlock().aircraftTitle(), "");
    platform::SharedMemory shared;
    ASSERT_TRUE(shared.open(kPanelMemoryName, PanelBlock::kSize));
    for (std::size_t i = 0; i < PanelBlock::kSize; ++i) ASSERT_EQ(shared.data()[i], 0) << i;
}

TEST_F(PanelMemoryTest, PublishingCopiesTheBlockAndRefreshesThePanel) {
    ASSERT_TRUE(openPanelMemory());
    panelBlock().setSimulatorPath(Simulator::FSX, "C:\\FSX");
    publishPanel();  // no panel yet: the shared block alone is updated
    EXPECT_EQ(panelWindow(), 0u);
    platform::SharedMemory shared;
    ASSERT_TRUE(shared.open(kPanelMemoryName, PanelBlock::kSize));
    EXPECT_EQ(std::memcmp(shared.data(), panelBlock().bytes().data(), PanelBlock::kSize), 0);

    // A panel opened later is found at the next publication and reads a complete block.
    platform::WindowHandle panel = makePanel();
    ASSERT_NE(panel, 0u);
    panelBlock().setActiveSimulator(Simulator::FSX);
    panelBlock().setDeviceRow(1, "APL 737", 0x0101, 0x0102, 0);
    publishPanel();
    EXPECT_EQ(panelWindow(), panel);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(seen.activeSimulator(), 10);
    EXPECT_TRUE(seen.rowOccupied(1));
    EXPECT_EQ(seen.simulatorPath(Simulator::FSX), "C:\\FSX");

    // The panel closed and opened again: the stale handle is dropped and the new window found.
    platform::destroyWindow(panel);
    platform::WindowHandle reopened = makePanel();
    ASSERT_NE(reopened, 0u);
    publishPanel();
    EXPECT_EQ(panelWindow(), reopened);
    EXPECT_EQ(refreshes, 2);
    platform::destroyWindow(reopened);

    closePanelMemory();
    EXPECT_EQ(panelWindow(), 0u);
}

TEST_F(PanelMemoryTest, WithoutTheSharedBlockThePanelIsStillTold) {
    // The name is taken by something that is not a shared block of this size.
    setenv("KR_SHM_PREFIX", "bad/prefix-", 1);
    EXPECT_FALSE(openPanelMemory());
    setenv("KR_SHM_PREFIX", shm.prefix().c_str(), 1);
    platform::WindowHandle panel = makePanel();
    ASSERT_NE(panel, 0u);
    panelBlock().setActiveSimulator(Simulator::FS2004);
    publishPanel();
    EXPECT_EQ(told, 1);
    EXPECT_EQ(refreshes, 0);  // told, but it finds no block to read
    EXPECT_EQ(panelWindow(), panel);
    platform::destroyWindow(panel);
}

}  // namespace
