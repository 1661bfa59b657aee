#pragma once
// The hidden main window of class "KRINTERFACE" and its window procedure: the
// receiving end of the exit command, the system's device-change broadcast and
// the control panel's requests.
#include <cstdint>
#include <optional>

#include "platform/Window.h"

enum : std::uint32_t {
    CmdControlPanel = 32769,
    CmdEnableLogging = 32771,
    CmdDisableLogging = 32772,
    CmdExit = 32778,
    MsgPanelRefresh = 0x8100,
    MsgProfileChoice = 0x8101,
    MsgPanelShow = 0x8102,
    MsgSideChoice = 0x8103,
};

// Creates the hidden window; 0 on failure.
platform::WindowHandle createMainWindow(const char* className, const char* title);

std::optional<std::intptr_t> mainWindowProcedure(platform::WindowHandle window, std::uint32_t msg,
                                                 std::uintptr_t wParam, std::intptr_t lParam);
