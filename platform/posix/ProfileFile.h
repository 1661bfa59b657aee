#pragma once
// The settings-file engine of the POSIX backend: the file is kept as raw text;
// reads look values up, writes splice a single line so that every other byte of
// the file stays as it was.
#include <optional>
#include <string>

namespace platform::posix {

// The value of `key` in `section` of `text`, or nothing when either is absent.
// Names compare without regard to ASCII case; blanks around names and values are
// dropped, and one pair of quotes around a value is removed, as Windows does.
std::optional<std::string> profileLookup(const std::string& text, const char* section, const char* key);

// `text` with `key` in `section` set to `value` (created as needed), or with the
// key removed when `value` is null, or the whole section removed when `key` is null.
std::string profileUpdate(const std::string& text, const char* section, const char* key,
                          const char* value);

bool readWholeFile(const char* path, std::string& out);
// Writes through a temporary file and a rename, so a crash never leaves half a file.
bool replaceWholeFile(const char* path, const std::string& text);

}  // namespace platform::posix
