/*
 * Drives a panel that speaks fixed-size binary messages. On the input side, readEvent takes one
 * message, dispatch compares it with the last known states and queues the changes, and the queue
 * is handed out one event per call. On the output side, setLed, setDigit and setAnalog only update
 * local images and pending bits, and flush sends them as at most one message per kind. Channel,
 * keep-alive and stored-data calls send at once. Initialization must identify the panel before it
 * is set running.
 */
#include "interface/devices/USBHIDDevice.h"

#include <cstring>

#include "interface/base/Log.h"

namespace {
// The same length whatever the first byte or the context.
int hidLength(std::uint8_t, int) { return hidmsg::kSize; }

constexpr BinaryPanelDevice::WireFormat kWireFormat{
    .logTag = "USBHIDDevice",
    .messageLength = hidLength,
    .inputLength = hidmsg::kSize,
    .maxStoredLength = hidmsg::kMaxStoredLength,
    .storedDataOffset = 6,
    .isStoredReply = hidmsg::isStoredReply,
};
}  // namespace

USBHIDDevice::USBHIDDevice() : BinaryPanelDevice(kWireFormat) {
    // Each position starts at 0xF, the blank digit, so that setting one digit does not put a 0 in
    // the other half of its byte.
    std::memset(digitNibbles_, 0xFF, sizeof digitNibbles_);
}

USBHIDDevice::~USBHIDDevice() {
    if (!connection) return;
    // Zeroes the keep-alive settings and takes back the run flag that initialize set. Without a
    // connection there is nobody to tell.
    configureKeepAlive(0, 0, 0);
    sendMessage(hidmsg::runFlag(0));
    setOutputsEnabled(0);
}

int USBHIDDevice::sendMessage(const hidmsg::Message& m) { return send(m.data(), hidmsg::kSize); }

// Sends the request only; the reply comes as a message of its own, which the wire format's
// isStoredReply picks out.
int USBHIDDevice::requestStored(int address, int length) {
    return sendMessage(hidmsg::readStored(static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(length)));
}

// Returns 0 for success, the reverse of the setters here, where 0 means failure.
int USBHIDDevice::initialize() {
    sendMessage(hidmsg::runFlag(0));
    // Events left from an earlier run must not be reported as new ones.
    queueCount_ = 0;
    queueRead_ = 0;
    markOutputsUnsent();
    // After a failed identification nothing more is sent, so the panel keeps the run flag at 0.
    if (!identify()) return kNotTheDevice;
    sendMessage(hidmsg::runFlag(1));
    setChannel(2, 0);
    // Every call sends the whole mask again: three displays that start disabled give 1, 3 and then
    // 7.
    for (std::size_t i = 0; i < inventory.displays.size(); ++i) setDisplayEnabled(static_cast<int>(i), 1);
    configureKeepAlive(settings.keepAliveTimer, settings.keepAliveRetries, settings.keepAliveRestart);
    return 0;
}

int USBHIDDevice::setChannel(int channel, int value) {
    hidmsg::Message m;
    // A channel the message builder refuses sends nothing. Only the low byte of the value travels.
    if (!hidmsg::channel(channel, static_cast<std::uint8_t>(value), m)) return 0;
    return sendMessage(m);
}

int USBHIDDevice::setLed(int index, int on) {
    if (index < 0 || index >= hidmsg::kLedBytes * 8) return 0;
    // LED 10 is bit 2 (0x04) of byte 1.
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << (index % 8));
    if (on)
        ledBitmap_[index / 8] |= bit;
    else
        ledBitmap_[index / 8] &= static_cast<std::uint8_t>(~bit);
    pending_ |= kPendingLeds;
    return 1;
}

int USBHIDDevice::setBacklight(int level) {
    const int lit = setChannel(1, level != 0 ? 1 : 0);
    // Sent even when the first message failed, because both results are taken before they are
    // combined.
    const int dimmed = setChannel(4, level);
    return lit && dimmed ? 1 : 0;
}

int USBHIDDevice::setDigit(int position, int value) {
    if (position < 0 || position >= hidmsg::kDigitPositions) return 0;
    std::uint8_t& pair = digitNibbles_[position / 2];
    const std::uint8_t nibble = static_cast<std::uint8_t>(value & 0x0F);
    // Even positions use the low nibble and odd ones the high nibble. Position 3 with value 7
    // turns byte 1 from 0xFF into 0x7F and sets mask bit 3 (0x08).
    if (position % 2 == 0)
        pair = static_cast<std::uint8_t>((pair & 0xF0) | nibble);
    else
        pair = static_cast<std::uint8_t>((pair & 0x0F) | (nibble << 4));
    digitMask_ |= 1u << position;
    pending_ |= kPendingDigits;
    return 1;
}

int USBHIDDevice::setAnalog(int index, int value) {
    if (index < 0 || index >= hidmsg::kValueOutputs) return 0;
    // Stored as 16 raw bits, so -1 becomes 0xFFFF.
    values_[index] = static_cast<std::uint16_t>(value);
    valueMask_ |= 1u << index;
    pending_ |= kPendingValues;
    return 1;
}

void USBHIDDevice::queue(int type, int index, int value) {
    // Events are written at queueCount_, not behind the read position, so filling has to start
    // from a drained queue; readEvent dispatches only then.
    if (queueCount_ >= kQueueSize) return;  // a 65th change is dropped
    queue_[queueCount_++] = Event{static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(index), value};
}

void USBHIDDevice::answerKeepAlive(const hidmsg::Message& m) {
    const KeepAlive keepAlive{hidmsg::keepAliveRetry(m), hidmsg::keepAliveCounter(m),
                              static_cast<std::int32_t>(hidmsg::keepAliveNumber(m))};
    if (!echoKeepAlive(m.data(), hidmsg::kSize, keepAlive))
        writeLog("Device", "%8s : Not able to reply keep alive", modelName);
}

void USBHIDDevice::dispatch(const hidmsg::Message& m) {
    switch (hidmsg::messageClass(m)) {
    case hidmsg::kClassKeepAlive:
        answerKeepAlive(m);
        break;
    case hidmsg::kClassSwitches: {
        const int n = static_cast<int>(inventory.switches.size());
        // The message carries the state of all switches, so only differences from lastSwitch_
        // become events. The second bound keeps the index inside that array.
        for (int i = 0; i < n && i < kSwitchStates; ++i) {
            const int state = hidmsg::switchState(m, i);
            if (state == lastSwitch_[i]) continue;
            queue(kElementSwitch, i, state);
            lastSwitch_[i] = static_cast<std::int8_t>(state);
        }
        break;
    }
    case hidmsg::kClassRotaries: {
        const int n = static_cast<int>(inventory.rotaries.size());
        // Rotaries report movement, not position, so there is no earlier value to compare with; 0
        // means not moved.
        for (int i = 0; i < n && i < hidmsg::kRotarySlots; ++i)
            if (const int movement = hidmsg::rotaryMovement(m, i)) queue(kElementRotary, i, movement);
        break;
    }
    case hidmsg::kClassAxes: {
        const int n = static_cast<int>(inventory.axes.size());
        for (int i = 0; i < n && i < hidmsg::kWordSlots; ++i) {
            const std::int16_t v = hidmsg::word(m, i);
            AxisRecord& axis = inventory.axes[static_cast<std::size_t>(i)];
            if (v == axis.value) continue;
            queue(kElementAxis, i, v);
            axis.value = v;  // so that an unchanged axis is not reported again
        }
        break;
    }
    case hidmsg::kClassValues: {
        const int n = static_cast<int>(inventory.values.size());
        for (int i = 0; i < n && i < hidmsg::kWordSlots; ++i) {
            const std::int16_t v = hidmsg::word(m, i);
            ValueRecord& record = inventory.values[static_cast<std::size_t>(i)];
            // A float holds every 16-bit integer exactly, so the equality test is reliable.
            if (static_cast<float>(v) == record.lastValue) continue;
            queue(kElementValue, i, v);
            record.lastValue = v;
        }
        break;
    }
    default:
        break;  // stray stored-data replies and unknown types
    }
}

int USBHIDDevice::readEvent(int& type, int& index, int& value) {
    // Events already queued are delivered without touching the connection. A message with three
    // changed switches serves this call and the next two.
    if (queueCount_ == 0) {
        queueRead_ = 0;
        if (!connection) return 0;
        hidmsg::Message m{};
        if (!nextMessage(m.data())) return 0;
        dispatch(m);
    }
    // The message may have been a keep-alive or held no change, so 0 does not mean that the
    // connection is over.
    if (queueCount_ == 0) {
        queueRead_ = 0;
        return 0;
    }
    const Event& e = queue_[queueRead_++];
    --queueCount_;
    type = e.type;
    index = e.index;
    value = e.value;
    return 1;
}

int USBHIDDevice::getSwitch(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= inventory.switches.size()) return 0;
    return inventory.switches[static_cast<std::size_t>(index)].state;
}

int USBHIDDevice::writeStored(int address, const std::uint8_t* data, int length) {
    return sendMessage(hidmsg::writeStored(static_cast<std::uint8_t>(address), data, length));
}

int USBHIDDevice::restart(int flag) {
    if (flag) {
        const std::uint8_t marker = 0xA5;
        // Has to go before the restart message; the result returned is that of the restart alone.
        writeStored(31, &marker, 1);
    }
    return sendMessage(hidmsg::restart());
}

int USBHIDDevice::setSide(int side) {
    const std::uint8_t value = static_cast<std::uint8_t>(side);
    return writeStored(28, &value, 1);  // the panel's side changes at its next start
}

int USBHIDDevice::flush() {
    // The pending bits and masks stay set, so changes made without a connection go out with a
    // later flush.
    if (!connection) return 0;
    int ok = 1;
    // A failed message does not stop the others, but makes the result 0.
    if (pending_ & kPendingLeds) ok &= sendMessage(hidmsg::leds(ledBitmap_));
    if (pending_ & kPendingDigits) ok &= sendMessage(hidmsg::digits(digitMask_, digitNibbles_));
    if (pending_ & kPendingValues) ok &= sendMessage(hidmsg::values(valueMask_, values_));
    // Only the change marks are reset. The LED bitmap, digits and values stay, since the next LED
    // message carries the whole bitmap and the next digit may share a byte with an old one.
    digitMask_ = 0;
    valueMask_ = 0;
    pending_ = 0;
    return ok;
}

int USBHIDDevice::setDisplayEnabled(int index, int on) {
    // An index outside the displays changes no record, but the mask of the enabled ones is still
    // sent.
    if (index >= 0 && static_cast<std::size_t>(index) < inventory.displays.size())
        inventory.displays[static_cast<std::size_t>(index)].enabled = on ? 1 : 0;
    int mask = 0;
    for (std::size_t i = 0; i < inventory.displays.size(); ++i)
        if (inventory.displays[i].enabled) mask |= 1 << i;
    return setChannel(3, mask);
}

// Timer and retries are cut to 16 bits and the restart setting to 8.
int USBHIDDevice::configureKeepAlive(int timer, int retries, int restart) {
    return sendMessage(hidmsg::keepAliveSettings(static_cast<std::uint16_t>(timer), static_cast<std::uint16_t>(retries),
                                                 static_cast<std::uint8_t>(restart)));
}
