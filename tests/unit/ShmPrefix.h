#pragma once
// A private name prefix for shared memory (KR_SHM_PREFIX) for the life of the
// object; the blocks made under it are removed at the end.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

class ShmPrefix {
public:
    ShmPrefix() {
        static int counter = 0;
        prefix_ = "krtest-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + "-";
        setenv("KR_SHM_PREFIX", prefix_.c_str(), 1);
    }
    ~ShmPrefix() {
        for (const char* name : {"KRCPFILEMAP", "block", "small"}) shm_unlink(("/" + prefix_ + name).c_str());
        unsetenv("KR_SHM_PREFIX");
    }
    ShmPrefix(const ShmPrefix&) = delete;
    ShmPrefix& operator=(const ShmPrefix&) = delete;
    const std::string& prefix() const { return prefix_; }

private:
    std::string prefix_;
};
