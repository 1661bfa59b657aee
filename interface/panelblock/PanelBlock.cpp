/*
 * Keeps the panel state as one flat byte array and turns typed values into bytes at fixed offsets
 * and back. Setters and getters share two pairs of helpers, one for zero-terminated text and one
 * for 32-bit numbers, so both directions agree on the format. Device rows are reached through a
 * bounds check followed by an offset calculation; a row number outside the table changes nothing.
 */
#include "interface/panelblock/PanelBlock.h"

#include <algorithm>
#include <cstring>

namespace {
// Row 2 starts at 1283 + 2 * 141 = 1565. The last row, 31, starts at 5654 and ends exactly at
// kSize, so callers must check validRow first.
std::size_t rowOffset(int row) { return PanelBlock::kDeviceRows + static_cast<std::size_t>(row) * PanelBlock::kRowSize; }
bool validRow(int row) { return row >= 0 && static_cast<std::size_t>(row) < PanelBlock::kRowCount; }
}  // namespace

void PanelBlock::putText(std::size_t offset, std::size_t size, const char* text) {
    // Clearing the whole field first removes the tail of a longer earlier text and supplies the
    // terminator; a null text just empties the field.
    std::memset(bytes_.data() + offset, 0, size);
    if (!text) return;
    std::size_t n = strnlen(text, size - 1);
    std::memcpy(bytes_.data() + offset, text, n);
}

void PanelBlock::putU32(std::size_t offset, std::uint32_t value) {
    // Lowest byte first whatever the host's byte order: 0x00010203 is stored as 03 02 01 00.
    for (int i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A text field holds at most size - 1 characters, whatever the writer left in it.
std::string PanelBlock::getText(std::size_t offset, std::size_t size) const {
    const char* p = reinterpret_cast<const char*>(bytes_.data() + offset);
    return std::string(p, strnlen(p, size - 1));
}

std::uint32_t PanelBlock::getU32(std::size_t offset) const {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(bytes_[offset + i]) << (8 * i);
    return v;
}

void PanelBlock::setSimulatorPath(Simulator simulator, const char* path) {
    if (simulator == Simulator::FS2004) putText(kFs2004Path, kPathSize, path);
    if (simulator == Simulator::FSX) putText(kFsxPath, kPathSize, path);
}

void PanelBlock::setDeviceRow(int slot, const char* name, std::uint32_t hwVersion, std::uint32_t swVersion,
                              std::uint32_t side) {
    if (!validRow(slot)) return;
    std::size_t row = rowOffset(slot);
    bytes_[row + kRowSlot] = static_cast<std::uint8_t>(slot);
    putText(row + kRowName, kRowNameSize, name);
    putU32(row + kRowHwVersion, hwVersion);
    putU32(row + kRowSwVersion, swVersion);
    putU32(row + kRowSide, side);
}

void PanelBlock::clearDeviceRow(int slot) {
    if (!validRow(slot)) return;
    std::memset(bytes_.data() + rowOffset(slot), 0, kRowSize);
}

void PanelBlock::setDeviceSide(int slot, std::uint32_t side) {
    if (!validRow(slot)) return;
    putU32(rowOffset(slot) + kRowSide, side);
}

void PanelBlock::assign(const std::uint8_t* bytes, std::size_t size) {
    // The fill comes before the copy, so `bytes` must not point into this block; input beyond
    // kSize is dropped.
    bytes_.fill(0);
    if (bytes) std::memcpy(bytes_.data(), bytes, std::min(size, kSize));
}

std::string PanelBlock::simulatorPath(Simulator simulator) const {
    if (simulator == Simulator::FS2004) return getText(kFs2004Path, kPathSize);
    if (simulator == Simulator::FSX) return getText(kFsxPath, kPathSize);
    return {};
}

bool PanelBlock::rowOccupied(int row) const {
    if (!validRow(row)) return false;
    const std::uint8_t* p = bytes_.data() + rowOffset(row);
    // Slot 0 stores a zero slot byte, so its row counts as occupied only through its name,
    // versions or side.
    return std::any_of(p, p + kRowSize, [](std::uint8_t b) { return b != 0; });
}

bool PanelBlock::deviceRow(int row, DeviceRow& out) const {
    // On false `out` is left untouched; an empty row still gives true, with zeros and an empty
    // name.
    if (!validRow(row)) return false;
    std::size_t at = rowOffset(row);
    out.slot = bytes_[at + kRowSlot];
    out.name = getText(at + kRowName, kRowNameSize);
    out.hwVersion = getU32(at + kRowHwVersion);
    out.swVersion = getU32(at + kRowSwVersion);
    out.side = getU32(at + kRowSide);
    return true;
}
