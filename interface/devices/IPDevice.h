#pragma once
// The text-line device family: CDU terminals and the I/O controller. The device
// reports lines ("KEY:n", "Kn=v", "An=v", "Vn=v"), receives LED and value lines
// and screen text, and carries its identity in the identification fields of its
// descriptor: "alias=%s serial=%s hwver=%s swver=%s type=%d".
#include <cstdint>

#include "interface/devices/Device.h"

// The identity a text device announces after its name, with the defaults of the
// fields it leaves out.
struct IdentificationFields {
    char alias[128] = "UNKNOWN";
    char serial[128] = "00000000";
    char hwver[128] = "0.0.0";
    char swver[128] = "0.00";
    int type = 0;
};

class IPDevice : public Device {
public:
    static constexpr int kLineLength = 15;  // longest line a device sends

    IPDevice();

    // Identification from the connection's descriptor, then afterIdentify. 1; 0
    // without a connection or without "alias=" in the descriptor (the constructor's
    // identity stays).
    int initialize() override;
    int setChannel(int channel, int value) override;
    int setBacklight(int level) override;  // accepted; a text device has no lighting (1)
    int setDigit(int position, int value) override;
    int setLed(int index, int on) override;     // "LED%.2d:%d\r\n"
    int setAnalog(int index, int value) override;  // "V%.2d=%d\r\n"
    // One line from the connection's line ring, parsed with parseLine.
    int readEvent(int& type, int& index, int& value) override;
    int readStored(int address, std::uint8_t* buffer, int length) override;
    int writeStored(int address, const std::uint8_t* data, int length) override;
    int flush() override;
    // Plain: one readEvent, reported unchanged.
    void pollInputs(const InputHandler& handler) override;

    // The event a line gives on a device with these counts: 1 and the event, or 0
    // (and type, index, value 0) for a line that gives none.
    static int parseLine(const char* line, int switchCount, int axisCount, int valueCount, int& type, int& index,
                         int& value);
    // The fields after "alias=" in `descriptor`; false when there is no "alias=".
    static bool parseIdentification(const char* descriptor, IdentificationFields& out);
    // "1.2.3" -> 0x0123: digit 0 in the high byte, digits 2 and 4 in the low byte's
    // nibbles (digit 4 only when the text has 5 characters).
    static std::uint16_t hardwareVersion(const char* text);
    // As hardwareVersion, but the third digit is at place 3 when that is a decimal
    // digit, else at place 4: "1.234" and "1.2.3" -> 0x0123, "1.23" -> 0x0120.
    static std::uint16_t firmwareVersion(const char* text);

protected:
    // Writes the text as it is; 1 when all of it went.
    int writeText(const char* text);
    // The greeting screen, pausing `pauseMs` after each line (0: just yield). The
    // version line of a CDU terminal has a 20-character field, the I/O
    // controller's a 17-character one.
    void sendGreeting(bool terminal, std::uint32_t pauseMs);
};
