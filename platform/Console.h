#pragma once
// The console a program was started in.
namespace platform {

// True when standard output is an interactive terminal that takes ANSI escape
// sequences (colours, cursor moves). On Windows this switches the console's
// escape-sequence processing on; output to a file or a pipe gives false.
bool prepareAnsiOutput();

}  // namespace platform
