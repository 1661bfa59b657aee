#include "platform/Sockets.h"

namespace platform {

int startSockets() { return 0; }
void stopSockets() {}

}  // namespace platform
