/*
 * Collects received bytes in a small buffer and cuts them into messages whose length the device's
 * rule derives from the first byte. readStream works on the connection, while read first empties
 * the ring that hold fills. The caller's output buffer needs room for kMaxMessage bytes.
 */
#include "interface/devices/MessageFramer.h"

#include <cstring>

#include "interface/net/Comm.h"
#include "platform/Clock.h"

int MessageFramer::messageLength(int context) const {
    // A length of 0 would consume nothing and return empty messages forever; one above 16 would
    // overrun the held slots.
    int n = rule_(buffer_[0], context);
    if (n < 1) n = 1;
    if (n > kMaxMessage) n = kMaxMessage;
    return n;
}

int MessageFramer::readStream(Comm& comm, std::uint8_t* out, int& length, int context, std::uint32_t waitMs) {
    length = 0;
    const std::uint32_t start = platform::tickCount();
    for (bool tried = false;; tried = true) {
        if (buffered_ > 0) {
            const int need = messageLength(context);
            if (buffered_ >= need) {
                std::memcpy(out, buffer_, static_cast<std::size_t>(need));
                buffered_ -= need;
                std::memmove(buffer_, buffer_ + need, static_cast<std::size_t>(buffered_));
                length = need;
                return 1;
            }
        }
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
        // gives 32.
        const std::uint32_t waited = platform::tickCount() - start;
        // At least one read is tried, even with a wait of 0. Bytes of an unfinished message stay
        // buffered for the next call.
        if (tried && waited >= waitMs) return 0;
        // Only the rest of the wait, so a message arriving in pieces cannot stretch it: 30 of 100
        // used leaves 70.
        comm.setReadWait(waited >= waitMs ? 0 : waitMs - waited);
        int count = 0;
        // Fewer than 16 bytes are buffered here, so at least 49 of the 64 are free.
        const int result = comm.read(buffer_ + buffered_, static_cast<int>(sizeof buffer_) - buffered_, count);
        if (result == -1) return -1;                // being closed
        if (result == 1 && count <= 0) return -1;   // closed by the device, or failed
        if (result == 1) buffered_ += count;
        else if (waited >= waitMs) return 0;        // nothing within the wait
    }
}

int MessageFramer::read(Comm& comm, std::uint8_t* out, int& length, int context, std::uint32_t waitMs) {
    if (heldCount_ > 0) {
        const Held& h = held_[heldFirst_];
        std::memcpy(out, h.bytes, static_cast<std::size_t>(h.length));
        length = h.length;
        heldFirst_ = (heldFirst_ + 1) % kHeldMessages;
        --heldCount_;
        return 1;
    }
    return readStream(comm, out, length, context, waitMs);
}

void MessageFramer::hold(const std::uint8_t* message, int length) {
    if (length <= 0) return;
    if (length > kMaxMessage) length = kMaxMessage;
    if (heldCount_ == kHeldMessages) {
        heldFirst_ = (heldFirst_ + 1) % kHeldMessages;
        --heldCount_;
    }
    // The slot wraps around the ring: first 30 with 5 held gives 35 % 32 = 3.
    Held& h = held_[(heldFirst_ + heldCount_) % kHeldMessages];
    std::memcpy(h.bytes, message, static_cast<std::size_t>(length));
    h.length = length;
    ++heldCount_;
}
