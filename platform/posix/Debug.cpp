/*
 * Writes text to stderr only when that is a terminal, which is checked once, at the first call.
 */
#include <unistd.h>

#include <cstring>

#include "platform/Debug.h"

namespace platform {

void debugOutput(const char* text) {
    static const bool toTerminal = isatty(STDERR_FILENO) == 1;
    if (!toTerminal || !text) return;
    ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

}  // namespace platform
