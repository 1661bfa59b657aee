/*
 * Plays an FSUIPC connection whose reads and writes are queued and take effect together at the
 * exchange. Pending writes land in memory before the queued reads copy out of it, so a read queued
 * with a write to the same offset gets the new value. Connecting must succeed before anything is
 * queued or exchanged, and a read's destination must stay valid until the exchange fills it. The
 * calls that act are logged before their outcome is decided, so refused ones count too.
 */
#pragma once
// An FSUIPC connection for tests: offset memory in a map, a log of every call.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "interface/simlink/FSUIPC.h"

class FakeFSUIPC : public FSUIPC {
public:
    std::map<std::uint32_t, std::uint8_t> memory;  // byte per offset
    std::vector<std::string> calls;
    bool connectFails = false;
    bool exchangeFails = false;
    bool connected = false;

    void put(std::uint32_t offset, std::uint32_t value, int size) {
        // Low byte first: put(0x100, 0x0A0B, 2) stores 0x0B at 0x100 and 0x0A at 0x101. A size
        // above 4 would shift a 32-bit value too far, which is undefined.
        for (int i = 0; i < size; ++i) memory[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    int count(const std::string& prefix) const {
        int n = 0;
        // rfind starting at 0 can match only at the very beginning, so this is a prefix test:
        // "read 10" also counts "read 100 4".
        for (const auto& c : calls) n += c.rfind(prefix, 0) == 0;
        return n;
    }

    int ipcConnect(std::uint32_t simulator, int* result) override {
        calls.push_back("connect " + std::to_string(simulator));
        // The comma stores the code through result and then returns 0; result is written on both
        // paths and must not be null.
        if (connectFails) return *result = FSUIPC_ERR_NOFS, 0;
        connected = true;
        return *result = FSUIPC_OK, 1;
    }
    int ipcQueueRead(std::uint32_t offset, std::uint32_t size, void* destination, int* result) override {
        calls.push_back("read " + std::to_string(offset) + " " + std::to_string(size));
        if (!connected) return *result = FSUIPC_ERR_NOTOPEN, 0;
        reads.push_back({offset, size, static_cast<std::uint8_t*>(destination)});
        return *result = FSUIPC_OK, 1;
    }
    int ipcQueueWrite(std::uint32_t offset, std::uint32_t size, const void* source, int* result) override {
        std::uint32_t v = 0;
        // The log shows at most the first four bytes; a shorter write leaves the upper bytes of v
        // at 0. All bytes of a longer one are still queued below.
        std::memcpy(&v, source, size < 4 ? size : 4);
        calls.push_back("write " + std::to_string(offset) + " " + std::to_string(size) + " = " + std::to_string(v));
        if (!connected) return *result = FSUIPC_ERR_NOTOPEN, 0;
        // The bytes are copied now, so the caller may reuse its buffer before the exchange. Of two
        // writes to one offset the later wins.
        for (std::uint32_t i = 0; i < size; ++i) pendingWrites[offset + i] = static_cast<const std::uint8_t*>(source)[i];
        return *result = FSUIPC_OK, 1;
    }
    int ipcExchange(int* result) override {
        calls.push_back("exchange");
        if (!connected) return *result = FSUIPC_ERR_NOTOPEN, 0;
        if (exchangeFails) {
            // A failed exchange drops what was queued, so a later successful one does not apply it
            // after all.
            reads.clear();
            pendingWrites.clear();
            return *result = FSUIPC_ERR_TIMEOUT, 0;
        }
        for (auto& [at, b] : pendingWrites) memory[at] = b;
        // An offset never stored reads as 0; asking count first keeps the lookup from adding an
        // entry to memory.
        for (auto& r : reads)
            for (std::uint32_t i = 0; i < r.size; ++i) r.destination[i] = memory.count(r.offset + i) ? memory[r.offset + i] : 0;
        reads.clear();
        pendingWrites.clear();
        return *result = FSUIPC_OK, 1;
    }
    void ipcDisconnect() override {
        calls.push_back("disconnect");
        connected = false;
    }
    bool ipcConnected() const override { return connected; }

private:
    struct Read {
        std::uint32_t offset, size;
        std::uint8_t* destination;
    };
    std::vector<Read> reads;
    std::map<std::uint32_t, std::uint8_t> pendingWrites;
};
