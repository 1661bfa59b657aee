/*
 * Passes single requests to the simulator's module through a mapped block and waits for each
 * answer by polling. OpenModuleChannel must have mapped the block first, otherwise ModuleRequest
 * returns 0 at once. ModuleRequest fills in command, argument and value, and only then changes the
 * status byte, which hands them over; ConnectModuleChannel and WriteModuleVariable are built on
 * it.
 */
#include "interface/simlink/ModuleChannel.h"

#include <atomic>
#include <cstring>

#include "interface/base/Log.h"
#include "interface/tokens/OutputDecoding.h"
#include "platform/ByteOrder.h"
#include "platform/Clock.h"

namespace {
// The status byte is shared with another process: every access to it is atomic,
// and the other fields are published and taken with it.
std::atomic_ref<std::uint8_t> statusOf(std::uint8_t* block) { return std::atomic_ref<std::uint8_t>(block[0]); }
}  // namespace

int ModuleChannel::OpenModuleChannel() {
    if (!memory_.isOpen() && !memory_.create(kName, kSize)) return 0;
    return (statusOf(memory_.data()).load(std::memory_order_acquire) & kPresent) ? 1 : 0;
}

int ModuleChannel::ModuleRequest(int operation, int argumentKind, std::uint32_t number, const char* text,
                                 double* value) {
    if (!memory_.isOpen()) return 0;
    std::uint8_t* block = memory_.data();
    // Writing operation 2 with argument kind 3 over an old command of 0x80 gives 0x80 | 0x02 |
    // 0x30 = 0xB2.
    block[kCommand] = static_cast<std::uint8_t>((block[kCommand] & 0x80) | (operation & 0x0F) |
                                                (argumentKind & 0x07) << 4);
    if (argumentKind == kText) {
        std::size_t n = text ? std::strlen(text) : 0;
        // Longer text is cut to 31 characters, so the closing zero lands at 5 + 31 = 36 at the
        // latest, just before the value at 37.
        if (n > kMaxText) n = kMaxText;
        if (n) std::memcpy(block + kArgument, text, n);
        block[kArgument + n] = 0;
    } else {
        platform::putU32(block + kArgument, number);
    }
    if (operation == kWrite) platform::putF64(block + kValue, value ? *value : 0.0);

    auto status = statusOf(block);
    std::uint8_t old = status.load(std::memory_order_relaxed);
    // The module may change its own bits meanwhile; a failed exchange reloads `old`, so they are
    // kept. From 0x05 (present, answered) the byte becomes 0x03. The release half of the ordering
    // publishes the fields written above.
    while (!status.compare_exchange_weak(old, static_cast<std::uint8_t>((old & ~kAnswered) | kPosted),
                                         std::memory_order_acq_rel)) {
    }
    const std::uint32_t start = platform::tickCount();
    for (;;) {
        platform::sleepMs(1);
        if (status.load(std::memory_order_acquire) & kAnswered) break;
        // On a timeout `value` keeps what the caller had in it.
        if (platform::tickCount() - start >= kAnswerLimitMs) return 0;
    }
    if (operation == kRead && value) *value = platform::getF64(block + kValue);
    return 1;
}

int ModuleChannel::ConnectModuleChannel() {
    int present = OpenModuleChannel();
    writeLog("FSComm", present ? "KRIPC OK" : "Not able to find KRIPC");
    const std::uint32_t sent = platform::tickCount();
    double value = static_cast<double>(sent);
    ModuleRequest(kWrite, kNumber, kEchoVariable, nullptr, &value);
    // Cleared so that an unanswered read is logged as 0 and not as the tick count just sent.
    value = 0;
    ModuleRequest(kRead, kNumber, kEchoVariable, nullptr, &value);
    // Both as the same 32 bits, so that a tick count past 2^31 still reads back equal.
    writeLog("FSComm", "KRIPC ping, sent %d, received %d", static_cast<int>(sent),
             static_cast<int>(truncateToRaw(value)));
    return present;
}

int ModuleChannel::WriteModuleVariable(const char* name, double value) {
    return ModuleRequest(kWrite, kText, 0, name, &value);
}
