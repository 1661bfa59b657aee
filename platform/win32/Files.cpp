/*
 * Wraps the Windows calls for checking, listing, writing and moving files, and builds paths.
 * Failures come back as false or an empty result; lastFileError then gives the reason, if no other
 * Windows call came between. writeFileDurably empties its target first, so a caller who must keep
 * the old content until the new is on disk writes under another name and then calls replaceFile.
 */
#include <windows.h>

#include <algorithm>

#include "platform/Files.h"

namespace platform {

bool fileExists(const char* path) {
    DWORD a = path ? GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool folderExists(const char* path) {
    DWORD a = path ? GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
    // The invalid value has all bits set, the directory bit too, so it must be ruled out first.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

// The entries of `path` that are folders (or, with `folders` false, plain files), in name order.
std::vector<std::string> entriesOf(const char* path, bool folders) {
    std::vector<std::string> names;
    if (!path) return names;
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA(joinPath(path, "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        if (((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == folders) names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // The search order depends on the file system. This sort goes by byte value, so "B" comes
    // before "a".
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::vector<std::string> subfolders(const char* path) { return entriesOf(path, true); }

std::vector<std::string> filesIn(const char* path) { return entriesOf(path, false); }

bool createFolder(const char* path) {
    if (!path) return false;
    if (CreateDirectoryA(path, nullptr)) return true;
    // A plain file of that name gives the same error, hence the second test.
    return GetLastError() == ERROR_ALREADY_EXISTS && folderExists(path);
}

bool copyFile(const char* from, const char* to, bool failIfExists) {
    return CopyFileA(from, to, failIfExists ? TRUE : FALSE) != 0;
}

bool writeFileDurably(const char* path, const std::string& bytes) {
    if (!path) return false;
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        // At most 1 MiB per call, which also fits a DWORD: 2.5 MiB goes out as 1, 1 and 0.5.
        DWORD chunk = static_cast<DWORD>(bytes.size() - done > 0x100000 ? 0x100000 : bytes.size() - done);
        DWORD written = 0;
        ok = WriteFile(file, bytes.data() + done, chunk, &written, nullptr) && written == chunk;
        done += written;
    }
    ok = ok && FlushFileBuffers(file);
    // Saved because CloseHandle could overwrite it.
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (!ok) SetLastError(error);
    return ok;
}

bool replaceFile(const char* from, const char* to) {
    // Without MOVEFILE_COPY_ALLOWED, a move to another volume fails.
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// A file that is already gone counts as removed.
bool removeFile(const char* path) { return DeleteFileA(path) != 0 || GetLastError() == ERROR_FILE_NOT_FOUND; }

std::uint32_t lastFileError() { return GetLastError(); }

std::string joinPath(const std::string& folder, const std::string& name) {
    // An empty folder gives the bare name; a separator in front would point to the drive's root.
    if (folder.empty() || folder.back() == '\\' || folder.back() == '/') return folder + name;
    return folder + '\\' + name;
}

std::string tempFolder() {
    char buffer[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof buffer, buffer);
    if (n == 0 || n > MAX_PATH) return ".\\";
    return std::string(buffer, n);
}

char pathSeparator() { return '\\'; }

std::string executablePath() {
    char buffer[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    // A full buffer means that the path was cut off.
    if (n == 0 || n >= sizeof buffer) return {};
    return std::string(buffer, n);
}

}  // namespace platform
