/*
 * Turns calls on the device object into single command messages sent at once, and received
 * messages into input events, one per readEvent call. kWireFormat tells the base class how to cut
 * the incoming byte stream into messages and how to recognise stored-data replies. initialize has
 * to come first, because the length of input messages depends on the model and firmware. LED,
 * value, switch and display indexes are checked against the inventory before anything is sent, and
 * input that names an element outside it is dropped.
 */
#include "interface/devices/WINUSBDevice.h"

#include "interface/base/Log.h"
#include "interface/devices/DeviceKinds.h"
#include "interface/devices/WireBytes.h"
#include "platform/Clock.h"

namespace {

int panelLength(std::uint8_t first, int inputLength) { return winusbmsg::panelMessageLength(first, inputLength); }
bool isStoredReply(std::uint8_t first) { return winusbmsg::command(first) == winusbmsg::kStored; }
bool isSwitchReply(std::uint8_t first) { return winusbmsg::command(first) == winusbmsg::kSwitchState; }

// Stored data starts at byte 3, after the command, address and length bytes, so 3 + 8 data bytes
// fill the 11-byte reply.
constexpr BinaryPanelDevice::WireFormat kWireFormat{
    .logTag = "WINUSBDevice",
    .messageLength = panelLength,
    .inputLength = winusbmsg::kDefaultInputLength,
    .maxStoredLength = winusbmsg::kMaxStoredLength,
    .storedDataOffset = 3,
    .isStoredReply = isStoredReply,
};

}  // namespace

// A model without a row in the firmware table gets the default length.
int winusbInputLength(const char* model, std::uint16_t firmware) {
    const PanelFirmware* row = findPanelFirmware(model);
    return row && row->shortInput(firmware) ? winusbmsg::kShortInputLength : winusbmsg::kDefaultInputLength;
}

WINUSBDevice::WINUSBDevice() : BinaryPanelDevice(kWireFormat) {}

// The messages are sent here because this class's overrides are out of reach once the base
// destructor runs.
WINUSBDevice::~WINUSBDevice() {
    if (!connection) return;
    sendMessage(winusbmsg::runFlag(0));
    setOutputsEnabled(0);
}

int WINUSBDevice::sendMessage(const winusbmsg::Message& m) { return send(m.bytes.data(), m.length); }

int WINUSBDevice::requestStored(int address, int length) { return sendMessage(winusbmsg::readStored(address, length)); }

// The run flag stays 0 until the panel has been identified; if that fails, it is left at 0 and
// nothing more is set up.
int WINUSBDevice::initialize() {
    sendMessage(winusbmsg::runFlag(0));
    if (!identify()) return kNotTheDevice;
    sendMessage(winusbmsg::runFlag(1));
    // Message boundaries in the byte stream depend on this length, so it is set before the
    // switches are polled.
    inputLength_ = winusbInputLength(modelName, swVersion);
    const PanelFirmware* firmware = findPanelFirmware(modelName);
    if (firmware && firmware->clearsChannel7(swVersion)) setChannel(7, 0);
    markOutputsUnsent();
    pollAllSwitches();
    return 1;
}

int WINUSBDevice::setChannel(int channel, int value) { return sendMessage(winusbmsg::channel(channel, value)); }

int WINUSBDevice::setLed(int index, int on) {
    // Index 255 addresses every LED and so passes whatever the inventory size.
    if (index != 255 && (index < 0 || static_cast<std::size_t>(index) >= inventory.leds.size())) return 0;
    return sendMessage(winusbmsg::led(index, on));
}

int WINUSBDevice::setBacklight(int level) { return sendMessage(winusbmsg::backlight(level)); }

int WINUSBDevice::setDigit(int position, int value) { return sendMessage(winusbmsg::digit(position, value)); }

int WINUSBDevice::setAnalog(int index, int value) {
    if (index < 0 || static_cast<std::size_t>(index) >= inventory.values.size()) return 0;
    // The panel gets the change from the value it showed; the caller stores the new one.
    const float previous = inventory.values[static_cast<std::size_t>(index)].lastValue;
    // Converting a float outside the int32 range is undefined. The upper bound is exclusive
    // because 2147483648 is one too many; NaN fails both comparisons and counts as 0.
    const std::int32_t before = previous >= -2147483648.0f && previous < 2147483648.0f
                                    ? static_cast<std::int32_t>(previous)
                                    : 0;
    return sendMessage(winusbmsg::value(index, value, before));
}

void WINUSBDevice::answerKeepAlive(const std::uint8_t* m) {
    if (!echoKeepAlive(m, winusbmsg::kKeepAliveEchoLength, {winusbmsg::parameter(m[0]), m[1], wire::getI32(m + 2)}))
        writeLog("Device", "%s: Not able to reply keep alive", modelName);
}

// A return of 0 does not prove that no input is left: a keep-alive or a message for an unknown
// element is consumed and also gives 0.
int WINUSBDevice::readEvent(int& type, int& index, int& value) {
    if (!connection) return 0;
    // Room for the longest message; what the panel did not send reads as 0.
    std::uint8_t m[MessageFramer::kMaxMessage] = {};
    if (!nextMessage(m)) return 0;
    switch (winusbmsg::command(m[0])) {
    case winusbmsg::kKeepAlive:
        answerKeepAlive(m);
        return 0;
    case winusbmsg::kRotary: {
        const PanelFirmware* firmware = findPanelFirmware(modelName);
        const bool byteIndex = firmware && firmware->namesEncoderInByte2(swVersion);
        // By default the encoder number is in bits 5..7 and the direction in bit 4. First byte
        // 0x53 with m[1] = 2 is command 3, encoder 2, value -2.
        const int encoder = byteIndex ? m[2] : (m[0] >> 5) & 0x07;
        if (static_cast<std::size_t>(encoder) >= inventory.rotaries.size()) return 0;
        type = kElementRotary;
        index = encoder;
        value = (m[0] & 0x10) ? -static_cast<int>(m[1]) : m[1];
        return 1;
    }
    case winusbmsg::kSwitch:
        if (m[1] >= inventory.switches.size()) return 0;
        type = kElementSwitch;
        index = m[1];
        value = (m[0] >> 4) & 1;
        return 1;
    case winusbmsg::kValue:
        if (m[1] >= inventory.values.size()) return 0;
        type = kElementValue;
        index = m[1];
        value = wire::getI32(m + 2);
        return 1;
    // Switch-state and stored-data replies that turn up here are no input events.
    default:
        return 0;
    }
}

// The state goes into the inventory; the return value only tells whether it was refreshed. Without
// a reply in time the old state stays.
int WINUSBDevice::getSwitch(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= inventory.switches.size() || !connection) return 0;
    // The reply is matched by its command alone, so one left from an earlier question must be gone
    // before this question is sent, or it would set the wrong switch.
    dropLateReplies(isSwitchReply);
    if (!sendMessage(winusbmsg::askSwitch(index))) return 0;
    std::uint8_t m[MessageFramer::kMaxMessage] = {};
    if (awaitReply(isSwitchReply, kSwitchReplyWaitMs, m) != 1) return 0;
    inventory.switches[static_cast<std::size_t>(index)].state = static_cast<std::int8_t>((m[0] >> 4) & 1);
    return 1;
}

int WINUSBDevice::writeStored(int address, const std::uint8_t* data, int length) {
    return sendMessage(winusbmsg::writeStored(address, data, length));
}

// The flag is ignored. If the message cannot be sent, the connection and the connected state stay
// as they are.
int WINUSBDevice::restart(int) {
    if (!sendMessage(winusbmsg::restart())) return 0;
    platform::sleepMs(100);
    connection->reset();
    connected = 0;
    return 1;
}

// The side is kept in one byte at stored address 28. The object takes the new side at once, while
// the return value reports the write.
int WINUSBDevice::setSide(int newSide) {
    const std::uint8_t value = static_cast<std::uint8_t>(newSide);
    const int written = writeStored(28, &value, 1);
    side = value;
    return written;
}

// Nothing is ever held back, since each setter sends its own message.
int WINUSBDevice::flush() { return 0; }

int WINUSBDevice::setDisplayEnabled(int index, int on) {
    if (index < 0 || static_cast<std::size_t>(index) >= inventory.displays.size()) return 0;
    DisplayRecord& display = inventory.displays[static_cast<std::size_t>(index)];
    display.enabled = on ? 1 : 0;
    writeLog("WINUSBDevice", "%s SetDisplaysState %d %d", modelName, index, on);
    if (on) return showNumber(index, 0);
    // A disabled display is blanked digit by digit, for at most kDisplayDigits positions.
    int count = display.digitCount;
    if (count > kDisplayDigits) count = kDisplayDigits;
    for (int i = 0; i < count; ++i) setDigit(display.positions[i], kDigitBlank);
    return 1;
}

int WINUSBDevice::setPair(int a, int b, int c) { return sendMessage(winusbmsg::pair(a, b, c)); }
