#include "interface/core/MainWindow.h"

#include "interface/core/Core.h"
#include "interface/core/Resources.h"
#include "interface/core/Settings.h"
#include "platform/Dialogs.h"

namespace {

void exitProgram(platform::WindowHandle window) {
    core().exitFlag = 1;
    platform::destroyWindow(window);
}

}  // namespace

std::optional<std::intptr_t> mainWindowProcedure(platform::WindowHandle window, std::uint32_t msg,
                                                 std::uintptr_t wParam, std::intptr_t lParam) {
    switch (msg) {
    case platform::MsgDestroy:
        platform::postQuitMessage(0);
        return 0;
    case platform::MsgCommand:
        switch (wParam & 0xFFFF) {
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
    return platform::createWindow(cls, title, mainWindowProcedure);
}
