#pragma once
// The notification-area icon that shows the core status.
#include <cstdint>

// Status 0..3 choose the icons 139, 163, 134, 162; any other value keeps the icon.
void setTrayIcon(std::uint32_t status);
