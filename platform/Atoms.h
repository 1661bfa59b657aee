#pragma once
// The session's name tables: global atoms (a number standing for a text that
// another process can look up) and registered window messages (one number per
// name, the same in every process that registers it).
//
// Windows: GlobalAddAtom and its family, RegisterWindowMessage.
// POSIX: the same tables as files in the per-user runtime folder (see
// platform/Window.h), changed under a file lock; numbers are 0xC000 to 0xFFFF
// and names compare without regard to letter case, as on Windows. An atom is
// counted: every add takes a reference, every delete gives one back, and the
// number is free again when none is left.
#include <cstdint>

namespace platform {

using Atom = std::uint16_t;  // 0 = none

// Longest name either table accepts.
inline constexpr int kMaxAtomName = 255;

// Adds (or takes another reference to) the atom for `name`; 0 on failure, for
// an empty name or one longer than kMaxAtomName.
Atom addGlobalAtom(const char* name);
// The atom for `name` without taking a reference; 0 when there is none.
Atom findGlobalAtom(const char* name);
// Copies the atom's name, cut to `size` - 1 characters; returns the length
// copied, 0 when the atom does not exist.
int globalAtomName(Atom atom, char* buffer, int size);
// Gives one reference back; false when the atom did not exist.
bool deleteGlobalAtom(Atom atom);

// The message number for `name`, 0xC000 to 0xFFFF; 0 on failure.
std::uint32_t registerWindowMessage(const char* name);

}  // namespace platform
