/*
 * Holds the behaviour that device kinds inherit: neutral defaults for their operations, number
 * drawing, blanking, reading the identity, and ending the connection at once or after a delay.
 * Numbers and blanking go out through the virtual setDigit, setLed, setBacklight and flush, so a
 * kind decides the messages; send passes finished bytes to the connection. The digit cache in each
 * display record ties showNumber to setOutputsEnabled: one skips digits already shown, the other
 * resets them.
 */
#include "interface/devices/Device.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "interface/base/PollInterval.h"
#include "interface/devices/WireBytes.h"

Device::Device() = default;

Device::~Device() = default;

int Device::initialize() { return 0; }
int Device::setChannel(int, int) { return 0; }
int Device::setDigit(int, int) { return 0; }
int Device::readEvent(int&, int&, int&) { return 0; }
int Device::getSwitch(int) { return 0; }
int Device::readStored(int, std::uint8_t*, int) { return 0; }
int Device::writeStored(int, const std::uint8_t*, int) { return 0; }
int Device::restart(int) { return 0; }
int Device::setSide(int) { return 0; }
int Device::flush() { return 0; }
int Device::setDisplayEnabled(int, int) { return 0; }

int Device::markConnected() {
    connected = 1;
    return 1;
}

void Device::pollInputs(const InputHandler&) {}
void Device::afterIdentify() {}
int Device::setPair(int, int, int) { return 0; }
int Device::configureKeepAlive(int, int, int) { return 0; }

int Device::showNumber(int index, int value) {
    if (index < 0 || static_cast<std::size_t>(index) >= inventory.displays.size()) return 0;
    DisplayRecord& display = inventory.displays[static_cast<std::size_t>(index)];
    int count = display.digitCount;
    if (count < 0) count = 0;
    if (count > kDisplayDigits) count = kDisplayDigits;

    // The display's width, zero- or blank-filled; the sign never shows.
    char format[16];
    // Builds the format at run time: width 3 gives "%03lld" with leading zeros and "%3lld"
    // without.
    std::snprintf(format, sizeof format, "%%%s%dlld", display.leadingZeros ? "0" : "", count);
    char printed[32];
    // Widening before taking the absolute value keeps the smallest 32-bit integer valid, whose
    // magnitude does not fit in 32 bits.
    std::snprintf(printed, sizeof printed, format, std::llabs(static_cast<long long>(value)));
    const std::size_t length = std::strlen(printed);

    std::uint8_t digits[kDisplayDigits];
    for (std::uint8_t& d : digits) d = kDigitBlank;
    for (int i = 0; i < count; ++i) {
        if (static_cast<std::size_t>(i) >= length) break;
        // Digits are taken from the right, so index 0 is the units place. With width 3, -45 prints
        // as "045" and gives 5, 4, 0; without leading zeros the third place stays blank. A wider
        // value loses its high digits: 1234 gives 4, 3, 2.
        const char c = printed[length - 1 - static_cast<std::size_t>(i)];
        if (c >= '0' && c <= '9') digits[i] = static_cast<std::uint8_t>(c - '0');
    }
    for (int i = 0; i < count; ++i) {
        // Only changed places are sent: going from 200 to 201 sends one digit.
        if (display.cache[i] == digits[i]) continue;
        display.cache[i] = digits[i];
        setDigit(display.positions[i], digits[i]);
    }
    return 0;
}

int Device::refreshConnected() {
    connected = connection && connection->alive.load() ? 1 : 0;
    return connected;
}

bool Device::connectionAlive() {
    if (!connection) return false;
    if (connection->alive.load()) return true;
    return connection->isConnected();
}

int Device::dropConnection() {
    if (connection) {
        connection->beginClose();
        // The object must outlive its reader, so it is freed only when isConnected is false;
        // otherwise a later call can free it.
        if (!connection->isConnected()) connection.reset();
    }
    connected = 0;
    return 1;
}

void Device::scheduleDrop(std::uint32_t delayMs, std::uint32_t nowMs) {
    if (dropScheduled_) return;
    dropScheduled_ = true;
    dropScheduledAt_ = nowMs;
    dropDelayMs_ = delayMs;
}

std::uint32_t Device::msUntilDrop(std::uint32_t nowMs) const {
    if (!dropScheduled_) return poll_interval::kNone;
    // Unsigned subtraction stays right across the clock's wrap: scheduled at 0xFFFFFFF0 and asked
    // at 0x10, 32 ms have passed.
    const std::uint32_t passed = nowMs - dropScheduledAt_;
    return passed >= dropDelayMs_ ? 0 : dropDelayMs_ - passed;
}

bool Device::dropWhenDue(std::uint32_t nowMs) {
    if (!dropScheduled_ || nowMs - dropScheduledAt_ < dropDelayMs_) return false;
    // Cleared first, so one schedule yields true once and a new one can be set afterwards.
    dropScheduled_ = false;
    dropConnection();
    return true;
}

int Device::setOutputsEnabled(int flag) {
    if (flag) return 1;
    if (!connection) return 0;
    setBacklight(0);
    for (std::size_t i = 0; i < inventory.leds.size(); ++i) {
        // Calls setLed directly, because setLedIfChanged would skip a lamp whose record already
        // says 0.
        setLed(static_cast<int>(i), 0);
        inventory.leds[i].state = 0;
    }
    for (int p = 0; p < digitPositions; ++p) setDigit(p, kDigitBlank);
    // A dark display shows no value: the next one is sent even when it is the
    // one shown before (a simulator back with the same heading).
    for (DisplayRecord& display : inventory.displays) {
        display.lastValue = kDisplayNotSent;
        for (std::uint8_t& digit : display.cache) digit = kDigitBlank;
    }
    flush();
    return 1;
}

void Device::pollAllSwitches() {
    for (std::size_t i = 0; i < inventory.switches.size(); ++i) getSwitch(static_cast<int>(i));
}

int Device::readStoredData() {
    constexpr int kStoredSize = 32, kChunk = 8;
    // Reads go into a local buffer, so a failed chunk leaves the identity fields untouched.
    std::uint8_t stored[kStoredSize] = {};
    for (int address = 0; address < kStoredSize; address += kChunk)
        if (!readStored(address, stored + address, kChunk)) return 0;
    // The copies below take whole fields, so the last byte of each text is forced to zero whatever
    // the panel stored.
    stored[15] = 0;
    stored[23] = 0;
    std::memcpy(modelName, stored, 16);
    std::memcpy(serial, stored + 16, 8);
    hwVersion = wire::getU16(stored + 24);
    swVersion = wire::getU16(stored + 26);
    side = stored[28];
    return 1;
}

int Device::send(const void* data, int length) {
    if (!connection) return 0;
    int count = 0;
    const int result = connection->write(data, length, count);
    // A partial write counts as a failure.
    return result == 1 && count == length ? 1 : 0;
}

namespace {
template <std::size_t N>
void copyText(char (&to)[N], const char* from) {
    // Zeroing the whole array first leaves the text terminated and no old characters behind; a
    // null source gives an empty text.
    std::memset(to, 0, N);
    if (!from) return;
    std::size_t n = strnlen(from, N - 1);
    std::memcpy(to, from, n);
}
}  // namespace

void Device::setModelName(const char* name) { copyText(modelName, name); }
void Device::setSerial(const char* text) { copyText(serial, text); }
void Device::setDisplayName(const char* name) { copyText(displayName, name); }
