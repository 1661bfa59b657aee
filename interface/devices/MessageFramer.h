#pragma once
// Cuts the byte stream of a binary panel's connection into whole messages.
//
// TCP keeps no message boundaries: one receive may hold several messages or part
// of one. The framer keeps the bytes of an incomplete message until the rest
// arrives, so every message reaches the device whole. A reply that the device
// waits for may arrive behind other messages (a keep-alive, a switch change);
// those are held, in order, and handed to the next event read instead of being
// lost.
#include <cstdint>

class Comm;

class MessageFramer {
public:
    static constexpr int kMaxMessage = 16;
    static constexpr int kHeldMessages = 32;

    // Length of the message that begins with `first`; `context` is the caller's
    // input message length (only the second generation's rule needs it).
    using LengthRule = int (*)(std::uint8_t first, int context);

    explicit MessageFramer(LengthRule rule) : rule_(rule) {}

    // The next whole message from the stream into `out` (`length` bytes), waiting
    // at most `waitMs` for it. 1: a message; 0: none complete yet; -1: the
    // connection is over (the device closed it, it failed, or it is being closed).
    int readStream(Comm& comm, std::uint8_t* out, int& length, int context, std::uint32_t waitMs);
    // The oldest held message if there is one, else readStream.
    int read(Comm& comm, std::uint8_t* out, int& length, int context, std::uint32_t waitMs);
    // Keeps a message for a later read; the oldest goes when the room is full.
    void hold(const std::uint8_t* message, int length);
    int held() const { return heldCount_; }

private:
    int messageLength(int context) const;

    LengthRule rule_;
    std::uint8_t buffer_[4 * kMaxMessage] = {};
    int buffered_ = 0;
    struct Held {
        std::uint8_t bytes[kMaxMessage];
        int length;
    };
    Held held_[kHeldMessages] = {};
    int heldFirst_ = 0;
    int heldCount_ = 0;
};
