#include <windows.h>

#include "platform/SharedMemory.h"

namespace platform {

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

namespace {

// A read-write mapping backed by the page file; an existing one of that name is opened.
HANDLE pageFileMapping(const char* name, std::size_t size) {
    return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                              static_cast<DWORD>(static_cast<unsigned long long>(size) >> 32),
                              static_cast<DWORD>(size), name);
}

// Maps all `size` bytes; closes the mapping when that fails (an existing mapping
// that is smaller does).
std::uint8_t* mapAllOrClose(HANDLE mapping, std::size_t size, DWORD access = FILE_MAP_ALL_ACCESS) {
    void* p = MapViewOfFile(mapping, access, 0, 0, size);
    if (!p) CloseHandle(mapping);
    return static_cast<std::uint8_t*>(p);
}

}  // namespace

bool SharedMemory::create(const char* name, std::size_t size) {
    close();
    if (!name || !*name || size == 0) return false;
    HANDLE mapping = pageFileMapping(name, size);
    if (!mapping) return false;
    view_ = mapAllOrClose(mapping, size);
    if (!view_) return false;
    handle_ = reinterpret_cast<std::uintptr_t>(mapping);
    size_ = size;
    return true;
}

bool SharedMemory::open(const char* name, std::size_t size) {
    close();
    if (!name || !*name || size == 0) return false;
    HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name);
    if (!mapping) return false;
    view_ = mapAllOrClose(mapping, size);
    if (!view_) return false;
    handle_ = reinterpret_cast<std::uintptr_t>(mapping);
    size_ = size;
    return true;
}

bool SharedMemory::openReadOnly(const char* name, std::size_t size) {
    close();
    if (!name || !*name || size == 0) return false;
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
    if (!mapping) return false;
    view_ = mapAllOrClose(mapping, size, FILE_MAP_READ);
    if (!view_) return false;
    handle_ = reinterpret_cast<std::uintptr_t>(mapping);
    size_ = size;
    return true;
}

bool SharedMemory::createNew(const char* name, std::size_t size) {
    close();
    if (!name || !*name || size == 0) return false;
    HANDLE mapping = pageFileMapping(name, size);
    if (!mapping) return false;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mapping);
        return false;
    }
    view_ = mapAllOrClose(mapping, size);
    if (!view_) return false;
    handle_ = reinterpret_cast<std::uintptr_t>(mapping);
    size_ = size;
    return true;
}

void SharedMemory::remove(const char*) {}

void SharedMemory::close() {
    if (view_) UnmapViewOfFile(view_);
    if (handle_) CloseHandle(reinterpret_cast<HANDLE>(handle_));
    view_ = nullptr;
    handle_ = 0;
    size_ = 0;
}

}  // namespace platform
