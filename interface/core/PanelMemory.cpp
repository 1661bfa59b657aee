#include "interface/core/PanelMemory.h"

#include <cstring>

namespace {
PanelBlock g_block;
}

PanelBlock& panelBlock() { return g_block; }

void PanelBlock::putText(std::size_t offset, std::size_t size, const char* text) {
    std::memset(bytes_.data() + offset, 0, size);
    if (!text) return;
    std::size_t n = strnlen(text, size - 1);
    std::memcpy(bytes_.data() + offset, text, n);
}

void PanelBlock::putU32(std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void PanelBlock::setSimulatorPath(int simulator, const char* path) {
    if (simulator == 0) putText(kFs2004Path, kPathSize, path);
    if (simulator == 1) putText(kFsxPath, kPathSize, path);
}

void PanelBlock::setDeviceRow(int slot, const char* name, std::uint32_t hwVersion, std::uint32_t swVersion,
                              std::uint32_t side) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= kRowCount) return;
    std::size_t row = kDeviceRows + static_cast<std::size_t>(slot) * kRowSize;
    bytes_[row + kRowSlot] = static_cast<std::uint8_t>(slot);
    putText(row + kRowName, kRowNameSize, name);
    putU32(row + kRowHwVersion, hwVersion);
    putU32(row + kRowSwVersion, swVersion);
    putU32(row + kRowSide, side);
}

void PanelBlock::clearDeviceRow(int slot) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= kRowCount) return;
    std::memset(bytes_.data() + kDeviceRows + static_cast<std::size_t>(slot) * kRowSize, 0, kRowSize);
}

void PanelBlock::setDeviceSide(int slot, std::uint32_t side) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= kRowCount) return;
    putU32(kDeviceRows + static_cast<std::size_t>(slot) * kRowSize + kRowSide, side);
}

// The shared block and the panel window come with the tray and panel work; until
// then the block lives only in this process and nobody is told.
bool openPanelMemory() {
    g_block.clear();
    return false;
}

void publishPanel() {}

void closePanelMemory() {}
