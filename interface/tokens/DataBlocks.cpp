/*
 * Keeps views of byte buffers in the order they were added and cuts each lookup to what its block
 * holds.
 */
#include "interface/tokens/DataBlocks.h"

std::uint8_t DataBlocks::add(std::span<const std::uint8_t> bytes) {
    blocks_.push_back(bytes);
    return static_cast<std::uint8_t>(blocks_.size() - 1);
}

std::span<const std::uint8_t> DataBlocks::bytes(const BlockBytes& where) const {
    if (where.block >= blocks_.size()) return {};
    const std::span<const std::uint8_t> block = blocks_[where.block];
    if (where.offset >= block.size()) return {};
    // A 10-byte block read at offset 8 for 4 bytes gives 2.
    const std::size_t room = block.size() - where.offset;
    return block.subspan(where.offset, where.length < room ? where.length : room);
}
