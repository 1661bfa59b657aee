#pragma once
// The data blocks of one aircraft profile, by number: the buffers that it or its
// add-on driver fills (a copy of the add-on's data area, composed CDU lines,
// annunciator bytes) and that its output rows of source kind 8 and 9 name by
// block and offset (BlockBytes, MapRows.h). The profile owns the buffers; this
// table only views them, and goes with the profile.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "interface/tokens/MapRows.h"

class DataBlocks {
public:
    // The bytes of `object` (a buffer, an array, a struct of line buffers) as a
    // block: the next number. Returns that number.
    template <class T>
    std::uint8_t add(const T& object) {
        return add(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(&object), sizeof(T)));
    }
    std::uint8_t add(std::span<const std::uint8_t> bytes);

    // The bytes `where` names, cut to its block's end; empty for a block that is
    // not there or an offset past its end.
    std::span<const std::uint8_t> bytes(const BlockBytes& where) const;
    std::size_t count() const { return blocks_.size(); }

private:
    std::vector<std::span<const std::uint8_t>> blocks_;
};
