/*
 * Accepts ANSI output when stdout is a terminal, unless TERM is "dumb"; an unset TERM passes.
 */
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/Console.h"

namespace platform {

bool prepareAnsiOutput() {
    if (isatty(STDOUT_FILENO) != 1) return false;
    const char* term = std::getenv("TERM");
    return !term || std::strcmp(term, "dumb") != 0;
}

}  // namespace platform
