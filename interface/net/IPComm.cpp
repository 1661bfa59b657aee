#include "interface/net/IPComm.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "interface/base/Log.h"
#include "platform/Clock.h"

namespace {

bool isKeepAlive(const std::uint8_t* bytes, int count) { return count >= 2 && bytes[0] == 'K' && bytes[1] == 'A'; }

// Length of the text in `text`, looking at no more than `limit` bytes.
std::size_t textLength(const void* text, std::size_t limit) {
    const void* end = std::memchr(text, 0, limit);
    return end ? static_cast<std::size_t>(static_cast<const char*>(end) - static_cast<const char*>(text)) : limit;
}

}  // namespace

IPComm::IPComm(std::function<void()> onEnded, std::function<void()> onData)
    : onEnded_(std::move(onEnded)), onData_(std::move(onData)) {}

IPComm::~IPComm() {
    if (watched_.load()) {
        // No reader yet: the watch ends the connection, as the reader would on an
        // abort, and lets it go.
        requestEnd();
        {
            platform::LockGuard lock(writeLock);
            if (socketOpen_) platform::shutdownSocket(socket_.get(), platform::ShutdownHow::Both);
        }
        wake();
    }
    {
        // Also when the watch is letting it go just now: its last touch is done
        // once this lock is had.
        std::unique_lock<platform::Mutex> lock(mutex);
        released_.wait(lock, [this] { return !watched_.load(); });
    }
    if (started()) {
        requestEnd();
        {
            platform::LockGuard lock(writeLock);
            if (socketOpen_) platform::shutdownSocket(socket_.get(), platform::ShutdownHow::Both);
        }
        wake();
        finish();
    }
}

void IPComm::wake() {
    { platform::LockGuard lock(mutex); }
    roomFreed_.notify_all();
    dataArrived_.notify_all();
    socketWake_.raise();
    // A connection still watched gets its turn at once (it was begun on this
    // object's thread, or the watch is already done with it).
    if (watched_.load()) watch_->wake(this);
}

int IPComm::begin(platform::SocketHandle socket, std::function<void()> onDescriptor) {
    if (socket == 0 || socket == platform::kInvalidSocket) return 0;
    if (begun_.exchange(true)) {  // one connection per object; the caller does not keep the socket
        platform::closeSocket(socket);
        return 0;
    }
    socket_ = platform::Socket(socket);
    socketOpen_ = true;
    socketNumber_ = static_cast<int>(socket);
    onDescriptor_ = std::move(onDescriptor);
    platform::setSendTimeout(socket, kSendTimeoutMs);
    platform::peerEndpoint(socket, peer_);
    if (!watch_) {
        ownWatch_ = std::make_unique<DescriptorWatch>();
        watch_ = ownWatch_.get();
    }
    acceptedAt_ = platform::tickCount();
    // Before the watch has it: close() right after open must wait for its end.
    readerRunning.store(true);
    watched_.store(true);
    const std::uint32_t wait = descriptorWaitMs_ == 0 ? platform::kWaitForever : descriptorWaitMs_;
    if (!watch_->add(this, socket, wait)) {
        watched_.store(false);
        readerRunning.store(false);
        platform::LockGuard lock(writeLock);
        socket_.close();
        socketOpen_ = false;
        return 0;
    }
    return 1;
}

int IPComm::open(platform::SocketHandle socket, char* descriptorOut, std::size_t outSize) {
    if (!begin(socket, {})) return 0;
    // The reader gives the descriptor, or gives up on it, within the wait; the
    // margin covers a reader slow to start.
    descriptorReady.acquire(descriptorWaitMs_ + kCloseWaitMs);
    deviceName(descriptorOut, outSize);
    return 1;
}

void IPComm::deviceName(char* out, std::size_t outSize) {
    if (!out || outSize == 0) return;
    {
        platform::LockGuard lock(mutex);
        std::size_t n = textLength(descriptor, sizeof descriptor);
        if (n > outSize - 1) n = outSize - 1;
        std::memcpy(out, descriptor, n);
        out[n] = 0;
    }
    // The device manager matches the device name alone; the identification fields
    // after it stay in `descriptor` for the text devices.
    if (char* alias = std::strstr(out, "alias")) {
        if (alias == out)
            out[0] = 0;
        else
            alias[-1] = 0;
    }
}

int IPComm::close() {
    beginClose();
    // The reader ends the connection within kCloseWaitMs (and the time it takes to
    // notice); the wait is bounded all the same.
    const std::uint32_t start = platform::tickCount();
    while (readerRunning.load() && platform::tickCount() - start < 2 * kCloseWaitMs) platform::sleepMs(1);
    if (readerRunning.load()) abort();
    while (readerRunning.load()) platform::sleepMs(1);
    return 1;
}

void IPComm::beginClose() {
    if (closed_) return;
    closed_ = true;
    closeStartedAt_.store(platform::tickCount());
    closeBegun_.store(true);
    bool over = false;
    {
        platform::LockGuard lock(mutex);
        closing.store(true);
        over = readerEnded_ || !begun_.load();
    }
    alive.store(false);  // the device object is done with it
    writeLog("IPComm", "Shutting down socket : %d ", socketNumber_);
    {
        platform::LockGuard lock(writeLock);
        if (socketOpen_) platform::shutdownSocket(socket_.get(), platform::ShutdownHow::Send);
    }
    wake();
    // Else the reader says so when it has ended.
    if (over) writeLog("IPComm", "Socket %d closed", socketNumber_);
}

void IPComm::abort() {
    requestEnd();
    closing.store(true);
    alive.store(false);
    {
        platform::LockGuard lock(writeLock);
        if (socketOpen_) platform::shutdownSocket(socket_.get(), platform::ShutdownHow::Both);
    }
    wake();
    descriptorReady.release();
}

int IPComm::read(void* buffer, int size, int& count) {
    if (closing.load()) return -1;
    if (!buffer || size <= 0) {
        count = 0;
        return 0;
    }
    std::unique_lock<platform::Mutex> lock(mutex);
    if (framing_ == Framing::Undecided) framing_ = Framing::Binary;
    if (framing_ != Framing::Binary) {
        count = 0;
        return 0;
    }
    if (chunkCount_ == 0) {
        if (std::uint32_t wait = readWaitMs_.load())
            dataArrived_.wait_for(lock, std::chrono::milliseconds(wait),
                                  [this] { return chunkCount_ > 0 || readerEnded_ || closing.load(); });
    }
    if (chunkCount_ > 0) {
        Chunk& chunk = chunks_[chunkHead_];
        int n = chunk.length - chunk.offset;
        if (n > size) n = size;
        std::memcpy(buffer, chunk.bytes + chunk.offset, static_cast<std::size_t>(n));
        chunk.offset += n;
        if (chunk.offset == chunk.length) {
            chunkHead_ = (chunkHead_ + 1) % kQueueChunks;
            --chunkCount_;
            lock.unlock();
            roomFreed_.notify_all();
        }
        count = n;
        return 1;
    }
    if (readerEnded_) {
        count = endCount_;  // everything received before the end was handed out first
        return 1;
    }
    count = 0;
    return 0;
}

int IPComm::readLine(char* buffer, int size, int& length) {
    length = 0;
    if (!buffer || size <= 0) return 0;
    bool replayed = false;
    platform::LockGuard lock(mutex);
    if (framing_ == Framing::Undecided) {
        // What arrived before the device's first look is text too, in arrival order.
        framing_ = Framing::Text;
        replayed = splitQueuedText();
    }
    if (replayed) roomFreed_.notify_all();
    if (framing_ != Framing::Text || readIndex_ == writeIndex_) return 0;
    const char* slot = lines_[readIndex_];
    int n = static_cast<int>(textLength(slot, kLineSize - 1));
    if (n > size - 1) n = size - 1;
    std::memcpy(buffer, slot, static_cast<std::size_t>(n));
    buffer[n] = 0;
    length = n;
    readIndex_ = (readIndex_ + 1) % kLineSlots;
    // The slot just read makes room for what waits in the queue.
    if (splitQueuedText()) roomFreed_.notify_all();
    return 1;
}

int IPComm::write(const void* data, int length, int& count) {
    if (closing.load()) return 0;
    if (length < 0 || (!data && length > 0)) return 0;
    platform::LockGuard lock(writeLock);
    count = socketOpen_ ? platform::sendBytes(socket_.get(), data, length) : -1;
    return 1;
}

bool IPComm::isConnected() { return readerRunning.load(); }

bool IPComm::inputWaiting() {
    platform::LockGuard lock(mutex);
    return chunkCount_ > 0 || readIndex_ != writeIndex_;
}

int IPComm::waitingLines() {
    platform::LockGuard lock(mutex);
    int lines = (writeIndex_ - readIndex_ + kLineSlots) % kLineSlots;
    if (framing_ == Framing::Text)  // and the whole lines still in the queue
        for (int i = 0; i < chunkCount_; ++i) {
            const Chunk& chunk = chunks_[(chunkHead_ + i) % kQueueChunks];
            lines += static_cast<int>(std::count(chunk.bytes + chunk.offset, chunk.bytes + chunk.length, '\n'));
        }
    return lines;
}

int IPComm::queuedSegments() {
    platform::LockGuard lock(mutex);
    return chunkCount_;
}

// The watch's turn while the connection waits for its descriptor: what the
// reader's first receive did, on the watch's thread, without blocking it.
DescriptorWatch::Next IPComm::watchEvent(DescriptorWatch::Event event) {
    using Event = DescriptorWatch::Event;
    if (watchClosing_) return closingTurn(event);
    const std::uint32_t now = platform::tickCount();
    int result = 1;  // 1: a receive, with its result in count; 0: being ended; 2: the wait ran out
    int count = 0;
    if (event == Event::Ending || endRequested()) {
        result = 0;
    } else if (closeBegun_.load() && now - closeStartedAt_.load() >= kCloseWaitMs) {
        result = 0;  // a device that keeps its side open after the close began is cut
    } else if (event == Event::Readable) {
        count = platform::receiveBytes(socket_.get(), firstSegment_, kSegmentSize);
        lastError_ = count < 0 ? platform::lastSocketError() : 0;
    } else if (descriptorWaitMs_ != 0 && now - acceptedAt_ >= descriptorWaitMs_) {
        result = 2;
    } else {
        // Until data, the end of the stream, a wake (close, abort, destruction), the
        // end of the descriptor wait or of a close under way.
        std::uint32_t wait = platform::kWaitForever;
        if (descriptorWaitMs_ != 0) {
            const std::uint32_t passed = now - acceptedAt_;
            wait = passed >= descriptorWaitMs_ ? 0 : descriptorWaitMs_ - passed;
        }
        if (closeBegun_.load()) {
            const std::uint32_t passed = now - closeStartedAt_.load();
            wait = std::min(wait, passed >= kCloseWaitMs ? 0 : kCloseWaitMs - passed);
        }
        return {true, wait};
    }
    if (result == 1 && count > 0) {
        // The descriptor: the reader goes on from it.
        firstCount_ = count;
        handOn(Handoff::Descriptor);
        return {};
    }
    // No descriptor: its step is taken here, as the reader would have taken it.
    logId_.store(platform::currentThreadId());
    writeLog("IPComm", "ThreaProc id=%lx, socket=%d", static_cast<unsigned long>(logId_.load()), socketNumber_);
    takeDescriptor(firstSegment_, 0);
    if (result == 2) {
        // What comes later is ordinary traffic: a reader's, unless the connection is
        // being ended (onDescriptor may have refused it), which ends here too.
        if (!closing.load() && !endRequested()) {
            handOn(Handoff::Traffic);
            return {};
        }
        watchClosing_ = true;
        return closingTurn(Event::Due);
    }
    disconnected(result == 1 ? count : 0);
    return {};
}

DescriptorWatch::Next IPComm::closingTurn(DescriptorWatch::Event event) {
    using Event = DescriptorWatch::Event;
    if (event == Event::Ending || endRequested()) {
        disconnected(0);
        return {};
    }
    std::uint32_t wait = platform::kWaitForever;
    if (closeBegun_.load()) {
        const std::uint32_t passed = platform::tickCount() - closeStartedAt_.load();
        if (passed >= kCloseWaitMs) {
            disconnected(0);
            return {};
        }
        wait = kCloseWaitMs - passed;
    }
    if (event == Event::Readable) {
        std::uint8_t buffer[kSegmentSize + 1];
        const int count = platform::receiveBytes(socket_.get(), buffer, kSegmentSize);
        lastError_ = count < 0 ? platform::lastSocketError() : 0;
        if (count <= 0) {
            disconnected(count);
            return {};
        }
        deliver(buffer, count);  // the device object is done with the connection: nothing is kept
    }
    return {true, wait};
}

void IPComm::watchReleased() {
    platform::LockGuard lock(mutex);
    watched_.store(false);
    released_.notify_all();  // under the lock: the destructor that waits for it may follow at once
}

void IPComm::handOn(Handoff handoff) {
    handoff_ = handoff;
    if (start()) return;
    // No reader to be had: the connection ends as if begin had failed.
    {
        platform::LockGuard lock(writeLock);
        socket_.close();
        socketOpen_ = false;
    }
    socketWake_.close();
    alive.store(false);
    {
        platform::LockGuard lock(mutex);
        descriptorTaken_ = true;
        readerEnded_ = true;
        endCount_ = -1;
    }
    dataArrived_.notify_all();
    descriptorReady.release();
    readerRunning.store(false);
}

void IPComm::takeDescriptor(std::uint8_t* buffer, int count) {
    // The device's first message is its descriptor, whatever it holds: text without
    // terminator, at most 511 bytes; the first 127 characters are kept. A device
    // that sends nothing within the wait has an empty descriptor, and what it sends
    // later is ordinary traffic.
    const bool received = count > 0;
    {
        platform::LockGuard lock(mutex);
        descriptorTaken_ = true;
        if (received) {
            buffer[count] = 0;
            std::size_t n = textLength(buffer, sizeof descriptor - 1);
            std::memcpy(descriptor, buffer, n);
            descriptor[n] = 0;
        }
    }
    if (received) {
        alive.store(true);
        if (closing.load()) alive.store(false);
    }
    descriptorReady.release();
    writeLog("IPComm", "Connected to %s @ %d.%d.%d.%d:%d", descriptor, peer_.address[0], peer_.address[1],
             peer_.address[2], peer_.address[3], peer_.port);
    if (onDescriptor_) onDescriptor_();
}

int IPComm::run() {
    std::uint8_t buffer[kSegmentSize + 1];
    if (handoff_ == Handoff::Descriptor) {
        logId_.store(threadId.load());
        writeLog("IPComm", "ThreaProc id=%lx, socket=%d", static_cast<unsigned long>(logId_.load()), socketNumber_);
        std::this_thread::yield();
        // The watch received the device's first message.
        std::memcpy(buffer, firstSegment_, static_cast<std::size_t>(firstCount_));
        takeDescriptor(buffer, firstCount_);
    }
    // Traffic, also after a descriptor wait that ran out (the watch took that step).
    int count = 0;
    int result = 0;
    for (;;) {
        alive.store(true);
        if (closing.load()) alive.store(false);  // a close that began meanwhile wins
        std::this_thread::yield();
        result = receiveSegment(buffer, count);
        if (result != 1 || count <= 0) break;
        deliver(buffer, count);
        std::this_thread::yield();
    }
    disconnected(result == 1 ? count : 0);
    return 1;
}

int IPComm::receiveSegment(std::uint8_t* buffer, int& count) {
    for (;;) {
        if (endRequested()) {
            count = 0;
            return 0;
        }
        // A device that keeps its side open after the close began is cut.
        if (closeBegun_.load() && platform::tickCount() - closeStartedAt_.load() >= kCloseWaitMs) {
            count = 0;
            return 0;
        }
        {
            std::unique_lock<platform::Mutex> lock(mutex);
            if (chunkCount_ == kQueueChunks && !closing.load()) {
                // Until the device reads, or the connection is being ended (wake()).
                roomFreed_.wait(lock, [this] {
                    return chunkCount_ < kQueueChunks || closing.load() || endRequested();
                });
                continue;
            }
        }
        // Until data, the end of the stream, or a wake (close, abort, destruction);
        // a close under way also ends it on time.
        std::uint32_t wait = platform::kWaitForever;
        if (closeBegun_.load()) {
            const std::uint32_t passed = platform::tickCount() - closeStartedAt_.load();
            wait = passed >= kCloseWaitMs ? 0 : kCloseWaitMs - passed;
        }
        int ready = socketWake_.waitReadable(socket_.get(), wait);
        if (ready == 0) continue;
        if (ready < 0) {
            lastError_ = platform::lastSocketError();
            count = -1;
            return 1;
        }
        count = platform::receiveBytes(socket_.get(), buffer, kSegmentSize);
        lastError_ = count < 0 ? platform::lastSocketError() : 0;
        return 1;
    }
}

void IPComm::deliver(std::uint8_t* buffer, int count) {
    const bool keepAlive = isKeepAlive(buffer, count);
    bool answer = false;
    {
        platform::LockGuard lock(mutex);
        if (closing.load()) return;  // the device object is done with the connection
        // A segment that goes on with an unfinished line is that line's rest, even
        // when it begins with "KA".
        const bool lineGoesOn = framing_ == Framing::Text && (partialLength_ > 0 || partialEnded_);
        if (keepAlive && framing_ != Framing::Binary && !lineGoesOn) {
            answer = true;
        } else {
            if (chunkCount_ < kQueueChunks) {  // receiveSegment waited for room
                Chunk& chunk = chunks_[(chunkHead_ + chunkCount_) % kQueueChunks];
                std::memcpy(chunk.bytes, buffer, static_cast<std::size_t>(count));
                chunk.length = count;
                chunk.offset = 0;
                ++chunkCount_;
            }
            if (framing_ == Framing::Text) splitQueuedText();
        }
    }
    if (!answer) {
        dataArrived_.notify_all();
        if (onData_) onData_();
        return;
    }
    // Whatever follows "KA" in the segment is not used.
    writeLog("IPComm", "Keep alive socket %d", socketNumber_);
    int sent = 0;
    write("KA\n", 3, sent);
}

bool IPComm::splitQueuedText() {
    bool freed = false;
    while (chunkCount_ > 0) {
        Chunk& chunk = chunks_[chunkHead_];
        for (; chunk.offset < chunk.length; ++chunk.offset) {
            const std::uint8_t byte = chunk.bytes[chunk.offset];
            if (byte == '\n') {
                const int next = (writeIndex_ + 1) % kLineSlots;
                if (next == readIndex_) return freed;  // the rest waits until a line is read
                char* slot = lines_[writeIndex_];
                std::memset(slot, 0, kLineSize);
                std::memcpy(slot, partial_, static_cast<std::size_t>(partialLength_));
                writeIndex_ = next;
                partialLength_ = 0;
                partialEnded_ = false;
            } else if (!partialEnded_) {
                // A line keeps its first 15 characters, up to a 0 byte.
                if (byte == 0)
                    partialEnded_ = true;
                else if (partialLength_ < kLineSize - 1)
                    partial_[partialLength_++] = static_cast<char>(byte);
            }
        }
        chunkHead_ = (chunkHead_ + 1) % kQueueChunks;
        --chunkCount_;
        freed = true;
    }
    return freed;
}

void IPComm::disconnected(int count) {
    writeLog("IPComm", "id=%lx Disconnected res=%d, wsa=%d", static_cast<unsigned long>(logId_.load()), count,
             count < 0 ? lastError_ : 0);
    {
        platform::LockGuard lock(writeLock);
        socket_.close();
        socketOpen_ = false;
    }
    // Nothing waits on the socket any more: its wake goes with it.
    socketWake_.close();
    // Ended before it is told: the update it calls for must see it so.
    alive.store(false);
    if (onEnded_) onEnded_();
    bool closedByUs = false;
    {
        platform::LockGuard lock(mutex);
        readerEnded_ = true;
        endCount_ = count < 0 ? -1 : 0;
        closedByUs = closing.load();
    }
    dataArrived_.notify_all();
    alive.store(false);
    if (closedByUs) writeLog("IPComm", "Socket %d closed", socketNumber_);
    readerRunning.store(false);
}
