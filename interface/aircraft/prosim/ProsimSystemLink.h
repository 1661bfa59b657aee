#pragma once
// The link to ProSim737's system service (127.0.0.1:8091): a worker thread that
// finds the ProSim737 System program by its window, connects, and hands what it
// receives to the main thread one chunk at a time; the main thread sends encoder
// steps the other way ("EFIS1_BARO_ENC=-2\r\n").
//
// A connection that breaks is noticed (the end of the stream or an error) and
// the thread connects again, once a second, until the service is back.
//
// Hand-off: one chunk of at most 511 bytes. The reader fills it only when the
// main thread has taken the last one, and the main thread never waits for it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "interface/aircraft/prosim/ProsimConnection.h"
#include "interface/base/Thread.h"
#include "platform/Sockets.h"

class ProsimSystemLink : public Thread {
public:
    static constexpr std::uint16_t kPort = 8091;
    static constexpr std::size_t kChunkBytes = 512;  // one receive of at most 511 bytes and its terminator
    static constexpr const char* kWindowTitle = "ProSim737 System";

    explicit ProsimSystemLink(platform::Ipv4Endpoint service = platform::loopbackAddress(kPort));
    ~ProsimSystemLink() override;

    int run() override;

    // --- Main thread ---

    // Takes the chunk the reader left, if any: true and its text in `text`.
    bool takeChunk(std::string& text);
    // Sends "name=steps\r\n"; a step sent while the service is not connected is
    // lost (0).
    int sendEncoder(const char* name, int steps);
    bool connected() const { return connection_.connected(); }
    bool detected() const { return detected_.load(); }

private:
    void receive(platform::SocketHandle s);
    bool pause(std::uint32_t ms) const;
    bool ending() const { return endRequested() || !isRunning(); }

    ProsimConnection connection_;
    std::atomic<bool> detected_{false};
    // The hand-off: the text's first byte is published last, so that a main
    // thread that sees it sees the whole text.
    std::atomic<char> first_{'\0'};
    char rest_[kChunkBytes - 1] = {};
};

// Walks a chunk of the system service's text line by line (lines end with CR
// LF): for every line "name=value" calls `onValue` with the name and the value
// as a number (0 when it is not one); lines beginning "G_" and lines without '='
// are skipped.
void walkSystemText(std::string_view text, const std::function<void(std::string_view name, float value)>& onValue);
