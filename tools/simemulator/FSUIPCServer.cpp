/*
 * Walks the chain of records in the client's shared memory, copying reads out of the simulator's
 * offsets and writes into them, until a record with id 0 ends it. Records are carried out as they
 * are met, so those before a refused one keep their effect.
 */
#include "tools/simemulator/FSUIPCServer.h"

#include <cstring>

#include "platform/Atoms.h"
#include "platform/ByteOrder.h"

std::intptr_t FSUIPCServer::process(std::uintptr_t atom) {
    char name[platform::kMaxAtomName + 1] = {};
    if (!platform::globalAtomName(static_cast<platform::Atom>(atom), name, sizeof name)) return kRefused;
    // Opened for this exchange only: holding a client's memory would keep its
    // name alive (Windows) or keep a removed one (POSIX) for a later client.
    platform::SharedMemory memory;
    if (!memory.open(name, kMemorySize)) return kRefused;
    std::uint8_t* m = memory.data();
    std::uint32_t at = 0;
    for (;;) {
        if (at + 4 > kBatchLimit) return kRefused;
        const std::uint32_t id = platform::getU32(m + at);
        if (id == 0) return 1;
        if (at + 12 > kBatchLimit) return kRefused;
        const std::uint32_t offset = platform::getU32(m + at + 4);
        const std::uint32_t size = platform::getU32(m + at + 8);
        // A read record (id 1) has a 16-byte header, a write record 12: a 4-byte read at 0 has its
        // data at 16 and the next record at 20.
        const std::uint32_t dataAt = at + (id == 1 ? 16 : 12);
        // size is bounded by itself first, so that the sum cannot wrap round.
        if (size > kBatchLimit || dataAt + size > kBatchLimit) return kRefused;
        if (offset > EmulatedSimulator::kOffsetSpace || size > EmulatedSimulator::kOffsetSpace - offset) return kRefused;
        if (id == 1) {
            std::memcpy(m + dataAt, sim_.offsets.data() + offset, size);
        } else if (id == 2) {
            std::memcpy(sim_.offsets.data() + offset, m + dataAt, size);
            std::uint32_t shown = 0;
            for (std::uint32_t i = 0; i < size && i < 4; ++i) shown |= static_cast<std::uint32_t>(m[dataAt + i]) << (8 * i);
            EmulatedSimulator::say("fsuipc write 0x%04X %u = %u", static_cast<unsigned>(offset), static_cast<unsigned>(size),
                           static_cast<unsigned>(shown));
        } else {
            return kRefused;
        }
        at = dataAt + size;
    }
}
