#pragma once
// One piece of cockpit hardware connected over TCP: a panel, a CDU terminal or an
// I/O controller. `Device` is the base of every device kind: it holds the
// identity, the connection and the inventory (BindableDevice), and declares the
// operations the kinds implement. Two binary families (USBHIDDevice,
// WINUSBDevice, on what they share in BinaryPanelDevice) and one text family
// (IPDevice) derive from it, and the kinds from a family.
//
// Main thread only. Every operation that sends returns 0 when the device has no
// connection.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "interface/devices/BindableDevice.h"
#include "interface/devices/DeviceSettings.h"
#include "interface/net/Comm.h"

class Device;

// Receives one input event: the device, the element type (1 rotary, 2 switch,
// 6 axis, 9 value), the element's index and the value. The core gives its
// ProcessInput; tests give their own.
using InputHandler = std::function<void(Device& device, int type, int index, int value)>;

class Device : public BindableDevice {
public:
    Device();
    // Frees the inventory and the connection; the families send their stop
    // messages first.
    ~Device() override;

    // Identity and state.
    std::uint8_t connected = 0;
    char serial[8] = {};          // 7 characters, zero-terminated
    std::uint16_t hwVersion = 0;  // major in the high byte
    std::uint16_t swVersion = 0;
    std::uint8_t side = 0;        // panels: 1 captain, 2 first officer; CDUs: which CDU
    std::int32_t digitPositions = 0;  // raw digit positions that setOutputsEnabled(0) blanks
    std::int32_t kindId = 0;
    char displayName[128] = {};
    // The program's version text (" Version a.b.c.d"), for devices that greet.
    std::string versionText;
    // What the device takes from the settings, as the device manager was given
    // them when it created the device.
    DeviceSettings settings;
    // The device's transport, owned from creation on; dropConnection ends it.
    std::unique_ptr<Comm> connection;

    // Operations of the kinds; the base returns 0 / does nothing unless said.
    // The device's first exchange; kNotTheDevice when the peer turned out not to
    // be the device it named (it is refused then).
    static constexpr int kNotTheDevice = -1;
    virtual int initialize();
    virtual int setChannel(int channel, int value);
    virtual int setDigit(int position, int value);
    // Reads the connection and yields at most one input event (1 when it did).
    virtual int readEvent(int& type, int& index, int& value);
    virtual int getSwitch(int index);
    virtual int readStored(int address, std::uint8_t* buffer, int length);
    virtual int writeStored(int address, const std::uint8_t* data, int length);
    virtual int restart(int flag);
    virtual int setSide(int side);
    // Sends the outputs collected since the last flush.
    virtual int flush();
    virtual int setDisplayEnabled(int index, int on);
    // Sets `connected`; returns 1.
    virtual int markConnected();
    // Reads one event with readEvent and passes it to `handler`. Does nothing here.
    virtual void pollInputs(const InputHandler& handler);
    // Runs once the device's identity (stored data or descriptor) is known.
    virtual void afterIdentify();
    virtual int setPair(int a, int b, int c);
    virtual int configureKeepAlive(int timer, int retries, int restart);

    // Number display: prints |value| with the display's width (zero-filled with the
    // leading-zeros flag) and sends every digit that differs from the digit cache;
    // places beyond the width are not shown, signs and blanks show blank.
    // Returns 0; refuses (0, nothing sent) an index that is no display.
    int showNumber(int index, int value) override;

    // `connected` becomes the connection's alive flag (false without one).
    int refreshConnected();
    // False without a connection; true while alive; else whether its reader runs.
    bool connectionAlive();
    // Ends the connection without waiting for it: the close begins at once, and
    // the connection object goes as soon as its reader has ended (at once when it
    // already has; else it stays until then, and the device with it). Clears
    // `connected`. Returns 1.
    int dropConnection();
    // A refusal in progress: the connection is dropped `delayMs` after `nowMs`,
    // and the device is not served meanwhile. The first schedule stands. The
    // times are the caller's clock (milliseconds, wrapping at 2^32).
    void scheduleDrop(std::uint32_t delayMs, std::uint32_t nowMs);
    bool dropScheduled() const { return dropScheduled_; }
    // Drops the connection when its scheduled time has come by `nowMs`; true when it did.
    bool dropWhenDue(std::uint32_t nowMs);
    // How long after `nowMs` the scheduled drop is due (0: now);
    // poll_interval::kNone when none is scheduled.
    std::uint32_t msUntilDrop(std::uint32_t nowMs) const;
    // Nonzero: nothing (1). Zero: the panel goes dark — backlight 0, every LED
    // off, every raw digit position blank, every display's cache blank, then a
    // flush; 0 without a connection.
    int setOutputsEnabled(int flag);
    // Asks every switch's state with getSwitch.
    void pollAllSwitches();
    // The panel's 32 bytes of stored data in four reads of 8: model name, serial,
    // versions and side. 0 and nothing changed when any read fails.
    int readStoredData();

    // The stored model name and serial as texts (always terminated).
    const char* model() const { return modelName; }

protected:
    bool dropScheduled_ = false;
    std::uint32_t dropScheduledAt_ = 0;
    std::uint32_t dropDelayMs_ = 0;

    // Writes `length` bytes on the connection; 1 when all of them went.
    int send(const void* data, int length);
    void setModelName(const char* name);
    void setSerial(const char* text);
    void setDisplayName(const char* name);
};
