#include "interface/core/MainWindow.h"

#include "interface/core/Core.h"
#include "interface/core/PanelMemory.h"
#include "interface/core/Resources.h"
#include "interface/core/Settings.h"
#include "interface/core/TrayIcon.h"
#include "platform/Dialogs.h"
#include "platform/Process.h"
#include "platform/Tray.h"

namespace {

// The shell's restart broadcast, registered when the window is made (0: none).
std::uint32_t g_shellRestart = 0;

// Mouse messages in the tray callback's lParam that open the menu.
constexpr std::uint32_t kContextMenu = 0x007B, kRightButtonDown = 0x0204;

void exitProgram(platform::WindowHandle window) {
    core().exitFlag = 1;
    platform::destroyWindow(window);
}

}  // namespace

void startPanel() {
    platform::WindowHandle panel = platform::findWindow(kPanelClass, kPanelTitle);
    setPanelWindow(panel);
    if (panel) {
        platform::restoreWindow(panel);
        return;
    }
    // A missing program shows nothing; the user can still start it by hand.
    platform::startProgram("KRPanel.exe");
}

std::optional<std::intptr_t> mainWindowProcedure(platform::WindowHandle window, std::uint32_t msg,
                                                 std::uintptr_t wParam, std::intptr_t lParam) {
    if (g_shellRestart != 0 && msg == g_shellRestart) {
        restoreTrayEntry();
        return 0;
    }
    switch (msg) {
    case platform::MsgDestroy:
        removeTrayEntry();
        platform::postQuitMessage(0);
        return 0;
    case platform::MsgCommand:
        switch (wParam & 0xFFFF) {
        case IDM_ABOUT:
            platform::showResourceDialog(window, IDD_ABOUTBOX);
            return 0;
        case CmdControlPanel:
            startPanel();
            return 0;
        case IDM_EXIT:
        case CmdExit:
            exitProgram(window);
            return 0;
        case CmdEnableLogging:
            setLogging(1);
            if (platform::messageBox("KRInterface needs to be restarted in order to start logging, would you "
                                     "like to exit ?",
                                     "KRInterface", platform::MbYesNo) == platform::IdYes)
                exitProgram(window);
            return 0;
        case CmdDisableLogging:
            setLogging(0);
            return 0;
        default:
            return std::nullopt;
        }
    case platform::MsgDeviceChange:
        core().devicesChanged = 1;
        return 0;
    case platform::MsgApp: {
        auto mouse = static_cast<std::uint32_t>(lParam & 0xFFFF);
        if (mouse == kContextMenu || mouse == kRightButtonDown) showTrayMenu(window);
        return 0;
    }
    case MsgProfileChoice:
        core().pendingProfile = static_cast<int>(wParam);
        return 0;
    case MsgSideChoice:
        core().pendingSideSlot = static_cast<int>(wParam);
        core().pendingSide = static_cast<int>(lParam);
        return 0;
    default:
        return std::nullopt;
    }
}

platform::WindowHandle createMainWindow(const char* className, const char* title) {
    platform::WindowClassInfo cls;
    cls.className = className;
    cls.iconId = IDI_STATUS_IDLE;
    cls.menuId = IDC_KRINTERFACE;
    platform::WindowHandle window = platform::createWindow(cls, title, mainWindowProcedure);
    if (!window) return 0;
    g_shellRestart = platform::shellRestartMessage();
    addTrayEntry(window);
    return window;
}
