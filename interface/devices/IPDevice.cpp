/*
 * Exchanges lines of text with a panel over its connection. initialize takes the name, serial,
 * versions and side from the descriptor, which the connection must already hold. For input,
 * pollInputs asks readEvent for one line per call, parseLine turns it into type, index and value,
 * and the handler receives them. For output, setLed, setAnalog and sendGreeting format lines and
 * pass them to writeText, which sends them without the terminating zero.
 */
#include "interface/devices/IPDevice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "interface/devices/TextNumber.h"
#include "platform/Clock.h"

namespace {

// "<prefix><number>=<number>" as "K%d=%d" reads it.
bool readPair(const char* line, std::size_t prefix, long& first, long& second) {
    const char* p = line + prefix;
    if (!textnum::read(p, first, true) || *p != '=') return false;
    ++p;
    return textnum::read(p, second, true);
}

std::uint16_t versionFrom(const char* text, bool firmware) {
    if (!text) return 0;
    const std::size_t n = strnlen(text, 64);
    if (n < 3) return 0;
    auto digit = [&](std::size_t k) { return static_cast<int>(text[k]) - '0'; };
    // Each part takes one hex digit: "1.2.3" gives 1 * 256 + 2 * 16 + 3 = 0x123.
    int v = digit(0) * 256 + digit(2) * 16;
    if (n >= 5) {
        std::size_t third = 4;
        // Firmware text may have no second dot: "1.234" takes its last digit from position 3 and
        // gives 0x123, while the hardware reading takes position 4 and gives 0x124.
        if (firmware && text[3] >= '0' && text[3] <= '9') third = 3;
        v += digit(third);
    }
    return static_cast<std::uint16_t>(v);
}

}  // namespace

IPDevice::IPDevice() = default;

int IPDevice::parseLine(const char* line, int switchCount, int axisCount, int valueCount, int& type, int& index,
                        int& value) {
    type = index = value = 0;
    if (!line) return 0;
    const std::size_t n = strnlen(line, 64);
    long first = 0, second = 0;
    // Tested before the switch on the first letter, where the K would select the "K0=1" form and
    // the line would be refused. This form carries no value: "KEY:5" reports switch 5 as 1.
    if (std::strncmp(line, "KEY", 3) == 0) {
        const char* p = line + 4;
        if (n < 5 || line[3] != ':' || !textnum::read(p, first, false)) return 0;
        if (first >= switchCount) return 0;
        type = kElementSwitch;
        index = static_cast<int>(first);
        value = 1;
        return 1;
    }
    // The shortest complete line is 4 characters ("K0=1").
    if (n < 4) return 0;
    int eventType = 0;
    int count = 0;
    switch (line[0]) {
    case 'K': eventType = kElementSwitch, count = switchCount; break;
    case 'A': eventType = kElementAxis, count = axisCount; break;
    case 'V': eventType = kElementValue, count = valueCount; break;
    default: return 0;
    }
    if (!readPair(line, 1, first, second)) return 0;
    // readEvent passes the sizes of the inventory lists as counts, so an accepted index fits its
    // list. With 6 values "V5=250" gives index 5 and value 250, and "V6=250" is refused.
    if (first < 0 || first >= count) return 0;
    type = eventType;
    index = static_cast<int>(first);
    value = static_cast<int>(second);
    return 1;
}

// True as soon as "alias=" is found, even if the rest is incomplete. sscanf stops at the first
// field that does not match, so the order counts: without "serial=", the versions and the type
// also keep the values `out` came with.
bool IPDevice::parseIdentification(const char* descriptor, IdentificationFields& out) {
    if (!descriptor) return false;
    const char* fields = std::strstr(descriptor, "alias=");
    if (!fields) return false;
    char type[128] = "";
    // Widths keep every field inside its buffer; a field left out keeps its default.
    std::sscanf(fields, "alias=%127s serial=%127s hwver=%127s swver=%127s type=%127s", out.alias, out.serial,
                out.hwver, out.swver, type);
    const char* p = type;
    long number = 0;
    if (textnum::read(p, number, true)) out.type = static_cast<int>(number);
    return true;
}

std::uint16_t IPDevice::hardwareVersion(const char* text) { return versionFrom(text, false); }

std::uint16_t IPDevice::firmwareVersion(const char* text) { return versionFrom(text, true); }

int IPDevice::initialize() {
    if (!connection) return 0;
    IdentificationFields fields;
    if (!parseIdentification(connection->descriptor, fields)) return 0;
    setModelName(fields.alias);
    setSerial(fields.serial);
    hwVersion = hardwareVersion(fields.hwver);
    swVersion = firmwareVersion(fields.swver);
    // Only the low 8 bits of the type are kept.
    side = static_cast<std::uint8_t>(fields.type);
    // Runs last, so that it finds the name, serial, versions and side already set.
    afterIdentify();
    return 1;
}

int IPDevice::setChannel(int, int) { return 0; }
// Nothing is sent here, yet the answer is 1, unlike the 0 of its neighbours.
int IPDevice::setBacklight(int) { return 1; }
int IPDevice::setDigit(int, int) { return 0; }
int IPDevice::readStored(int, std::uint8_t*, int) { return 0; }
int IPDevice::writeStored(int, const std::uint8_t*, int) { return 0; }
int IPDevice::flush() { return 0; }

int IPDevice::writeText(const char* text) { return send(text, static_cast<int>(std::strlen(text))); }

// The index has at least two digits: LED 5 switched on goes out as "LED05:1" and LED 100 as
// "LED100:1". Two ints of full length still fit the 36 bytes.
int IPDevice::setLed(int index, int on) {
    char line[36];
    std::snprintf(line, sizeof line, "LED%.2d:%d\r\n", index, on);
    return writeText(line);
}

int IPDevice::setAnalog(int index, int value) {
    char line[36];
    std::snprintf(line, sizeof line, "V%.2d=%d\r\n", index, value);
    return writeText(line);
}

// Returns 0 both when no line was there and when the line was not a valid event; the outputs are
// then 0 as well.
int IPDevice::readEvent(int& type, int& index, int& value) {
    type = index = value = 0;
    if (!connection) return 0;
    char line[kLineLength + 1] = {};
    int length = 0;
    if (connection->readLine(line, sizeof line, length) != 1) return 0;
    return parseLine(line, static_cast<int>(inventory.switches.size()), static_cast<int>(inventory.axes.size()),
                     static_cast<int>(inventory.values.size()), type, index, value);
}

void IPDevice::pollInputs(const InputHandler& handler) {
    int type = 0, index = 0, value = 0;
    // The line is read before the handler is tested, so without a handler input is still consumed
    // and then dropped.
    if (readEvent(type, index, value) && handler) handler(*this, type, index, value);
}

void IPDevice::sendGreeting(bool terminal, std::uint32_t pauseMs) {
    // With a pause of 0 the thread only gives up its turn between lines instead of sleeping.
    auto pause = [pauseMs] {
        if (pauseMs)
            platform::sleepMs(pauseMs);
        else
            std::this_thread::yield();
    };
    char line[96];
    writeText("LINE04:        CONNECTED       \n");
    pause();
    writeText("LINE06:     TO  KRINTERFACE    \n");
    pause();
    // The width is a minimum: a longer version text goes whole.
    if (terminal)
        std::snprintf(line, sizeof line, "LINE08:  %20s   \n", versionText.c_str());
    else
        std::snprintf(line, sizeof line, "LINE08:    %17s   \n", versionText.c_str());
    writeText(line);
    pause();
    writeText("LINE12:<DISCONNECT             \n");
    pause();
}
