#pragma once
// The private-profile ("ini") settings file with the Windows semantics:
// section and key names compare without regard to case, a missing key reads as
// the default, writing creates the file, the section and the key as needed and
// changes a present value in place, leaving every other byte of the file as it was.
#include <cstddef>

namespace platform {

// Copies the value (or `defaultValue`) into `buffer`, cut to size - 1 characters
// and zero-terminated; returns the number of characters copied.
std::size_t getProfileString(const char* section, const char* key, const char* defaultValue,
                             char* buffer, std::size_t size, const char* file);

// Returns true when the file holds the value afterwards.
bool writeProfileString(const char* section, const char* key, const char* value, const char* file);

}  // namespace platform
