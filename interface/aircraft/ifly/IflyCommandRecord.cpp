#include "interface/aircraft/ifly/IflyCommandRecord.h"

#include <atomic>
#include <bit>
#include <thread>

#include "interface/aircraft/ifly/IflySdk.h"
#include "interface/base/Log.h"
#include "platform/Clock.h"

namespace {

constexpr const char* kTag = "IFLY737";

// The record's fields as 32-bit words, each read and written whole: the add-on
// runs in another process and writes the value at any time.
std::atomic_ref<std::uint32_t> word(std::uint8_t* record, std::size_t offset) {
    return std::atomic_ref<std::uint32_t>(*reinterpret_cast<std::uint32_t*>(record + offset));
}

// The record holds little-endian words; so does every machine this runs on.
static_assert(std::endian::native == std::endian::little);

}  // namespace

IflyCommandRecord::IflyCommandRecord(std::uint8_t* record, Clock clock) : record_(record), clock_(std::move(clock)) {}

std::uint32_t IflyCommandRecord::now() const { return clock_ ? clock_() : platform::tickCount(); }

bool IflyCommandRecord::free() const {
    if (!record_) return false;
    const std::uint64_t low = word(record_, ifly::kCommandValue).load(std::memory_order_acquire);
    const std::uint64_t high = word(record_, ifly::kCommandValue + 4).load(std::memory_order_acquire);
    return std::bit_cast<double>(high << 32 | low) == 0.0;
}

IflyCommandRecord::Result IflyCommandRecord::post(std::uint32_t command) {
    if (!record_) return Result::NoRecord;
    if (!free()) {
        if (stalled_) {
            ++dropped_;
            return Result::Dropped;
        }
        const std::uint32_t start = now();
        while (!free()) {
            if (now() - start >= kTakeLimitMs) {
                stalled_ = true;
                dropped_ = 1;
                writeLog(kTag, "The add-on did not take a command within %u ms: commands are dropped until it takes "
                               "one again",
                         static_cast<unsigned>(kTakeLimitMs));
                return Result::Dropped;
            }
            std::this_thread::yield();
        }
    }
    if (stalled_) {
        writeLog(kTag, "The add-on takes commands again (%u commands refused while it did not)", static_cast<unsigned>(dropped_));
        stalled_ = false;
        dropped_ = 0;
    }
    // In address order, the value's high half last: the add-on never sees a
    // non-zero value beside a stale command number.
    const std::uint64_t one = std::bit_cast<std::uint64_t>(1.0);
    word(record_, ifly::kCommandNumber).store(command, std::memory_order_relaxed);
    word(record_, ifly::kCommandValue).store(static_cast<std::uint32_t>(one), std::memory_order_release);
    word(record_, ifly::kCommandValue + 4).store(static_cast<std::uint32_t>(one >> 32), std::memory_order_release);
    std::this_thread::yield();
    return Result::Posted;
}
