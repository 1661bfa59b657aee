#pragma once
// The second-generation binary panel family: short command messages, every output
// sent at once, one input event per received message.
#include <cstdint>

#include "interface/devices/Device.h"
#include "interface/devices/MessageFramer.h"
#include "interface/devices/WinUsbMessage.h"

class WINUSBDevice : public Device {
public:
    static constexpr int kStoredAttempts = 5;
    static constexpr std::uint32_t kStoredReplyWaitMs = 100;
    // A switch-state reply normally follows its question at once; a panel that does
    // not answer must not hold the main thread long (IBD737 has 76 switches).
    static constexpr std::uint32_t kSwitchReplyWaitMs = 20;

    WINUSBDevice();
    // With a connection left: run flag 0, and the panel dark.
    ~WINUSBDevice() override;

    int initialize() override;
    int setChannel(int channel, int value) override;
    int setLed(int index, int on) override;
    int setBacklight(int level) override;
    int setDigit(int position, int value) override;
    int setAnalog(int index, int value) override;
    int readEvent(int& type, int& index, int& value) override;
    int getSwitch(int index) override;
    int readStored(int address, std::uint8_t* buffer, int length) override;
    int writeStored(int address, const std::uint8_t* data, int length) override;
    int restart(int flag) override;
    int setSide(int side) override;
    int flush() override;
    int setDisplayEnabled(int index, int on) override;
    int setPair(int a, int b, int c) override;
    // Plain: one readEvent, reported unchanged.
    void pollInputs(const InputHandler& handler) override;

    // Bytes of one input message: 10, or 3 for the older firmware of some panels.
    int inputLength() const { return inputLength_; }

protected:
    int sendMessage(const winusbmsg::Message& m);

private:
    void answerKeepAlive(const std::uint8_t* m);

    int inputLength_ = winusbmsg::kDefaultInputLength;
    MessageFramer framer_;
};

// The input message length that a panel with stored model `model` and firmware
// `firmware` uses: 3 for the older firmware of APL737E, APL737, DSP737 and
// IBD737, else 10.
int winusbInputLength(const char* model, std::uint16_t firmware);
