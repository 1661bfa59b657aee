#pragma once
// The FSConnect client: requests to the FSConnect module inside Flight
// Simulator 2004 through its window (class "FSCONNECT8") and the registered
// message "WM_FSCONNECT" (wParam the request code, lParam the argument).
//
// The answer is a signed 32-bit number: positive an error code, 0 nothing, and
// negative a global atom in its low 16 bits whose name is the reply text.
// Numbers in reply texts are hexadecimal; a 64-bit float is 16 hexadecimal
// digits, two per byte, in memory (little-endian) order.
#include <cstdint>

#include "platform/Atoms.h"
#include "platform/Window.h"

inline constexpr std::uint32_t kFscReadVariable = 1;
inline constexpr std::uint32_t kFscVersion = 10;
inline constexpr std::uint32_t kFscEvaluate = 14;
inline constexpr std::uint32_t kFscSendEvent = 15;

struct FscVersionReply {
    char version[6] = {};  // five characters
    std::uint32_t first = 0, second = 0;
    char text[256] = {};
};

struct FscExpressionReply {
    std::uint32_t status = 0;
    double value = 0;
    std::uint32_t number = 0;
    char text[256] = {};
};

struct FscVariableReply {
    std::uint32_t number = 0;
    double value = 0;
};

// The reply texts, field by field; fields missing from a short text read as 0 or empty.
void decodeFscVersion(const char* reply, FscVersionReply& out);
void decodeFscExpression(const char* reply, FscExpressionReply& out);
void decodeFscVariable(const char* reply, FscVariableReply& out);
// A 64-bit float as 16 hexadecimal digits in memory order (`out` holds 17 bytes).
void encodeFscDouble(double value, char* out);
// The event request's text "%.8X%.8X" of control number and parameter (`out` holds 17 bytes).
void encodeFscEvent(std::uint32_t controlNumber, std::int32_t parameter, char* out);

class FSConnectClient {
public:
    // 1 when both the message and the window are known (looked up when not yet).
    int FscBind();
    void FscUnbind();

    // Each operation binds first and returns 1 without sending when it cannot.
    // Otherwise: a positive reply unchanged, 1 for a zero reply, and for a text
    // reply the request's own result (version 1, expression 0, variable 1).
    int FscVersion(FscVersionReply& out);
    // The result text goes to `text` (at most `size` - 1 characters).
    int FscEvaluate(const char* expression, char* text, int size);
    int FscReadVariable(std::uint32_t number, double* value);
    // FSConnect's reply to the event request.
    int FscSendEvent(std::uint32_t controlNumber, std::int32_t parameter);

    bool bound() const { return message_ != 0 && window_ != 0; }

private:
    // Sends one request; a text reply lands in `reply` (256 bytes) and 0 is
    // returned; otherwise the operation's result.
    int request(std::uint32_t code, std::intptr_t argument, char* reply, bool* haveText);

    std::uint32_t message_ = 0;
    platform::WindowHandle window_ = 0;
};
