/*
 * Replaces a message box with one line on stderr and in the diagnostic sink, then answers at once:
 * No to a yes/no question, otherwise OK.
 */
#include <cstdio>
#include <string>

#include "platform/Dialogs.h"

namespace platform {

int messageBox(const char* text, const char* caption, unsigned style) {
    const bool question = (style & 0xF) == MbYesNo;
    std::string line = std::string("[") + (caption ? caption : "") + "] " + (text ? text : "");
    if (question) line += " (answered No: no desktop to ask on)";
    std::fprintf(stderr, "%s\n", line.c_str());
    reportDiagnostic("MessageBox", line.c_str());
    return question ? IdNo : IdOk;
}

}  // namespace platform
