#pragma once
// The notification area ("tray"), its popup menu and the resource dialogs of a
// tray program.
//
// Windows: Shell_NotifyIcon entries, TrackPopupMenu, DialogBox from the
// program's resources, and the shell's "TaskbarCreated" broadcast.
// POSIX has no notification area: an icon change is reported through the
// diagnostic sink (the program's log), a menu or a dialog is not shown and says
// so there, and the commands that the menu would send stay reachable through the
// window's endpoint (platform/Window.h).
#include <cstddef>
#include <cstdint>

#include "platform/Window.h"

namespace platform {

class TrayIcon {
public:
    static constexpr std::size_t kTipSize = 128;  // the shell's limit, terminator included

    TrayIcon() = default;
    ~TrayIcon() { remove(); }
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // Adds the entry: `window` receives `callbackMessage` with the mouse message
    // in lParam; `iconId` is a resource icon; `tip` is cut to 127 characters.
    bool add(WindowHandle window, std::uint32_t id, std::uint32_t callbackMessage, int iconId, const char* tip);
    // Shows another resource icon in the entry.
    bool setIcon(int iconId);
    // Shows another tip (cut to 127 characters); kept for restore() when the
    // entry is not added.
    bool setTip(const char* tip);
    // Shows `text` (cut to 255 characters) once as a notification beside the
    // entry, under `title` (cut to 63): for what the 127 characters of the tip
    // cannot hold. False when the entry is not added.
    bool showBalloon(const char* title, const char* text);
    // Adds the entry again as it was last set (after the shell restarted).
    bool restore();
    void remove();

    bool added() const { return added_; }
    int iconId() const { return iconId_; }
    const char* tip() const { return tip_; }

private:
    WindowHandle window_ = 0;
    std::uint32_t id_ = 0, callbackMessage_ = 0;
    int iconId_ = 0;
    char tip_[kTipSize] = {};
    bool added_ = false;
};

// The message the shell broadcasts when it (re)starts and tray entries must be
// added again; 0 where there is no shell.
std::uint32_t shellRestartMessage();

struct MenuEntry {
    std::uint32_t command;  // 0 = separator
    const char* text;
};
// Shows a popup menu at the cursor, aligned with its bottom edge; the chosen
// command reaches `window` as MsgCommand. False when no menu could be shown.
bool showPopupMenu(WindowHandle window, const MenuEntry* entries, std::size_t count);

// Shows the resource dialog `dialogId` modally; its OK and Cancel buttons close
// it. Returns the closing button's id, 0 when it could not be shown.
int showResourceDialog(WindowHandle owner, int dialogId);

}  // namespace platform
