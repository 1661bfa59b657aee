/*
 * Turns the messages of the hidden window and its tray entry into calls on the core. Device
 * changes and panel requests are passed to the core, while menu commands are carried out here. The
 * window procedure returns 0 for what it handled and no value for the rest. Leaving the program
 * runs in a fixed order: the exit request, the window's destruction, then the destroy message,
 * which removes the tray entry and posts the quit message.
 */
#include "interface/core/MainWindow.h"

#include "interface/core/Configuration.h"
#include "interface/core/Core.h"
#include "interface/core/Resources.h"
#include "platform/Dialogs.h"
#include "platform/Process.h"
#include "platform/Tray.h"

namespace {
// Mouse messages in the tray callback's lParam that open the menu.
constexpr std::uint32_t kContextMenu = 0x007B, kRightButtonDown = 0x0204;
}  // namespace

MainWindow::~MainWindow() {
    // MsgDestroy sets window_ to 0, so a window that is already gone is not destroyed twice.
    if (window_ && platform::isWindow(window_)) platform::destroyWindow(window_);
}

void MainWindow::exitProgram(platform::WindowHandle window) {
    core_.requestExit();
    platform::destroyWindow(window);
}

void MainWindow::startPanel() {
    PanelMemory& panel = core_.panel();
    platform::WindowHandle open = platform::findWindow(kPanelClass, kPanelTitle);
    // Stored even when no panel was found, so that an old handle does not stay behind.
    panel.setPanelWindow(open);
    if (open) {
        platform::restoreWindow(open);
        return;
    }
    // A missing program shows nothing; the user can still start it by hand.
    platform::startProgram("KRPanel.exe");
}

std::optional<std::intptr_t> MainWindow::mainWindowProcedure(platform::WindowHandle window, std::uint32_t msg,
                                                             std::uintptr_t wParam, std::intptr_t lParam) {
    // The shell's message number is known only at run time and cannot be a case label. The test
    // for 0 keeps message 0 from matching before it is registered.
    if (shellRestart_ != 0 && msg == shellRestart_) {
        core_.tray().restoreTrayEntry();
        return 0;
    }
    switch (msg) {
    case platform::MsgDestroy:
        core_.tray().removeTrayEntry();
        if (window == window_) window_ = 0;
        platform::postQuitMessage(0);
        return 0;
    case platform::MsgCommand:
        // The command's number is in the low 16 bits: 0x00010068 gives 0x68.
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
            // Set before the question, so the setting stays on even if the user answers No.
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
        core_.devicesMayHaveChanged();
        return 0;
    case platform::MsgApp: {
        auto mouse = static_cast<std::uint32_t>(lParam & 0xFFFF);
        if (mouse == kContextMenu || mouse == kRightButtonDown) core_.tray().showTrayMenu(window);
        return 0;
    }
    case MsgProfileChoice:
        core_.requestProfile(static_cast<int>(wParam));
        return 0;
    case MsgSideChoice:
        core_.requestSide(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    default:
        return std::nullopt;
    }
}

platform::WindowHandle MainWindow::createMainWindow(const char* className, const char* title) {
    platform::WindowClassInfo cls;
    cls.className = className;
    cls.iconId = IDI_STATUS_IDLE;
    cls.menuId = IDC_KRINTERFACE;
    // The callback holds this, so the object must outlive its window, which the destructor
    // ensures. Messages that arrive during creation still find window_ and shellRestart_ at 0.
    window_ = platform::createWindow(cls, title,
                                     [this](platform::WindowHandle w, std::uint32_t msg, std::uintptr_t wParam,
                                            std::intptr_t lParam) {
                                         return mainWindowProcedure(w, msg, wParam, lParam);
                                     });
    if (!window_) return 0;
    shellRestart_ = platform::shellRestartMessage();
    core_.tray().addTrayEntry(window_, core_.versionText());
    return window_;
}
