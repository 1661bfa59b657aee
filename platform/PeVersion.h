#pragma once
// The fixed version resource of a Windows executable or library, read from the
// file's bytes: the DOS and PE headers, the section table, the resource tree
// (type 16, the first name, the first language) and the fixed part of the
// VS_VERSIONINFO block. Portable, so that the native build reads the versions of
// the simulators' files too.
//
// Every offset and size in the file is checked against the bytes given before
// it is used: a truncated, damaged or hostile file gives false, never a read
// outside the buffer, and the walk is bounded (three levels, entries counted
// from the directory's own size), so that no file makes it loop.
#include <cstddef>
#include <cstdint>

#include "platform/SystemInfo.h"

namespace platform {

// The file version (most significant pair, then least significant pair) of the
// PE image in `data`; false, with `out` all 0, when there is none.
bool peFileVersion(const std::uint8_t* data, std::size_t size, ProgramVersion& out);

}  // namespace platform
