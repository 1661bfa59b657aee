#pragma once
// Processes: requests from outside the program to stop (POSIX: SIGINT and
// SIGTERM; Windows: console close events when the program has a console), and
// starting another program.
namespace platform {

void installStopRequestHandler();
bool stopRequested();

// Starts a program without waiting for it: `name` is looked for in the folder of
// the running program first, then in the current directory. The new process
// inherits no handles and nothing waits for it. POSIX: a trailing ".exe" names
// the native program without it, so both builds pass the same name.
bool startProgram(const char* name);

}  // namespace platform
