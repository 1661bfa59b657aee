// Named shared memory as POSIX shm objects: see platform/SharedMemory.h.
#include "platform/SharedMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {

namespace {

// "/" + prefix + name; empty when either part would leave the one-level namespace.
std::string objectName(const char* name) {
    // With the prefix "t-", the name "abc" becomes "/t-abc". The slash search starts at 1 to skip
    // the leading one. Callers treat an empty result as failure.
    if (!name || !*name) return {};
    const char* prefix = std::getenv("KR_SHM_PREFIX");
    std::string full = std::string("/") + (prefix ? prefix : "") + name;
    if (full.find('/', 1) != std::string::npos || full.size() > 250) return {};
    return full;
}

// Maps `size` bytes of `fd` when the object is this user's and large enough.
std::uint8_t* mapObject(int fd, std::size_t size, int protection = PROT_READ | PROT_WRITE) {
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) return nullptr;
    // Touching a mapped page that lies wholly past the object's end raises SIGBUS, so an object
    // shorter than the requested view is refused.
    if (static_cast<std::size_t>(st.st_size) < size) return nullptr;
    void* p = mmap(nullptr, size, protection, MAP_SHARED, fd, 0);
    return p == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(p);
}

}  // namespace

// The target's own mapping is released first. Clearing the source leaves one owner, so the view is
// not unmapped twice.
SharedMemory& SharedMemory::operator=(SharedMemory&& other) noexcept {
    if (this != &other) {
        close();
        view_ = other.view_;
        size_ = other.size_;
        handle_ = other.handle_;
        other.view_ = nullptr;
        other.size_ = 0;
        other.handle_ = 0;
    }
    return *this;
}

// Opens the object or creates it. A reused object keeps its contents and is not shrunk; added
// bytes read as zero.
bool SharedMemory::create(const char* name, std::size_t size) {
    close();
    std::string full = objectName(name);
    if (full.empty() || size == 0) return false;
    int fd = shm_open(full.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    struct stat st{};
    // A block left by an earlier run is reused; one that is too small grows.
    if (fstat(fd, &st) == 0 && st.st_uid == getuid() && static_cast<std::size_t>(st.st_size) < size)
        (void)!ftruncate(fd, static_cast<off_t>(size));
    // The result of ftruncate can be ignored because mapObject checks the size again and refuses
    // an object that did not grow.
    view_ = mapObject(fd, size);
    ::close(fd);  // the mapping keeps the object
    if (!view_) return false;
    size_ = size;
    return true;
}

// Without O_CREAT a missing object is a failure, as is one smaller than `size`.
bool SharedMemory::open(const char* name, std::size_t size) {
    close();
    std::string full = objectName(name);
    if (full.empty() || size == 0) return false;
    int fd = shm_open(full.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0);
    if (fd < 0) return false;
    view_ = mapObject(fd, size);
    ::close(fd);
    if (!view_) return false;
    size_ = size;
    return true;
}

// The view is mapped with PROT_READ alone, so a write through it faults.
bool SharedMemory::openReadOnly(const char* name, std::size_t size) {
    close();
    std::string full = objectName(name);
    if (full.empty() || size == 0) return false;
    int fd = shm_open(full.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0);
    if (fd < 0) return false;
    view_ = mapObject(fd, size, PROT_READ);
    ::close(fd);
    if (!view_) return false;
    size_ = size;
    return true;
}

// O_EXCL makes this fail when the name already exists. That early return comes before the unlink
// below, so an object made by someone else keeps its name; only one created here is removed on
// failure.
bool SharedMemory::createNew(const char* name, std::size_t size) {
    close();
    std::string full = objectName(name);
    if (full.empty() || size == 0) return false;
    int fd = shm_open(full.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    if (ftruncate(fd, static_cast<off_t>(size)) == 0) view_ = mapObject(fd, size);
    ::close(fd);
    if (!view_) {
        shm_unlink(full.c_str());
        return false;
    }
    size_ = size;
    return true;
}

// Takes away the name only. Views already mapped stay valid until they are unmapped.
void SharedMemory::remove(const char* name) {
    std::string full = objectName(name);
    if (!full.empty()) shm_unlink(full.c_str());
}

// May be called repeatedly. `size_` must be the length that was mapped, since munmap needs it; the
// opening methods set it only once `view_` is valid.
void SharedMemory::close() {
    if (view_) munmap(view_, size_);
    view_ = nullptr;
    size_ = 0;
}

}  // namespace platform
