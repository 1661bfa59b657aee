#pragma once
// The control-panel block: the 5795-byte state that KRInterface shows through
// KRPanel, laid out field by field (little-endian numbers, zero-terminated
// texts). KRInterface writes its local copy with the setters; KRPanel takes a
// copy of the shared block with assign() and reads it with the getters, which
// never read past a field.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "interface/base/Simulator.h"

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

    // Active-simulator codes: none, Flight Simulator 2004, a 32-bit SimConnect
    // simulator (FSX, Prepar3D up to v3), and one code for each 64-bit
    // simulator: Prepar3D v4 and later, Microsoft Flight Simulator 2020, 2024;
    // X-Plane (11 or 12, over the network).
    static constexpr int kNoSimulator = 0, kFs2004Active = 9, kFsxActive = 10;
    static constexpr int kPrepar3D64Active = 11, kMsfs2020Active = 12, kMsfs2024Active = 13;
    static constexpr int kXPlaneActive = 14;
    static constexpr std::uint8_t activeCode(std::optional<Simulator> s) {
        if (!s) return kNoSimulator;
        switch (*s) {
        case Simulator::FS2004: return kFs2004Active;
        case Simulator::Prepar3D64: return kPrepar3D64Active;
        case Simulator::MSFS2020: return kMsfs2020Active;
        case Simulator::MSFS2024: return kMsfs2024Active;
        case Simulator::XPlane: return kXPlaneActive;
        default: return kFsxActive;
        }
    }
    // Device sides.
    static constexpr std::uint32_t kNoSide = 0, kCaptain = 1, kFirstOfficer = 2;

    struct DeviceRow {
        int slot = 0;
        std::string name;
        std::uint32_t hwVersion = 0, swVersion = 0, side = 0;
    };

    void clear() { bytes_.fill(0); }
    // Only the FS2004 and FSX paths have a place in the block.
    void setSimulatorPath(Simulator simulator, const char* path);
    void setActiveSimulator(std::optional<Simulator> simulator) { bytes_[kActiveSimulator] = activeCode(simulator); }
    void setActiveSimulatorCode(std::uint8_t code) { bytes_[kActiveSimulator] = code; }
    void setAircraftTitle(const char* title) { putText(kAircraftTitle, kTitleSize, title); }
    void setProfileId(int id) { bytes_[kProfileId] = static_cast<std::uint8_t>(static_cast<std::int8_t>(id)); }
    void setDeviceCount(std::uint8_t count) { bytes_[kDeviceCount] = count; }
    void setDeviceRow(int slot, const char* name, std::uint32_t hwVersion, std::uint32_t swVersion,
                      std::uint32_t side);
    void clearDeviceRow(int slot);
    void setDeviceSide(int slot, std::uint32_t side);

    // Replaces the whole block with `size` bytes (missing ones read as zero).
    void assign(const std::uint8_t* bytes, std::size_t size);
    // Empty for the simulators without a place in the block.
    std::string simulatorPath(Simulator simulator) const;
    int activeSimulator() const { return bytes_[kActiveSimulator]; }
    std::string aircraftTitle() const { return getText(kAircraftTitle, kTitleSize); }
    int profileId() const { return static_cast<std::int8_t>(bytes_[kProfileId]); }
    int deviceCount() const { return bytes_[kDeviceCount]; }
    // A row is occupied when any of its bytes is set (rows of empty slots are zero).
    bool rowOccupied(int row) const;
    // False for a row number outside the block.
    bool deviceRow(int row, DeviceRow& out) const;

    const std::array<std::uint8_t, kSize>& bytes() const { return bytes_; }

private:
    void putText(std::size_t offset, std::size_t size, const char* text);
    void putU32(std::size_t offset, std::uint32_t value);
    std::string getText(std::size_t offset, std::size_t size) const;
    std::uint32_t getU32(std::size_t offset) const;
    std::array<std::uint8_t, kSize> bytes_{};
};
