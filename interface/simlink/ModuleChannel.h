#pragma once
// KRIPC: the request/answer channel to our own module inside the simulator,
// over the shared memory "KRIPCFILEMAP" (3649 bytes):
//   0   u8   status: bit 0 module present (module), bit 1 request posted (this
//            side), bit 2 request answered (module)
//   4   u8   command: bits 0-3 operation (1 read, 2 write), bits 4-6 argument
//            kind (1 a 32-bit number, 3 a text); bit 7 is left alone
//   5        argument: u32, or a zero-terminated text of at most 31 characters
//   37  f64  value: written with a write, read back after a read
// The module performs a posted request and then sets bit 2 and clears bit 1.
// This side clears bit 2 when it posts, so that an answer to an earlier request
// is never taken for the answer to this one.
#include <cstdint>

#include "platform/SharedMemory.h"

class ModuleChannel {
public:
    static constexpr const char* kName = "KRIPCFILEMAP";
    static constexpr std::size_t kSize = 3649;
    static constexpr std::size_t kStatus = 0, kCommand = 4, kArgument = 5, kValue = 37;
    static constexpr std::size_t kMaxText = 31;
    static constexpr std::uint8_t kPresent = 0x01, kPosted = 0x02, kAnswered = 0x04;
    static constexpr int kRead = 1, kWrite = 2;
    static constexpr int kNumber = 1, kNumberAlike = 2, kText = 3;
    static constexpr std::uint32_t kAnswerLimitMs = 100;
    // The module's echo variable: a write stores the value, a read gives it back.
    static constexpr std::uint32_t kEchoVariable = 1;

    // Creates or opens the memory and maps it; 1 when the module is present.
    int OpenModuleChannel();
    // Posts one request and waits up to 100 ms for its answer; 1 when answered.
    // `argument` is a 32-bit number (kind 1 or 2) or a text (kind 3); a read
    // fills `value`.
    int ModuleRequest(int operation, int argumentKind, std::uint32_t number, const char* text, double* value);
    // Opens, logs the module's presence and pings it through the echo variable;
    // the presence (tag "FSComm").
    int ConnectModuleChannel();
    // Writes a named module variable; 1 when answered.
    int WriteModuleVariable(const char* name, double value);

    bool isOpen() const { return memory_.isOpen(); }

private:
    platform::SharedMemory memory_;
};
