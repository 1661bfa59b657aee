// FSConnect's reply texts (a global atom's name, at most 255 characters).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "interface/simlink/FSConnectClient.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    char reply[256] = {};
    // One byte of the array is left out of the copy: 255 input bytes or more are cut to 255, so
    // reply[255] stays 0 and every decoder gets a terminated string.
    std::memcpy(reply, data, size < sizeof reply - 1 ? size : sizeof reply - 1);
    FscVersionReply version;
    decodeFscVersion(reply, version);
    FscExpressionReply expression;
    decodeFscExpression(reply, expression);
    FscVariableReply variable;
    decodeFscVariable(reply, variable);
    return 0;
}
