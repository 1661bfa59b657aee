#pragma once
// The sockets library's lifetime (Windows: WSAStartup 2.2 / WSACleanup; POSIX:
// nothing to start).
namespace platform {

// 0 on success, else the library's error code.
int startSockets();
void stopSockets();

}  // namespace platform
