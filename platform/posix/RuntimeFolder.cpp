/*
 * Picks the runtime folder from the environment or the user id, creates it if needed, and returns
 * its path only after checking its type, owner and permissions.
 */
#include "platform/posix/RuntimeFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/Dialogs.h"

namespace platform::posix {

std::string runtimeFolder() {
    std::string folder;
    if (const char* own = std::getenv("KR_RUNTIME_DIR"); own && *own) {
        folder = own;
    } else if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg) {
        folder = std::string(xdg) + "/kestrova";
    } else {
        folder = "/tmp/kestrova-" + std::to_string(getuid());
    }
    // An existing folder is no error here; the checks below decide on it.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        reportDiagnostic("platform", ("cannot create the runtime folder " + folder).c_str());
        return {};
    }
    struct stat st{};
    // lstat does not follow a symbolic link, so a link in the folder's place fails the directory
    // test.
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        reportDiagnostic("platform", ("runtime folder not private to this user: " + folder).c_str());
        return {};
    }
    return folder;
}

}  // namespace platform::posix
