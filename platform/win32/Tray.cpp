/*
 * Manages a notification-area icon for each TrayIcon, and shows popup menus and modal dialogs. The
 * add method stores the window, id, callback message, icon id and tip, and restore registers the
 * icon from those fields. Later changes send a record that flags just the part that changed, and
 * the shell finds the icon by its window and id. Calling restore again puts the icon back when the
 * message from shellRestartMessage says the taskbar was created anew.
 */
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>

#include "platform/Tray.h"

namespace platform {

namespace {

// The version-3 record (504 bytes in a 32-bit program): what the shell of every
// supported system accepts.
void fillRecord(NOTIFYICONDATAA& data, WindowHandle window, std::uint32_t id) {
    std::memset(&data, 0, sizeof data);
    data.cbSize = NOTIFYICONDATAA_V3_SIZE;
    data.hWnd = reinterpret_cast<HWND>(window);
    data.uID = id;
}

HICON loadIcon(int iconId) {
    return static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(iconId), IMAGE_ICON,
                                         GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
}

// The button's id given to EndDialog becomes the result of DialogBoxParamA in showResourceDialog.
// FALSE leaves a message to the dialog manager's default handling.
INT_PTR CALLBACK dialogProcedure(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        break;
    }
    return FALSE;
}

}  // namespace

bool TrayIcon::add(WindowHandle window, std::uint32_t id, std::uint32_t callbackMessage, int iconId,
                   const char* tip) {
    window_ = window;
    id_ = id;
    callbackMessage_ = callbackMessage;
    iconId_ = iconId;
    std::snprintf(tip_, sizeof tip_, "%s", tip ? tip : "");
    added_ = restore();
    return added_;
}

bool TrayIcon::restore() {
    NOTIFYICONDATAA data;
    fillRecord(data, window_, id_);
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = callbackMessage_;
    data.hIcon = loadIcon(iconId_);
    // Copies the whole array, so tip_ must not be larger than szTip, which holds 128 bytes.
    std::memcpy(data.szTip, tip_, sizeof tip_);
    return Shell_NotifyIconA(NIM_ADD, &data) != FALSE;
}

bool TrayIcon::setIcon(int iconId) {
    // Stored before the check, so a later restore uses the new icon even if none is shown now;
    // setTip does the same with its text.
    iconId_ = iconId;
    if (!added_) return false;
    NOTIFYICONDATAA data;
    fillRecord(data, window_, id_);
    data.uFlags = NIF_ICON;
    data.hIcon = loadIcon(iconId);
    return Shell_NotifyIconA(NIM_MODIFY, &data) != FALSE;
}

bool TrayIcon::setTip(const char* tip) {
    std::snprintf(tip_, sizeof tip_, "%s", tip ? tip : "");
    if (!added_) return false;
    NOTIFYICONDATAA data;
    fillRecord(data, window_, id_);
    data.uFlags = NIF_TIP;
    std::memcpy(data.szTip, tip_, sizeof tip_);
    return Shell_NotifyIconA(NIM_MODIFY, &data) != FALSE;
}

bool TrayIcon::showBalloon(const char* title, const char* text) {
    if (!added_) return false;
    NOTIFYICONDATAA data;
    fillRecord(data, window_, id_);
    data.uFlags = NIF_INFO;
    data.dwInfoFlags = NIIF_INFO;
    // snprintf cuts long input to the fields, 63 characters for the title and 255 for the text.
    // Neither is stored, so restore does not bring a balloon back.
    std::snprintf(data.szInfoTitle, sizeof data.szInfoTitle, "%s", title ? title : "");
    std::snprintf(data.szInfo, sizeof data.szInfo, "%s", text ? text : "");
    return Shell_NotifyIconA(NIM_MODIFY, &data) != FALSE;
}

void TrayIcon::remove() {
    if (!added_) return;
    NOTIFYICONDATAA data;
    fillRecord(data, window_, id_);
    Shell_NotifyIconA(NIM_DELETE, &data);
    added_ = false;
}

std::uint32_t shellRestartMessage() { return RegisterWindowMessageA("TaskbarCreated"); }

bool showPopupMenu(WindowHandle window, const MenuEntry* entries, std::size_t count) {
    POINT cursor{};
    GetCursorPos(&cursor);
    HMENU menu = CreatePopupMenu();
    if (!menu) return false;
    for (std::size_t i = 0; i < count; ++i) {
        // Command 0 marks a separator, so a selectable entry needs a nonzero command.
        if (entries[i].command == 0)
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        else
            AppendMenuA(menu, MF_STRING, entries[i].command, entries[i].text);
    }
    HWND hwnd = reinterpret_cast<HWND>(window);
    // Without the foreground the menu would not close when the user clicks elsewhere.
    SetForegroundWindow(hwnd);
    // Returns once the menu has closed; the choice reaches the window as WM_COMMAND. The
    // function's true therefore does not mean that something was chosen.
    TrackPopupMenu(menu, TPM_BOTTOMALIGN, cursor.x, cursor.y, 0, hwnd, nullptr);
    // The posted empty message forces a task switch to this program; without it the next menu can
    // vanish as soon as it opens.
    PostMessageA(hwnd, WM_NULL, 0, 0);
    DestroyMenu(menu);
    return true;
}

int showResourceDialog(WindowHandle owner, int dialogId) {
    INT_PTR r = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(dialogId),
                                reinterpret_cast<HWND>(owner), dialogProcedure, 0);
    // DialogBoxParamA gives -1 when the dialog can't be created and 0 for a bad owner; both become
    // 0, while OK gives 1 and Cancel 2.
    return r > 0 ? static_cast<int>(r) : 0;
}

}  // namespace platform
