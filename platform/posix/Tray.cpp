// No notification area on POSIX: see platform/Tray.h.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/Dialogs.h"
#include "platform/Tray.h"

namespace platform {

bool TrayIcon::add(WindowHandle window, std::uint32_t id, std::uint32_t callbackMessage, int iconId,
                   const char* tip) {
    window_ = window;
    id_ = id;
    callbackMessage_ = callbackMessage;
    iconId_ = iconId;
    std::snprintf(tip_, sizeof tip_, "%s", tip ? tip : "");
    added_ = true;
    return true;
}

bool TrayIcon::setIcon(int iconId) {
    if (!added_) return false;
    iconId_ = iconId;
    char line[64];
    std::snprintf(line, sizeof line, "no notification area: status icon %d", iconId);
    reportDiagnostic("Tray", line);
    return true;
}

bool TrayIcon::setTip(const char* tip) {
    std::snprintf(tip_, sizeof tip_, "%s", tip ? tip : "");
    if (!added_) return false;
    std::string line = std::string("no notification area: tip ") + tip_;
    for (char& c : line)
        if (c == '\n') c = '|';
    reportDiagnostic("Tray", line.c_str());
    return true;
}

bool TrayIcon::showBalloon(const char* title, const char* text) {
    if (!added_) return false;
    std::string line = std::string("no notification area: notification ") + (title ? title : "") + ": " +
                       (text ? text : "");
    for (char& c : line)
        if (c == '\n') c = '|';
    reportDiagnostic("Tray", line.c_str());
    return true;
}

bool TrayIcon::restore() { return added_; }

void TrayIcon::remove() { added_ = false; }

std::uint32_t shellRestartMessage() { return 0; }

bool showPopupMenu(WindowHandle, const MenuEntry*, std::size_t) {
    reportDiagnostic("Tray", "no notification area: popup menu not shown");
    return false;
}

int showResourceDialog(WindowHandle, int dialogId) {
    char line[64];
    std::snprintf(line, sizeof line, "no desktop: dialog %d not shown", dialogId);
    reportDiagnostic("Dialog", line);
    return 0;
}

}  // namespace platform
