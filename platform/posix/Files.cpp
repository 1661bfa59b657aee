#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/Files.h"

namespace platform {

bool fileExists(const char* path) {
    struct stat st{};
    return path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool folderExists(const char* path) {
    struct stat st{};
    return path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// The entries of `path` that are folders (or, with `folders` false, plain files), in name order.
std::vector<std::string> entriesOf(const char* path, bool folders) {
    std::vector<std::string> names;
    DIR* dir = path ? opendir(path) : nullptr;
    if (!dir) return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string full = joinPath(path, name);
        if (folders ? folderExists(full.c_str()) : fileExists(full.c_str())) names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::vector<std::string> subfolders(const char* path) { return entriesOf(path, true); }

std::vector<std::string> filesIn(const char* path) { return entriesOf(path, false); }

bool createFolder(const char* path) {
    if (!path) return false;
    if (mkdir(path, 0755) == 0) return true;
    return errno == EEXIST && folderExists(path);
}

bool copyFile(const char* from, const char* to, bool failIfExists) {
    int in = open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC);
    int out = open(to, flags, 0644);
    if (out < 0) {
        close(in);
        return false;
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    close(in);
    if (close(out) != 0) ok = false;
    return ok;
}

bool writeFileDurably(const char* path, const std::string& bytes) {
    if (!path) return false;
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    ok = ok && fsync(fd) == 0;
    const int error = errno;
    if (close(fd) != 0) ok = false;
    if (!ok) errno = error;
    return ok;
}

bool replaceFile(const char* from, const char* to) { return from && to && std::rename(from, to) == 0; }

bool removeFile(const char* path) { return path && (unlink(path) == 0 || errno == ENOENT); }

std::uint32_t lastFileError() { return static_cast<std::uint32_t>(errno); }

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + '/' + name;
}

std::string tempFolder() {
    const char* dir = std::getenv("TMPDIR");
    std::string result = (dir && *dir) ? dir : "/tmp";
    if (result.back() != '/') result += '/';
    return result;
}

char pathSeparator() { return '/'; }

std::string executablePath() {
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return std::string(buffer, static_cast<size_t>(n));
}

}  // namespace platform
