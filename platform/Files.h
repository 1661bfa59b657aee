#pragma once
// File and folder services on plain paths (the program uses relative paths
// below its installation folder, which is the current directory).
#include <string>

namespace platform {

bool fileExists(const char* path);
bool folderExists(const char* path);
// Creates one folder; true when it exists afterwards (an existing folder is fine).
bool createFolder(const char* path);
// Copies `from` over `to`; with `failIfExists` an existing `to` is left alone and
// the copy fails.
bool copyFile(const char* from, const char* to, bool failIfExists);
// The user's temporary folder, ending in the path separator.
std::string tempFolder();
// The separator used in paths this program builds ("\\" on Windows, "/" on POSIX).
char pathSeparator();
// Full path of the running program file.
std::string executablePath();

}  // namespace platform
