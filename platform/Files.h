#pragma once
// File and folder services on plain paths (the program uses relative paths
// below its installation folder, which is the current directory).
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

bool fileExists(const char* path);
bool folderExists(const char* path);
// Creates one folder; true when it exists afterwards (an existing folder is fine).
bool createFolder(const char* path);
// Copies `from` over `to`; with `failIfExists` an existing `to` is left alone and
// the copy fails.
bool copyFile(const char* from, const char* to, bool failIfExists);
// Writes `bytes` as the whole content of `path` (created or emptied) and asks the
// system to put it on the disk before returning; false when any step fails.
bool writeFileDurably(const char* path, const std::string& bytes);
// Puts `from` in the place of `to` in one step, replacing `to` if it exists
// (Windows: MoveFileEx with replacement, written through; POSIX: rename). Both
// must lie on one volume: a reader sees the old file or the new one, never a
// part of either.
bool replaceFile(const char* from, const char* to);
// Deletes a file; true when it is gone.
bool removeFile(const char* path);
// The system's error number of the file operation that failed last on this
// thread (GetLastError / errno).
std::uint32_t lastFileError();
// `folder` followed by `name` with one separator between them: a folder that
// already ends in a separator ("C:\FSX\") gets none added.
std::string joinPath(const std::string& folder, const std::string& name);
// The user's temporary folder, ending in the path separator.
std::string tempFolder();
// The separator used in paths this program builds ("\\" on Windows, "/" on POSIX).
char pathSeparator();
// The names of the folders directly inside `path`, in name order ("." and ".."
// left out); empty when it cannot be read.
std::vector<std::string> subfolders(const char* path);
// The names of the plain files directly inside `path`, in name order; empty
// when it cannot be read.
std::vector<std::string> filesIn(const char* path);
// Full path of the running program file.
std::string executablePath();

}  // namespace platform
