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

std::uint8_t* mapAll(HANDLE mapping, std::size_t size) {
    void* p = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, size);
    return static_cast<std::uint8_t*>(p);
}

}  // namespace

bool SharedMemory::create(const char* name, std::size_t size) {
    close();
    if (!name || !*name || size == 0) return false;
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                        static_cast<DWORD>(static_cast<unsigned long long>(size) >> 32),
                                        static_cast<DWORD>(size), name);
    if (!mapping) return false;
    view_ = mapAll(mapping, size);  // fails when an existing mapping is smaller
    if (!view_) {
        CloseHandle(mapping);
        return false;
    }
    handle_ = reinterpret_cast<std::uintptr_t>(mapping);
    size_ = size;
    return true;
}

bool SharedMemory::open(const char* name, std::size_t size) {
    close();
    if (!name || !*name || size == 0) return false;
    HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name);
    if (!mapping) return false;
    view_ = mapAll(mapping, size);
    if (!view_) {
        CloseHandle(mapping);
        return false;
    }
    handle_ = reinterpret_cast<std::uintptr_t>(mapping);
    size_ = size;
    return true;
}

bool SharedMemory::createNew(const char* name, std::size_t size) {
    close();
    if (!name || !*name || size == 0) return false;
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                        static_cast<DWORD>(static_cast<unsigned long long>(size) >> 32),
                                        static_cast<DWORD>(size), name);
    if (!mapping) return false;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mapping);
        return false;
    }
    view_ = mapAll(mapping, size);
    if (!view_) {
        CloseHandle(mapping);
        return false;
    }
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
