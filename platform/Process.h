#pragma once
// Requests from outside the program to stop (POSIX: SIGINT and SIGTERM;
// Windows: console close events when the program has a console).
namespace platform {

void installStopRequestHandler();
bool stopRequested();

}  // namespace platform
