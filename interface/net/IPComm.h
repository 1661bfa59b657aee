#pragma once
// One device connection: an accepted TCP socket and the reader thread that watches
// it. The reader takes the device's descriptor (its first message), answers text
// keep-alives ("KA" -> "KA\n"), splits text traffic into a ring of short lines and
// notices the end of the connection, which it reports through `onEnded`. Whatever
// it receives for the device object it reports through `onData`, so that the main
// loop can wake for it instead of looking every millisecond.
//
// Waiting for the descriptor costs no thread of the connection's own: until its
// first bytes come, the connection is watched by a DescriptorWatch, one thread for
// any number of connections. When bytes come the watch receives them (the
// descriptor) and starts the reader, which goes on exactly as if it had received
// them itself. When nothing comes (the wait ran out, the device closed or the
// connection failed first, or the connection is being ended) the watch does on its
// own thread what the reader would have done: the same log lines, `onDescriptor`,
// and, for a connection being ended, the wait for the device's close and the end
// (kCloseWaitMs at most). Only a connection that stays in use after a wait without
// descriptor gets its reader then, for its ordinary traffic.
//
// One socket, two consumers. Only the reader thread ever receives from the socket.
// What it receives after the descriptor goes to exactly one consumer, chosen by how
// the device object uses the connection:
//   - until the device object first calls readLine or read, the connection is
//     undecided: segments are kept whole, in arrival order, in a bounded queue;
//     only a segment beginning with "KA" is answered at once (no message of the
//     binary panel protocols begins with the byte 'K');
//   - the first readLine makes it a text connection: the kept segments are split into
//     lines as if they had just arrived, and so is everything after;
//   - the first read makes it a binary connection: the kept segments and everything
//     after go to read, byte for byte, with no keep-alive or line handling.
// A binary read never blocks the core cycle: it takes what the reader already holds
// (waiting at most the read wait, 0 by default) and reports "nothing yet" apart
// from "connection over". When the queue is full the reader stops receiving until
// the device reads, so TCP holds the rest: no byte is dropped. Text goes through
// the same queue into the ring of lines: a line keeps its first 15 characters; a
// line whose line feed has not come yet waits for it, whatever segments TCP cut
// the stream into; when 63 lines wait, the rest stays in the queue, and when the
// queue is full the reader stops receiving until the device reads a line. Every
// line a device sends is handed out once, in order.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>

#include <memory>

#include "interface/base/Thread.h"
#include "interface/net/Comm.h"
#include "interface/net/DescriptorWatch.h"
#include "platform/SocketWake.h"
#include "platform/Sockets.h"
#include "platform/Threading.h"

class IPComm : public Comm, public Thread, private DescriptorWatch::Client {
public:
    static constexpr int kLineSlots = 64;
    static constexpr int kLineSize = 16;  // 15 characters and the terminator
    static constexpr int kSegmentSize = 511;
    static constexpr int kQueueChunks = 16;
    static constexpr std::uint32_t kDescriptorWaitMs = 10000;
    // close() waits this long for the device to close its side before it ends the
    // connection itself; a device that never answers must not hang the main thread.
    static constexpr std::uint32_t kCloseWaitMs = 1000;
    // A device that stops reading cannot block a write for longer than this.
    static constexpr std::uint32_t kSendTimeoutMs = 2000;

    // `onEnded` runs on the reader thread (or the watch's, for a connection that
    // ended before it had a reader) when the connection has ended (the device
    // closed it, it failed, or close() cut it); `onData` runs on the reader thread
    // whenever bytes or lines for the device object came in.
    explicit IPComm(std::function<void()> onEnded = {}, std::function<void()> onData = {});
    ~IPComm() override;

    // The watch that waits for the descriptor (see above); before begin. Without
    // one, the connection makes a watch of its own.
    void watchWith(DescriptorWatch* watch) { watch_ = watch; }
    // Takes ownership of `socket` (0 or invalid: returns 0 and takes nothing) and
    // gives it to the watch without waiting for anything: the descriptor is waited
    // for up to the descriptor wait (10 s), and then, whether it came or not,
    // `onDescriptor` is called (on the reader's thread when the descriptor came,
    // else on the watch's; deviceName and `descriptor` tell what came). 0 for a
    // real socket when the watch could not take it (it has stopped, or no thread
    // could be had) or on a second begin; the socket is closed then. When no
    // reader thread can be had once the descriptor came, the connection ends
    // without a word, as if begin had failed.
    int begin(platform::SocketHandle socket, std::function<void()> onDescriptor);
    // The device name of the descriptor: cut before "alias" (see open).
    void deviceName(char* out, std::size_t outSize);
    // begin, then the wait for the descriptor (up to 10 s). When it returns 0 for a
    // real socket (no reader thread to be had, or a second open) it has closed it.
    // `descriptorOut` receives the device name: the descriptor cut before "alias".
    // A descriptor that comes after the wait ended is treated as ordinary traffic.
    int open(platform::SocketHandle socket, char* descriptorOut, std::size_t outSize) override;
    // Ends the connection: refuses further reads and writes, shuts the socket down
    // for sending (the device sees the end of the stream), and waits until the reader
    // ended (the device closed its side, or kCloseWaitMs passed and the connection was
    // cut). At once when the device already went away. Returns 1.
    int close() override;
    // The same without the wait: the reader ends the connection on its own, when
    // the device closes its side or at the latest kCloseWaitMs later, and then
    // logs that the socket is closed. A close() that follows waits for that end.
    void beginClose() override;
    // Any thread, also while open() waits for the descriptor: ends the connection
    // at once (open then returns with what it has). For a program that stops.
    void abort();
    // Binary traffic. Results: 1 with `count` > 0: bytes, never more than one
    // received segment; 1 with `count` 0: the device closed; 1 with `count` -1: the
    // connection failed; 0 with `count` 0: nothing has arrived (a quiet device);
    // -1 (count untouched): close() was called. On a text connection: 0, count 0.
    int read(void* buffer, int size, int& count) override;
    // Text traffic: 1 and the oldest waiting line, or 0 and length 0 when none waits.
    // Main thread only.
    int readLine(char* buffer, int size, int& length) override;
    // One send under the write lock. 0 after close() (nothing sent); otherwise 1 with
    // the bytes sent, or -1, in `count`.
    int write(const void* data, int length, int& count) override;
    // The connection is being watched or its reader is still running.
    bool isConnected() override;
    bool inputWaiting() override;
    void setReadWait(std::uint32_t ms) override { readWaitMs_.store(ms); }

    int socketNumber() const { return socketNumber_; }
    // Nothing runs for the connection any more, nor will: neither the watch nor a
    // reader (also when begin failed or was never called). Then only the owner uses
    // the object, and destroying it waits for nobody.
    bool over() const { return !watched_.load() && (!started() || hasEnded()); }
    // Lines received and not yet read.
    int waitingLines();
    // Received segments kept for the device object's first read or readLine, or
    // not yet taken by its reads.
    int queuedSegments();
    // Shortens the descriptor wait of open() (tests).
    void setDescriptorWait(std::uint32_t ms) { descriptorWaitMs_ = ms; }

    int run() override;

private:
    enum class Framing : std::uint8_t { Undecided, Text, Binary };
    struct Chunk {
        std::uint8_t bytes[kSegmentSize + 1];
        int length = 0;
        int offset = 0;
    };

    // What the watch handed on to the reader.
    enum class Handoff : std::uint8_t { Descriptor, Traffic };

    // The watch's turn (DescriptorWatch::Client).
    DescriptorWatch::Next watchEvent(DescriptorWatch::Event event) override;
    void watchReleased() override;
    // The watch's turns after a wait that brought no descriptor, while the
    // connection is being ended: what comes is dropped until the device closes,
    // kCloseWaitMs passed, or the connection is cut.
    DescriptorWatch::Next closingTurn(DescriptorWatch::Event event);
    // Starts the reader for what the watch hands on; without a thread the
    // connection ends silently.
    void handOn(Handoff handoff);
    // The descriptor step: `count` > 0 bytes in `buffer` (one byte of room after
    // them) are the descriptor, else none came. Logs the connection, calls
    // onDescriptor.
    void takeDescriptor(std::uint8_t* buffer, int count);
    // One receive of at most 511 bytes for the reader: 1 with the receive's result
    // in `count`; 0 when the connection is being ended. Waits, without receiving,
    // while the queue for the device has no room.
    int receiveSegment(std::uint8_t* buffer, int& count);
    void deliver(std::uint8_t* buffer, int count);
    // Moves queued text into the ring, line by line, while the ring has room; true
    // when a queue slot came free. `mutex` held.
    bool splitQueuedText();
    void disconnected(int count);
    void wake();

    // The line ring, the framing, the queue and the reader's end: guarded by `mutex`.
    char lines_[kLineSlots][kLineSize] = {};
    int writeIndex_ = 0;
    int readIndex_ = 0;
    // The line being received: its kept characters, and whether a 0 byte ended
    // what is kept of it.
    char partial_[kLineSize] = {};
    int partialLength_ = 0;
    bool partialEnded_ = false;
    Framing framing_ = Framing::Undecided;
    Chunk chunks_[kQueueChunks];
    int chunkHead_ = 0;
    int chunkCount_ = 0;
    bool descriptorTaken_ = false;
    bool readerEnded_ = false;
    int endCount_ = 0;
    std::condition_variable dataArrived_;
    std::condition_variable roomFreed_;

    // The socket: received from by the reader only; written, shut down and closed
    // under `writeLock`, so that a socket closed by the reader is never used again.
    platform::Socket socket_;
    bool socketOpen_ = false;
    int socketNumber_ = 0;
    int lastError_ = 0;  // reader only
    platform::Mutex writeLock;
    // Ends the reader's wait on the socket when the connection is being ended.
    platform::SocketWake socketWake_;

    std::atomic<bool> readerRunning{false};
    std::atomic<bool> closing{false};
    bool closed_ = false;  // the owner's thread
    std::atomic<std::uint32_t> closeStartedAt_{0};  // tick count when the close began
    std::atomic<bool> closeBegun_{false};           // set after closeStartedAt_
    platform::Semaphore descriptorReady{0};
    std::atomic<std::uint32_t> readWaitMs_{0};
    std::uint32_t descriptorWaitMs_ = kDescriptorWaitMs;

    // The watch and the hand-over to the reader.
    std::atomic<bool> begun_{false};
    DescriptorWatch* watch_ = nullptr;
    std::unique_ptr<DescriptorWatch> ownWatch_;
    // Set by begin, cleared (under `mutex`, with `released_`) when the watch has
    // let the connection go; the destructor waits for that.
    std::atomic<bool> watched_{false};
    std::condition_variable released_;
    std::uint32_t acceptedAt_ = 0;        // tick count at begin
    platform::Ipv4Endpoint peer_;         // asked for at begin
    bool watchClosing_ = false;           // the watch's turns only
    Handoff handoff_ = Handoff::Descriptor;  // written by the watch before the reader starts
    std::uint8_t firstSegment_[kSegmentSize + 1] = {};
    int firstCount_ = 0;
    // The thread id that the connection's "ThreaProc" and "Disconnected" lines give:
    // the reader's, or the watch's when it did the descriptor step.
    std::atomic<std::uint32_t> logId_{0};
    const std::function<void()> onEnded_;
    const std::function<void()> onData_;
    std::function<void()> onDescriptor_;
};
