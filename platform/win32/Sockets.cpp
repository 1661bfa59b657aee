#include <winsock2.h>
#include <windows.h>

#include "platform/Sockets.h"

namespace platform {

int startSockets() {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
}

void stopSockets() { WSACleanup(); }

}  // namespace platform
