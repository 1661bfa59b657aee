#pragma once
// The first-generation binary panel family: 16-byte messages. Outputs (LEDs,
// digits, values) only change the object's copy and leave in at most three
// messages per flush, and only what changed; one received message may carry many
// input changes, which are queued and handed out one per readEvent.
#include <cstdint>

#include "interface/devices/BinaryPanelDevice.h"
#include "interface/devices/HidMessage.h"

class USBHIDDevice : public BinaryPanelDevice {
public:
    static constexpr int kQueueSize = 64;
    static constexpr int kSwitchStates = 64;

    USBHIDDevice();
    // With a connection left: keep-alive settings 0, run flag 0, and the panel dark.
    ~USBHIDDevice() override;

    int initialize() override;
    int setChannel(int channel, int value) override;
    int setLed(int index, int on) override;
    int setBacklight(int level) override;
    int setDigit(int position, int value) override;
    int setAnalog(int index, int value) override;
    int readEvent(int& type, int& index, int& value) override;
    int getSwitch(int index) override;
    int writeStored(int address, const std::uint8_t* data, int length) override;
    int restart(int flag) override;
    int setSide(int side) override;
    int flush() override;
    int setDisplayEnabled(int index, int on) override;
    int configureKeepAlive(int timer, int retries, int restart) override;

    // Events waiting in the queue (tests and diagnostics).
    int queuedEvents() const { return queueCount_; }

protected:
    int sendMessage(const hidmsg::Message& m);
    int requestStored(int address, int length) override;

private:
    struct Event {
        std::uint8_t type;
        std::uint8_t index;
        std::int32_t value;
    };
    void queue(int type, int index, int value);
    void dispatch(const hidmsg::Message& m);
    void answerKeepAlive(const hidmsg::Message& m);

    enum Pending : std::uint8_t { kPendingLeds = 1, kPendingDigits = 2, kPendingValues = 4 };
    std::uint8_t ledBitmap_[hidmsg::kLedBytes] = {};
    std::uint8_t digitNibbles_[hidmsg::kDigitBytes];
    std::uint32_t digitMask_ = 0;
    std::uint16_t values_[hidmsg::kValueOutputs] = {};
    std::uint32_t valueMask_ = 0;
    std::uint8_t pending_ = 0;

    Event queue_[kQueueSize] = {};
    int queueCount_ = 0;
    int queueRead_ = 0;
    std::int8_t lastSwitch_[kSwitchStates] = {};
};
