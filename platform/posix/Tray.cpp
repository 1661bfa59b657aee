// No notification area on POSIX: see platform/Tray.h.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/Dialogs.h"
#include "platform/Tray.h"

namespace platform {

namespace {
// With no notification area, what it would show goes to the log and, one line
// each, to standard error, where the user who started the program sees it.
void trayLine(const std::string& line) {
    reportDiagnostic("Tray", line.c_str());
    std::fprintf(stderr, "%s\n", line.c_str());
}
}  // namespace

bool TrayIcon::add(WindowHandle window, std::uint32_t id, std::uint32_t callbackMessage, int iconId,
                   const char* tip) {
    window_ = window;
    id_ = id;
    callbackMessage_ = callbackMessage;
    iconId_ = iconId;
    std::snprintf(tip_, sizeof tip_, "%s", tip ? tip : "");
    added_ = true;
    // The first tip on standard error only; the log names the addresses itself.
    std::string line = std::string("no notification area: tip ") + tip_;
    for (char& c : line)
        if (c == '\n') c = '|';
    std::fprintf(stderr, "%s\n", line.c_str());
    return true;
}

bool TrayIcon::setIcon(int iconId) {
    if (!added_) return false;
    iconId_ = iconId;
    char line[64];
    std::snprintf(line, sizeof line, "no notification area: status icon %d", iconId);
    trayLine(line);
    return true;
}

bool TrayIcon::setTip(const char* tip) {
    std::snprintf(tip_, sizeof tip_, "%s", tip ? tip : "");
    if (!added_) return false;
    std::string line = std::string("no notification area: tip ") + tip_;
    for (char& c : line)
        if (c == '\n') c = '|';
    trayLine(line);
    return true;
}

bool TrayIcon::showBalloon(const char* title, const char* text) {
    if (!added_) return false;
    std::string line = std::string("no notification area: notification ") + (title ? title : "") + ": " +
                       (text ? text : "");
    for (char& c : line)
        if (c == '\n') c = '|';
    trayLine(line);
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
