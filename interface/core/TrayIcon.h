#pragma once
// The notification-area entry of KRInterface: its status icon, its tooltip with
// the computer's addresses, and its menu.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Tray.h"
#include "platform/Window.h"

inline constexpr std::uint32_t kTrayIconId = 128;
inline constexpr std::size_t kAddressListSize = 256;

// The icon resource for a status 0..3 (139, 163, 134, 162); 0 for a value that
// keeps the icon.
int trayIconFor(std::uint32_t status);
// Appends one address and a line feed when both fit in the list's 255 characters.
bool appendAddress(char (&list)[kAddressListSize], const char* dotted);
// "Kestrova Interface Lite" + version text + "\nAvailable IP(s) to connect :\n"
// + address list, cut to the tip's 127 characters. A notice about the
// simulator, when there is one, comes after the addresses, which users read to
// set up their devices: it takes the room they leave, shortened with "..." (and
// is left out when not even that fits).
std::string buildTrayTip(const char* versionText, const char* addresses, const std::string& notice = {});
// The tray menu: "Control Panel", the logging item chosen by the logging
// switch, a separator, "Exit".
std::vector<platform::MenuEntry> trayMenuEntries(bool loggingOn);

class TrayIcon {
public:
    TrayIcon() = default;
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // Status 0..3 show their icon; any other value keeps the icon.
    void setTrayIcon(std::uint32_t status);

    // Fills the address list with the local IPv4 addresses and starts the sockets
    // library, which stays started until the shutdown (see socketsStarted()).
    void getIPAdress();
    bool socketsStarted() const { return socketsStarted_; }
    // The address list: dotted addresses, each followed by a line feed.
    const char* addressList() const { return addresses_; }

    // Adds the entry for `window` (icon 139, callback WM_APP) with the tip built
    // from the version text and the address list, then logs the addresses on one line.
    bool addTrayEntry(platform::WindowHandle window, const char* versionText);
    // Shows `notice` (about the simulator; empty: none) in the tip and, whole,
    // once as a notification beside the icon.
    void setNotice(const std::string& notice);
    // Adds the entry again after the shell restarted.
    void restoreTrayEntry() { tray_.restore(); }
    void removeTrayEntry() { tray_.remove(); }
    const platform::TrayIcon& trayEntry() const { return tray_; }

    void showTrayMenu(platform::WindowHandle window);

private:
    platform::TrayIcon tray_;
    char addresses_[kAddressListSize] = {};
    std::string versionText_, notice_;
    bool socketsStarted_ = false;
};
