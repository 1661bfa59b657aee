#include "interface/core/TrayIcon.h"

// The tray entry comes with the tray work; until then there is no icon to change.
void setTrayIcon(std::uint32_t) {}
