#pragma once
// Named shared memory between the program's own processes.
//
// Windows: a page-file-backed file mapping of that name (CreateFileMapping,
// OpenFileMapping), mapped whole with full access.
// POSIX: a shm_open object named "/" + $KR_SHM_PREFIX + name (the prefix is
// empty when unset; tests set it so that parallel runs never meet each other or
// a running program). The object is private to this user (mode 0600, and an
// object of another user is refused). Like a Windows mapping that a reader still
// holds, the object outlives its creator, so a reader left open keeps seeing the
// block of the creator's next run; a creator finds it again under the same name.
#include <cstddef>
#include <cstdint>

namespace platform {

class SharedMemory {
public:
    SharedMemory() = default;
    ~SharedMemory() { close(); }
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;
    SharedMemory(SharedMemory&& other) noexcept { *this = static_cast<SharedMemory&&>(other); }
    SharedMemory& operator=(SharedMemory&& other) noexcept;

    // Creates the named block of `size` bytes, or opens it when it exists already
    // (its content is kept). A new block reads as zeros. False on failure.
    bool create(const char* name, std::size_t size);
    // Opens an existing block; false when there is none or it is smaller than `size`.
    bool open(const char* name, std::size_t size);
    // The same, mapped for reading only: a write through data() faults instead of
    // changing another program's block.
    bool openReadOnly(const char* name, std::size_t size);
    // Creates a new block of `size` bytes (zeroed); false when one of that name
    // exists already.
    bool createNew(const char* name, std::size_t size);
    // Lets the name go: POSIX removes the object (the mappings that are open keep
    // working); Windows mappings vanish with their last handle, so nothing to do.
    static void remove(const char* name);
    void close();

    bool isOpen() const { return view_ != nullptr; }
    std::uint8_t* data() const { return view_; }
    std::size_t size() const { return size_; }

private:
    std::uint8_t* view_ = nullptr;
    std::size_t size_ = 0;
    std::uintptr_t handle_ = 0;  // Windows: the mapping handle
};

}  // namespace platform
