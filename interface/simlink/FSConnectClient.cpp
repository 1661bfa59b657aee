/*
 * Talks to the FSConnect module by window message and translates its hexadecimal reply texts. Each
 * operation first binds, which finds the message number and the window; those two values are the
 * only state kept between calls. Most requests then pass through one routine that separates plain
 * number answers from texts delivered as global atoms, and a decoder splits the text at fixed
 * positions. Sending an event skips that routine and hands back the raw answer.
 */
#include "interface/simlink/FSConnectClient.h"

#include <cstdio>
#include <cstring>

#include "platform/ByteOrder.h"

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// `count` hexadecimal digits at `from`; stops at the text's end or a non-digit.
std::uint32_t hexNumber(const char* text, std::size_t length, std::size_t from, std::size_t count) {
    std::uint32_t v = 0;
    for (std::size_t i = from; i < from + count && i < length; ++i) {
        int d = hexDigit(text[i]);
        // What was read so far is kept: "12G4" gives 0x12. Eight digits fill the 32 bits exactly.
        if (d < 0) break;
        v = v << 4 | static_cast<std::uint32_t>(d);
    }
    return v;
}

// Digit pairs are bytes in memory order, so 1.0 is "000000000000F03F". If the text ends early or
// holds a non-digit, the remaining bytes stay 0.
double hexDouble(const char* text, std::size_t length, std::size_t from) {
    std::uint8_t bytes[8] = {};
    for (std::size_t i = 0; i < 8; ++i) {
        std::size_t at = from + 2 * i;
        if (at + 1 >= length) break;
        int hi = hexDigit(text[at]);
        int lo = hexDigit(text[at + 1]);
        if (hi < 0 || lo < 0) break;
        bytes[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return platform::getF64(bytes);
}

// The size must be at least 1, because size - 1 would wrap at 0. The result is always terminated,
// and a start beyond the text gives an empty string.
void copyText(char* out, std::size_t size, const char* text, std::size_t length, std::size_t from) {
    std::size_t n = from < length ? length - from : 0;
    if (n > size - 1) n = size - 1;
    if (n) std::memcpy(out, text + from, n);
    out[n] = '\0';
}

}  // namespace

void decodeFscVersion(const char* reply, FscVersionReply& out) {
    out = FscVersionReply{};
    if (!reply) return;
    std::size_t length = std::strlen(reply);
    // Limiting the length to 5 keeps the copy from running on into the numbers that follow.
    copyText(out.version, sizeof out.version, reply, length < 5 ? length : 5, 0);
    // The two numbers take characters 5 to 12 and 13 to 20, and the text starts at 21.
    out.first = hexNumber(reply, length, 5, 8);
    out.second = hexNumber(reply, length, 13, 8);
    copyText(out.text, sizeof out.text, reply, length, 21);
}

void decodeFscExpression(const char* reply, FscExpressionReply& out) {
    out = FscExpressionReply{};
    if (!reply) return;
    std::size_t length = std::strlen(reply);
    // Status takes characters 0 to 7, the value 8 to 23, the number 24 to 31, and the text the
    // rest.
    out.status = hexNumber(reply, length, 0, 8);
    out.value = hexDouble(reply, length, 8);
    out.number = hexNumber(reply, length, 24, 8);
    copyText(out.text, sizeof out.text, reply, length, 32);
}

void decodeFscVariable(const char* reply, FscVariableReply& out) {
    out = FscVariableReply{};
    if (!reply) return;
    std::size_t length = std::strlen(reply);
    out.number = hexNumber(reply, length, 0, 8);
    out.value = hexDouble(reply, length, 8);
}

void encodeFscDouble(double value, char* out) {
    std::uint8_t bytes[8];
    platform::putF64(bytes, value);
    // Each call writes two digits and a terminator that the next call overwrites. The last one
    // lands in out[16], hence the 17 bytes.
    for (int i = 0; i < 8; ++i) std::snprintf(out + 2 * i, 3, "%.2X", bytes[i]);
}

// The parameter is printed as its unsigned bit pattern: control 255 with parameter -1 gives
// "000000FFFFFFFFFF".
void encodeFscEvent(std::uint32_t controlNumber, std::int32_t parameter, char* out) {
    std::snprintf(out, 17, "%.8X%.8X", static_cast<unsigned>(controlNumber),
                  static_cast<unsigned>(static_cast<std::uint32_t>(parameter)));
}

int FSConnectClient::FscBind() {
    if (!message_) message_ = platform::registerWindowMessage("WM_FSCONNECT");
    // A stored window is checked again on each bind, so a window that has since been destroyed is
    // looked up anew.
    if (!window_ || !platform::isWindow(window_)) window_ = platform::findWindow("FSCONNECT8", nullptr);
    return bound() ? 1 : 0;
}

void FSConnectClient::FscUnbind() {
    message_ = 0;
    window_ = 0;
}

int FSConnectClient::request(std::uint32_t code, std::intptr_t argument, char* reply, bool* haveText) {
    *haveText = false;
    // Narrowing to 32 bits makes the sign test work even where the message result is 64 bits wide.
    auto answer = static_cast<std::int32_t>(platform::sendMessage(window_, message_, code, argument));
    if (answer > 0) return answer;
    if (answer == 0) return 1;
    // An answer of -16383 is 0xFFFFC001, which names atom 0xC001.
    auto atom = static_cast<platform::Atom>(static_cast<std::uint32_t>(answer) & 0xFFFF);
    platform::globalAtomName(atom, reply, 256);
    // Global atoms are not freed when a process ends, so the reply's atom is released here once
    // its name is copied.
    platform::deleteGlobalAtom(atom);
    *haveText = true;
    return 0;
}

// The result is 1 both when binding fails and when a version arrives, so only the contents of the
// output tell them apart; it is left untouched unless a text came.
int FSConnectClient::FscVersion(FscVersionReply& out) {
    if (!FscBind()) return 1;
    char reply[256] = {};
    bool text = false;
    int r = request(kFscVersion, 0, reply, &text);
    if (!text) return r;
    decodeFscVersion(reply, out);
    return 1;
}

int FSConnectClient::FscEvaluate(const char* expression, char* text, int size) {
    if (!FscBind()) return 1;
    platform::Atom argument = platform::addGlobalAtom(expression ? expression : "");
    char reply[256] = {};
    bool haveText = false;
    int r = request(kFscEvaluate, argument, reply, &haveText);
    // The argument atom must exist until the module has answered, so it is released only after the
    // request.
    if (argument) platform::deleteGlobalAtom(argument);
    if (!haveText) return r;
    FscExpressionReply decoded;
    decodeFscExpression(reply, decoded);
    if (text && size > 0) copyText(text, static_cast<std::size_t>(size), decoded.text, std::strlen(decoded.text), 0);
    return 0;
}

// As 1 also stands for failure, a caller should preset the value, which is written only when a
// text reply came.
int FSConnectClient::FscReadVariable(std::uint32_t number, double* value) {
    if (!FscBind()) return 1;
    char reply[256] = {};
    bool haveText = false;
    int r = request(kFscReadVariable, static_cast<std::intptr_t>(number), reply, &haveText);
    if (!haveText) return r;
    FscVariableReply decoded;
    decodeFscVariable(reply, decoded);
    if (value) *value = decoded.value;
    return 1;
}

int FSConnectClient::FscSendEvent(std::uint32_t controlNumber, std::int32_t parameter) {
    if (!FscBind()) return 1;
    char text[17];
    encodeFscEvent(controlNumber, parameter, text);
    platform::Atom argument = platform::addGlobalAtom(text);
    // The raw answer is returned, so a zero stays 0 where request would turn it into 1.
    auto answer = static_cast<std::int32_t>(platform::sendMessage(window_, message_, kFscSendEvent, argument));
    if (argument) platform::deleteGlobalAtom(argument);
    return answer;
}
