#pragma once
// The control-panel block: the 5795-byte state that KRInterface shows through
// KRPanel. Writers change the local copy field by field; publishing copies it to
// the shared memory "KRCPFILEMAP" and tells the panel window.
#include <array>
#include <cstdint>

class PanelBlock {
public:
    static constexpr std::size_t kSize = 5795;
    static constexpr std::size_t kFs2004Path = 0, kFsxPath = 512, kPathSize = 512;
    static constexpr std::size_t kActiveSimulator = 1024;
    static constexpr std::size_t kAircraftTitle = 1025, kTitleSize = 256;
    static constexpr std::size_t kProfileId = 1281;
    static constexpr std::size_t kDeviceCount = 1282;
    static constexpr std::size_t kDeviceRows = 1283, kRowSize = 141, kRowCount = 32;
    static constexpr std::size_t kRowSlot = 0, kRowName = 1, kRowNameSize = 128;
    static constexpr std::size_t kRowHwVersion = 129, kRowSwVersion = 133, kRowSide = 137;

    void clear() { bytes_.fill(0); }
    // Only the FS2004 (0) and FSX (1) paths have a place in the block.
    void setSimulatorPath(int simulator, const char* path);
    void setActiveSimulator(std::uint8_t code) { bytes_[kActiveSimulator] = code; }
    void setAircraftTitle(const char* title) { putText(kAircraftTitle, kTitleSize, title); }
    void setProfileId(int id) { bytes_[kProfileId] = static_cast<std::uint8_t>(static_cast<std::int8_t>(id)); }
    void setDeviceCount(std::uint8_t count) { bytes_[kDeviceCount] = count; }
    void setDeviceRow(int slot, const char* name, std::uint32_t hwVersion, std::uint32_t swVersion,
                      std::uint32_t side);
    void clearDeviceRow(int slot);
    void setDeviceSide(int slot, std::uint32_t side);

    const std::array<std::uint8_t, kSize>& bytes() const { return bytes_; }

private:
    void putText(std::size_t offset, std::size_t size, const char* text);
    void putU32(std::size_t offset, std::uint32_t value);
    std::array<std::uint8_t, kSize> bytes_{};
};

PanelBlock& panelBlock();

// Clears the local block and creates the shared block; false when it could not
// be created (the program goes on without a panel display).
bool openPanelMemory();
// Copies the local block to the shared block and tells the panel window.
void publishPanel();
void closePanelMemory();
