#pragma once
// What the two binary panel families (USBHIDDevice, WINUSBDevice) do alike,
// whatever their messages look like: reading the panel's stored data with its
// retries, identifying the panel at start, answering keep-alives, finding a
// reply behind other messages without losing those, and the plain pollInputs.
// A family gives its wire format and builds its own messages.
#include <cstdint>

#include "interface/devices/Device.h"
#include "interface/devices/MessageFramer.h"

class BinaryPanelDevice : public Device {
public:
    static constexpr int kStoredAttempts = 5;
    // How long a stored-data read waits for its reply after the request's 50 ms.
    static constexpr std::uint32_t kStoredReplyWaitMs = 100;

    // Whether a message that begins with `first` is the one a question waits for.
    using ReplyTest = bool (*)(std::uint8_t first);

    // What the shared parts need to know of a family's messages.
    struct WireFormat {
        const char* logTag;                       // the family's own log lines
        MessageFramer::LengthRule messageLength;  // cuts what the panel sends into messages
        int inputLength;                          // until the panel is identified
        int maxStoredLength;                      // bytes one stored-data read may ask for
        int storedDataOffset;                     // where those bytes begin in the reply
        ReplyTest isStoredReply;
    };

    // Up to five attempts, each a request and a wait for its reply; 0 at once
    // when the connection ends.
    int readStored(int address, std::uint8_t* buffer, int length) override;
    // Plain: one readEvent, reported unchanged.
    void pollInputs(const InputHandler& handler) override;

    // Bytes of one input message: 16 in the first generation; 10 in the second,
    // or 3 for the older firmware of some panels.
    int inputLength() const { return inputLength_; }

protected:
    explicit BinaryPanelDevice(const WireFormat& format);

    // Sends the family's stored-data read request; 1 when it was written.
    virtual int requestStored(int address, int length) = 0;

    // Reads the stored data, then runs afterIdentify; logs "Not able to retrieve
    // NV data" under the family's tag and returns false when the panel did not
    // give it (no panel of ours fails to: the peer is not the panel it named).
    bool identify();
    // Every LED and display counts as never sent, so the first real values all go.
    void markOutputsUnsent();

    struct KeepAlive {
        int retry;  // 0 on a first attempt
        int counter;
        std::int32_t number;
    };
    // Logs the keep-alive and writes its first `echoLength` bytes back; false
    // when the echo could not be written (the family logs that its own way).
    bool echoKeepAlive(const std::uint8_t* message, int echoLength, const KeepAlive& keepAlive);

    // The next message for the event reads, held ones first, without waiting.
    // False when none is complete yet, the connection is over or there is none.
    bool nextMessage(std::uint8_t* out);
    // Before a question: replies to earlier questions that came too late are
    // dropped, every other waiting message is kept for the event reads. Needs
    // a connection.
    void dropLateReplies(ReplyTest isReply);
    // After a question: waits up to `waitMs` for the message that `isReply`
    // accepts (the wait starts again after each other message, which is kept
    // for the event reads). 1: the reply is in `out`; 0: none came in time; -1:
    // the connection is over. Needs a connection.
    int awaitReply(ReplyTest isReply, std::uint32_t waitMs, std::uint8_t* out);

    int inputLength_;

private:
    WireFormat format_;
    MessageFramer framer_;
};
