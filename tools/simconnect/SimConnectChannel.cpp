/*
 * Carries frames between two processes through two byte rings in one shared memory, and builds and
 * parses the fields inside those frames. put copies a length and the bytes into a ring, then
 * publishes the new write count; take reads that count, copies the frame out and publishes the
 * read count, which gives the room back. FrameWriter appends fields to a byte vector, and
 * FrameReader must read them in the same order, since nothing in a frame names its fields.
 */
#include "tools/simconnect/SimConnectChannel.h"

#include <atomic>
#include <chrono>
#include <cstring>

#include "platform/ByteOrder.h"

namespace {
constexpr std::size_t kWrite = 0, kRead = 4;
}

bool SimConnectChannel::create(const char* name) {
    if (!memory_.createNew(name, kMemorySize)) return false;
    platform::putU32(memory_.data(), kMagic);
    setClientState(ClientOpen);
    return true;
}

bool SimConnectChannel::open(const char* name) {
    if (!memory_.open(name, kMemorySize)) return false;
    // A memory without the magic is closed again, so a failed open leaves isOpen false.
    if (platform::getU32(memory_.data()) != kMagic) {
        memory_.close();
        return false;
    }
    return true;
}

// Gives 0 while no memory is open, so serverState then reads as ServerWaiting. Offsets must be
// multiples of four, because atomic_ref needs an aligned word.
std::uint32_t SimConnectChannel::load(std::size_t offset) const {
    if (!memory_.isOpen()) return 0;
    auto* word = reinterpret_cast<std::uint32_t*>(memory_.data() + offset);
    return std::atomic_ref<std::uint32_t>(*word).load(std::memory_order_acquire);
}

void SimConnectChannel::store(std::size_t offset, std::uint32_t value) {
    if (!memory_.isOpen()) return;
    auto* word = reinterpret_cast<std::uint32_t*>(memory_.data() + offset);
    std::atomic_ref<std::uint32_t>(*word).store(value, std::memory_order_release);
}

bool SimConnectChannel::put(std::size_t header, std::size_t data, const std::vector<std::uint8_t>& frame) {
    if (!memory_.isOpen() || frame.size() > kMaxFrame) return false;
    const std::uint32_t written = load(header + kWrite);
    const std::uint32_t read = load(header + kRead);
    // The counts run on freely and wrap at 2^32, so the unsigned difference stays right: written 5
    // and read 0xFFFFFFFD give 8 bytes used. The ring size divides 2^32, so positions modulo it
    // also stay continuous across the wrap.
    const std::uint32_t used = written - read;
    const auto length = static_cast<std::uint32_t>(frame.size());
    // The first test keeps the subtraction from wrapping. With 131060 bytes used, 12 are free,
    // which just fits a frame of 8 bytes and its length.
    if (used > kRingSize || kRingSize - used < 4 + length) return false;
    std::uint8_t* ring = memory_.data() + data;
    std::uint8_t head[4];
    platform::putU32(head, length);
    std::uint32_t at = written;
    for (std::uint8_t b : head) ring[at++ % kRingSize] = b;
    for (std::uint8_t b : frame) ring[at++ % kRingSize] = b;
    // Must come after the copying: the release makes the bytes visible to the reader that acquires
    // this count.
    store(header + kWrite, at);
    return true;
}

bool SimConnectChannel::take(std::size_t header, std::size_t data, std::vector<std::uint8_t>& out) {
    if (!memory_.isOpen()) return false;
    const std::uint32_t written = load(header + kWrite);
    std::uint32_t read = load(header + kRead);
    const std::uint32_t used = written - read;
    if (used < 4 || used > kRingSize) return false;
    const std::uint8_t* ring = memory_.data() + data;
    std::uint8_t head[4];
    for (std::uint8_t& b : head) b = ring[read++ % kRingSize];
    const std::uint32_t length = platform::getU32(head);
    if (length > kMaxFrame || length > used - 4) {
        // A damaged ring: drop what is in it rather than read garbage.
        store(header + kRead, written);
        return false;
    }
    out.resize(length);
    for (std::uint8_t& b : out) b = ring[read++ % kRingSize];
    store(header + kRead, read);
    return true;
}

FrameWriter& FrameWriter::u32(std::uint32_t v) {
    std::uint8_t b[4];
    platform::putU32(b, v);
    bytes_.insert(bytes_.end(), b, b + 4);
    return *this;
}

FrameWriter& FrameWriter::u64(std::uint64_t v) {
    // The low half goes first, the order in which FrameReader::u64 joins the halves.
    u32(static_cast<std::uint32_t>(v));
    return u32(static_cast<std::uint32_t>(v >> 32));
}

FrameWriter& FrameWriter::f32(float v) {
    std::uint8_t b[4];
    platform::putF32(b, v);
    bytes_.insert(bytes_.end(), b, b + 4);
    return *this;
}

FrameWriter& FrameWriter::f64(double v) {
    std::uint8_t b[8];
    platform::putF64(b, v);
    bytes_.insert(bytes_.end(), b, b + 8);
    return *this;
}

FrameWriter& FrameWriter::text(const char* s) {
    const auto n = static_cast<std::uint32_t>(s ? std::strlen(s) : 0);
    u32(n);
    if (n) bytes_.insert(bytes_.end(), s, s + n);
    return *this;
}

// Null data gives a length of 0 whatever the size, so the length and the bytes that follow agree.
FrameWriter& FrameWriter::blob(const void* data, std::uint32_t size) {
    u32(data ? size : 0);
    return raw(data, data ? size : 0);
}

FrameWriter& FrameWriter::raw(const void* data, std::uint32_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (p && size) bytes_.insert(bytes_.end(), p, p + size);
    return *this;
}

FrameWriter& FrameWriter::fixedText(const char* s, std::uint32_t size) {
    std::size_t start = bytes_.size();
    bytes_.resize(start + size, 0);
    std::size_t n = s ? std::strlen(s) : 0;
    if (n > size - 1) n = size - 1;
    if (n) std::memcpy(&bytes_[start], s, n);
    return *this;
}

void FrameWriter::patchU32(std::size_t offset, std::uint32_t v) {
    if (offset + 4 <= bytes_.size()) platform::putU32(&bytes_[offset], v);
}

bool FrameReader::u32(std::uint32_t& v) {
    if (size_ - at_ < 4 || at_ > size_) return false;
    v = platform::getU32(data_ + at_);
    at_ += 4;
    return true;
}

// A failure on the high half leaves v alone but has already used up the low half.
bool FrameReader::u64(std::uint64_t& v) {
    std::uint32_t low = 0, high = 0;
    if (!u32(low) || !u32(high)) return false;
    v = static_cast<std::uint64_t>(high) << 32 | low;
    return true;
}

bool FrameReader::f32(float& v) {
    std::uint32_t bits = 0;
    if (!u32(bits)) return false;
    v = std::bit_cast<float>(bits);
    return true;
}

bool FrameReader::f64(double& v) {
    std::uint64_t bits = 0;
    if (!u64(bits)) return false;
    v = std::bit_cast<double>(bits);
    return true;
}

bool FrameReader::skip(std::size_t n) {
    if (at_ > size_ || n > size_ - at_) return false;
    at_ += n;
    return true;
}

bool FrameReader::text(std::string& s) {
    std::uint32_t n = 0;
    // The subtraction runs only after u32 has succeeded, so at_ is within size_ and it can't wrap.
    if (!u32(n) || n > size_ - at_) return false;
    s.assign(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return true;
}

bool FrameReader::blob(std::vector<std::uint8_t>& out) {
    std::uint32_t n = 0;
    if (!u32(n) || n > size_ - at_) return false;
    out.assign(data_ + at_, data_ + at_ + n);
    at_ += n;
    return true;
}

std::string SimConnectChannel::dataEventName(const char* memoryName) {
    return std::string(memoryName ? memoryName : "") + ":data";
}

// A steady clock has no calendar origin, so only differences between stamps mean anything.
std::uint64_t SimConnectChannel::callStamp() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}
