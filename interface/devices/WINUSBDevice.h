#pragma once
// The second-generation binary panel family: short command messages, every output
// sent at once, one input event per received message.
#include <cstdint>

#include "interface/devices/BinaryPanelDevice.h"
#include "interface/devices/WinUsbMessage.h"

class WINUSBDevice : public BinaryPanelDevice {
public:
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
    int writeStored(int address, const std::uint8_t* data, int length) override;
    int restart(int flag) override;
    int setSide(int side) override;
    int flush() override;
    int setDisplayEnabled(int index, int on) override;
    int setPair(int a, int b, int c) override;

protected:
    int sendMessage(const winusbmsg::Message& m);
    int requestStored(int address, int length) override;

private:
    void answerKeepAlive(const std::uint8_t* m);
};

// The input message length that a panel with stored model `model` and firmware
// `firmware` uses: 3 for the older firmware that the panel firmware table
// (DeviceKinds.h) names, else 10.
int winusbInputLength(const char* model, std::uint16_t firmware);
