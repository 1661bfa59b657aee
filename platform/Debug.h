#pragma once
// The system debugger output. Windows: OutputDebugStringA. POSIX has no debugger
// channel; the text goes to standard error when standard error is a terminal, so a
// developer running the program by hand sees what a debugger would.
namespace platform {

void debugOutput(const char* text);

}  // namespace platform
