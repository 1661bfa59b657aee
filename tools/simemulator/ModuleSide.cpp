/*
 * Answers requests that a client posts in a shared memory block, using the emulator's own
 * variables as the store. start() must succeed first; until then poll() and setPresent() do
 * nothing. Each poll() handles at most one request: it decodes the command byte, finds the
 * variable, moves the value and then flips the status bits. While the present bit is clear, a
 * posted request stays unanswered.
 */
#include "tools/simemulator/ModuleSide.h"

#include <atomic>
#include <cstring>
#include <string>

#include "interface/simlink/ModuleChannel.h"
#include "platform/ByteOrder.h"

namespace {
std::atomic_ref<std::uint8_t> statusOf(std::uint8_t* block) { return std::atomic_ref<std::uint8_t>(block[0]); }
}  // namespace

bool ModuleSide::start() {
    if (!memory_.create(ModuleChannel::kName, ModuleChannel::kSize)) return false;
    statusOf(memory_.data()).store(ModuleChannel::kPresent, std::memory_order_release);
    return true;
}

void ModuleSide::setPresent(bool present) {
    if (!memory_.isOpen()) return;
    // Atomic bit operations change the present bit alone, so a posted or answered bit set at the
    // same moment is not lost.
    auto status = statusOf(memory_.data());
    if (present)
        status.fetch_or(ModuleChannel::kPresent, std::memory_order_acq_rel);
    else
        status.fetch_and(static_cast<std::uint8_t>(~ModuleChannel::kPresent), std::memory_order_acq_rel);
}

void ModuleSide::poll() {
    if (!memory_.isOpen()) return;
    std::uint8_t* block = memory_.data();
    auto status = statusOf(block);
    const std::uint8_t s = status.load(std::memory_order_acquire);
    if (!(s & ModuleChannel::kPresent) || !(s & ModuleChannel::kPosted)) return;

    ++sim_.moduleRequests;
    // The low four bits are the operation and the next three the kind: 0x12 would be operation 2,
    // kind 1.
    const int operation = block[ModuleChannel::kCommand] & 0x0F;
    const int kind = (block[ModuleChannel::kCommand] >> 4) & 0x07;
    double* slot = nullptr;
    std::string name;
    if (kind == ModuleChannel::kText) {
        // One zeroed byte more than the field, so a name that fills it still ends.
        char text[ModuleChannel::kMaxText + 1] = {};
        std::memcpy(text, block + ModuleChannel::kArgument, ModuleChannel::kMaxText);
        name = text;
        slot = &sim_.moduleNames[name];
    } else {
        slot = &sim_.moduleNumbers[platform::getU32(block + ModuleChannel::kArgument)];
    }
    if (operation == ModuleChannel::kWrite) {
        *slot = platform::getF64(block + ModuleChannel::kValue);
        if (!name.empty()) EmulatedSimulator::say("module write %s = %g", name.c_str(), *slot);
    } else if (operation == ModuleChannel::kRead) {
        platform::putF64(block + ModuleChannel::kValue, *slot);
    }
    // The value must be in place before this step. Posted is cleared and answered set in one
    // exchange, which retries with the fresh byte if another bit changed meanwhile.
    std::uint8_t old = status.load(std::memory_order_relaxed);
    while (!status.compare_exchange_weak(
        old, static_cast<std::uint8_t>((old & ~ModuleChannel::kPosted) | ModuleChannel::kAnswered),
        std::memory_order_acq_rel)) {
    }
}
