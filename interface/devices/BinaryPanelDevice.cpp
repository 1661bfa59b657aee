/*
 * Common part of panel devices that talk in binary messages whose lengths, offsets and reply test
 * come from a WireFormat. Replies to stored-data requests share one stream with inputs and
 * keep-alives, so readStored() picks out its reply and puts the rest on hold in the framer, where
 * nextMessage() gets them later.
 */
#include "interface/devices/BinaryPanelDevice.h"

#include <cstdio>
#include <cstring>

#include "interface/base/Log.h"
#include "platform/Clock.h"

BinaryPanelDevice::BinaryPanelDevice(const WireFormat& format)
    : inputLength_(format.inputLength), format_(format), framer_(format.messageLength) {}

// Sends the request and waits for its reply, up to kStoredAttempts times. Returns 1 with `length`
// bytes copied, or 0 with the buffer untouched. The length is first limited to 0..maxStoredLength,
// so a caller asking for more gets only that many bytes.
int BinaryPanelDevice::readStored(int address, std::uint8_t* buffer, int length) {
    if (!connection || !buffer) return 0;
    if (length < 0) length = 0;
    if (length > format_.maxStoredLength) length = format_.maxStoredLength;
    std::uint8_t m[MessageFramer::kMaxMessage] = {};
    for (int attempt = 0; attempt < kStoredAttempts; ++attempt) {
        if (!connectionAlive()) return 0;  // gone: no attempt can succeed
        // A reply to an earlier attempt may arrive after its wait ended; left in the stream, it
        // would be taken for the answer to this request, perhaps for another address.
        dropLateReplies(format_.isStoredReply);
        if (requestStored(address, length)) {
            platform::sleepMs(50);
            const int r = awaitReply(format_.isStoredReply, kStoredReplyWaitMs, m);
            // A result of -1 ends the retries at once, while a wait without a reply goes on to the
            // next attempt.
            if (r == -1) return 0;
            if (r == 1) {
                std::memcpy(buffer, m + format_.storedDataOffset, static_cast<std::size_t>(length));
                return 1;
            }
        }
        platform::sleepMs(10);
    }
    return 0;
}

void BinaryPanelDevice::pollInputs(const InputHandler& handler) {
    int type = 0, index = 0, value = 0;
    // Handles at most one event per call; without a handler the event is read and dropped.
    if (readEvent(type, index, value) && handler) handler(*this, type, index, value);
}

bool BinaryPanelDevice::identify() {
    if (!readStoredData()) {
        writeLog(format_.logTag, "Not able to retrieve NV data");
        return false;
    }
    afterIdentify();
    return true;
}

// Replaces the remembered output values with "not sent" marks, so that no earlier value passes for
// one the panel already shows.
void BinaryPanelDevice::markOutputsUnsent() {
    for (LedRecord& led : inventory.leds) led.state = kLedNotSent;
    for (DisplayRecord& display : inventory.displays) {
        display.lastValue = kDisplayNotSent;
        for (std::uint8_t& digit : display.cache) digit = kDigitNotSent;
    }
}

bool BinaryPanelDevice::echoKeepAlive(const std::uint8_t* message, int echoLength, const KeepAlive& keepAlive) {
    char retry[32] = "";
    if (keepAlive.retry != 0) std::snprintf(retry, sizeof retry, " RETRY #%d <===== ", keepAlive.retry);
    writeLog("Device", "%-10s: KA %3d (%.8d) %s", modelName, keepAlive.counter, keepAlive.number, retry);
    // Sends the first `echoLength` bytes of the received message back unchanged.
    return send(message, echoLength) != 0;
}

bool BinaryPanelDevice::nextMessage(std::uint8_t* out) {
    if (!connection) return false;
    int length = 0;
    return framer_.read(*connection, out, length, inputLength_, 0) == 1;
}

void BinaryPanelDevice::dropLateReplies(ReplyTest isReply) {
    std::uint8_t m[MessageFramer::kMaxMessage] = {};
    int length = 0;
    // Reads without waiting until the stream has nothing more. Replies are discarded, other
    // messages held so that no input is lost.
    while (framer_.readStream(*connection, m, length, inputLength_, 0) == 1)
        if (!isReply(m[0])) framer_.hold(m, length);
}

int BinaryPanelDevice::awaitReply(ReplyTest isReply, std::uint32_t waitMs, std::uint8_t* out) {
    int length = 0;
    for (;;) {
        // The wait applies to each read, not to the whole call: every unrelated message starts it
        // anew, so the total can exceed `waitMs`.
        const int r = framer_.readStream(*connection, out, length, inputLength_, waitMs);
        if (r != 1) return r;
        if (isReply(out[0])) return 1;
        framer_.hold(out, length);  // an input or keep-alive: the event reads get it
    }
}
