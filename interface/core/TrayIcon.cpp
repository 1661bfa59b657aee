/*
 * Shows the program's state in the notification area: an icon for the status, a tip with the
 * version, local addresses and an optional notice, and a menu. addTrayEntry() collects the
 * addresses and keeps the version text; setNotice() later rebuilds the tip from both without
 * asking the network again.
 */
#include "interface/core/TrayIcon.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "interface/base/Log.h"
#include "interface/core/TrayCommands.h"
#include "interface/core/Resources.h"
#include "interface/base/Settings.h"
#include "platform/Sockets.h"

namespace {

// Indexed by the status, whose bit 0 stands for the simulator and bit 1 for the devices: status 3
// picks IDI_STATUS_BOTH. The order must follow these bits.
constexpr int kStatusIcons[] = {IDI_STATUS_IDLE, IDI_STATUS_SIMULATOR, IDI_STATUS_DEVICES, IDI_STATUS_BOTH};

}  // namespace

int trayIconFor(std::uint32_t status) { return status < 4 ? kStatusIcons[status] : 0; }

void TrayIcon::setTrayIcon(std::uint32_t status) {
    if (int icon = trayIconFor(status)) tray_.setIcon(icon);
}

bool appendAddress(char (&list)[kAddressListSize], const char* dotted) {
    std::size_t used = strnlen(list, kAddressListSize - 1);
    std::size_t n = std::strlen(dotted);
    // Counts the line feed and keeps the last byte for the terminator. With 12-character addresses
    // each entry takes 13, so 19 fit (247) and the twentieth (260) is refused, leaving the list
    // unchanged.
    if (used + n + 1 > kAddressListSize - 1) return false;
    std::memcpy(list + used, dotted, n);
    list[used + n] = '\n';
    list[used + n + 1] = '\0';
    return true;
}

void TrayIcon::getIPAdress() {
    writeLog("krinterface", "getIPAdress => WSAStartup");
    // The library is started once, however often the addresses are read; the flag stays set even
    // if a later step fails, because the shutdown must still stop it.
    if (!socketsStarted_) {
        if (int error = platform::startSockets()) {
            writeLog("krinterface", "Could not find useable sock dll %d", error);
            return;
        }
        socketsStarted_ = true;
    }
    writeLog("krinterface", "getIPAdress => gethostname");
    char host[256];
    if (!platform::hostName(host, sizeof host)) return;
    writeLog("krinterface", "getIPAdress => hostname = %s", host);
    addresses_[0] = '\0';
    std::vector<std::string> found;
    if (!platform::hostAddresses(host, found)) return;
    for (std::size_t i = 0; i < found.size(); ++i) {
        writeLog("krinterface", "getIPAdress => address %d = %s", static_cast<int>(i), found[i].c_str());
        // An address that does not fit is left out of the list but is already in the log; a
        // shorter one after it may still fit.
        appendAddress(addresses_, found[i].c_str());
    }
}

std::string buildTrayTip(const char* versionText, const char* addresses, const std::string& notice) {
    constexpr std::size_t kLimit = platform::TrayIcon::kTipSize - 1;
    constexpr std::string_view kCut = "...";
    std::string tip = "Kestrova Interface Lite";
    tip += versionText ? versionText : "";
    tip += "\nAvailable IP(s) to connect :\n";
    tip += addresses ? addresses : "";
    if (tip.size() > kLimit) tip.resize(kLimit);
    // The fixed text takes 53 of the 127 characters. With an 8-character version and one
    // 13-character address line, 53 remain: a 60-character notice is cut to 50 plus "...". With 3
    // or fewer left, a longer notice is dropped.
    const std::size_t room = kLimit - tip.size();
    if (notice.size() <= room)
        tip += notice;
    else if (room > kCut.size())
        tip.append(notice, 0, room - kCut.size()).append(kCut);
    return tip;
}

bool TrayIcon::addTrayEntry(platform::WindowHandle window, const char* versionText) {
    // Must run first, since the tip and the log line below are built from the address list.
    getIPAdress();
    versionText_ = versionText ? versionText : "";
    std::string tip = buildTrayTip(versionText, addresses_, notice_);
    tray_.add(window, kTrayIconId, platform::MsgApp, IDI_STATUS_IDLE, tip.c_str());
    std::string oneLine = addresses_;
    for (char& c : oneLine)
        if (c == '\n') c = ' ';
    writeLog("KRInterface", "Available IP(s) : %s", oneLine.c_str());
    return true;
}

void TrayIcon::setNotice(const std::string& notice) {
    // An unchanged notice returns here, so repeated calls do not show the balloon again. An empty
    // notice only clears the tip.
    if (notice == notice_) return;
    notice_ = notice;
    tray_.setTip(buildTrayTip(versionText_.c_str(), addresses_, notice_).c_str());
    if (!notice_.empty()) tray_.showBalloon("Kestrova Interface", notice_.c_str());
}

std::vector<platform::MenuEntry> trayMenuEntries(bool loggingOn) {
    return {
        {CmdControlPanel, "Control Panel"},
        loggingOn ? platform::MenuEntry{CmdDisableLogging, "Disable logging"}
                  : platform::MenuEntry{CmdEnableLogging, "Enable logging"},
        {0, nullptr},
        {CmdExit, "Exit"},
    };
}

void TrayIcon::showTrayMenu(platform::WindowHandle window) {
    // Reads the switch at each opening, so the menu offers the opposite of the current logging
    // state.
    auto entries = trayMenuEntries(settings().loggingSwitch != 0);
    platform::showPopupMenu(window, entries.data(), entries.size());
}
