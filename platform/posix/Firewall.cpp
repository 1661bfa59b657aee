#include "platform/Firewall.h"

namespace platform {

// No Windows Firewall here: nothing to ask.
std::unique_ptr<Firewall> openFirewall() { return nullptr; }

}  // namespace platform
