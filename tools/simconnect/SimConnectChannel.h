#pragma once
// The connection between our SimConnect library (in the client's process) and
// the simulator emulator: one named shared memory per connection, created by
// the library and opened by the emulator, holding two rings of frames.
//
//   0   u32  magic "KRSC"
//   4   u32  client state: 1 open, 2 closed
//   8   u32  server state: 0 waiting, 1 accepted, 2 gone (the simulator quit)
//   12  u32  heartbeat: the emulator counts it up while it runs
//   16  ring to the server: u32 write count, u32 read count
//   24  ring to the client: u32 write count, u32 read count
//   32  data of the ring to the server, then data of the ring to the client
//
// A frame is a u32 length and that many bytes. Calls to the server start with
// the function's number (its position in simconnect::kFunctionNames) and the
// moment of the call (u64, microseconds of the steady clock, see callStamp), and
// carry their arguments field by field (u32, f32, texts and data as a u32 length
// and the bytes); frames to the client are SimConnect messages as the dispatch
// routine receives them. One frame to the server is no call: kDataTaken (u32),
// the moment the client's process got a data message (u64, as callStamp) and
// the message's request id (u32), sent once the client's dispatch routine has
// been handed it. Each ring has one writer and one reader; the counts
// are published with release and taken with acquire.
//
// The library finds the emulator's window (class "FS98MAIN") and sends it the
// registered message "KrSimConnect:Open" with a global atom of the memory's
// name in wParam; the answer 1 means accepted. When the client gave
// SimConnect_Open an event, the library also makes the named event
// dataEventName(memory name) before it asks; the emulator raises it whenever it
// has put messages for the client, and the library then raises the client's event.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/SharedMemory.h"

class SimConnectChannel {
public:
    static constexpr std::uint32_t kMagic = 0x4353524B;
    static constexpr std::uint32_t kRingSize = 1u << 17;
    static constexpr std::size_t kMemorySize = 32 + 2 * static_cast<std::size_t>(kRingSize);
    static constexpr std::uint32_t kMaxFrame = 16384;
    static constexpr const char* kOpenMessage = "KrSimConnect:Open";
    // The number of the frame that tells when a data message reached the client.
    static constexpr std::uint32_t kDataTaken = 0x100;

    enum : std::uint32_t { ClientOpen = 1, ClientClosed = 2 };
    enum : std::uint32_t { ServerWaiting = 0, ServerAccepted = 1, ServerGone = 2 };

    // The name of the event that says "messages for the client are waiting".
    static std::string dataEventName(const char* memoryName);
    // The steady clock in microseconds, as calls carry it.
    static std::uint64_t callStamp();

    // The library's side: a new memory of that name.
    bool create(const char* name);
    // The emulator's side: the memory the library made.
    bool open(const char* name);
    void close() { memory_.close(); }
    bool isOpen() const { return memory_.isOpen(); }

    // Frames: false when the ring has no room (or the frame is too long).
    bool sendToServer(const std::vector<std::uint8_t>& frame) { return put(16, 32, frame); }
    bool sendToClient(const std::vector<std::uint8_t>& frame) { return put(24, 32 + kRingSize, frame); }
    // One waiting frame into `out`; false when none is waiting.
    bool takeForServer(std::vector<std::uint8_t>& out) { return take(16, 32, out); }
    bool takeForClient(std::vector<std::uint8_t>& out) { return take(24, 32 + kRingSize, out); }

    std::uint32_t clientState() const { return load(4); }
    void setClientState(std::uint32_t s) { store(4, s); }
    std::uint32_t serverState() const { return load(8); }
    void setServerState(std::uint32_t s) { store(8, s); }
    std::uint32_t heartbeat() const { return load(12); }
    void beat() { store(12, load(12) + 1); }

private:
    std::uint32_t load(std::size_t offset) const;
    void store(std::size_t offset, std::uint32_t value);
    bool put(std::size_t header, std::size_t data, const std::vector<std::uint8_t>& frame);
    bool take(std::size_t header, std::size_t data, std::vector<std::uint8_t>& out);

    platform::SharedMemory memory_;
};

// Field-by-field frame building and reading.
class FrameWriter {
public:
    FrameWriter& u32(std::uint32_t v);
    FrameWriter& u64(std::uint64_t v);
    FrameWriter& f32(float v);
    FrameWriter& f64(double v);
    FrameWriter& text(const char* s);  // null is an empty text
    FrameWriter& blob(const void* data, std::uint32_t size);
    FrameWriter& raw(const void* data, std::uint32_t size);  // bytes without a length
    // A fixed-size zero-padded text field (message layouts), cut to size - 1.
    FrameWriter& fixedText(const char* s, std::uint32_t size);
    // Writes `v` at `offset` of what was built so far (message sizes).
    void patchU32(std::size_t offset, std::uint32_t v);
    std::vector<std::uint8_t>& bytes() { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

class FrameReader {
public:
    FrameReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool u32(std::uint32_t& v);
    bool u64(std::uint64_t& v);
    bool f32(float& v);
    bool f64(double& v);
    bool text(std::string& s);
    bool blob(std::vector<std::uint8_t>& out);
    // Passes over `n` bytes.
    bool skip(std::size_t n);

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};
