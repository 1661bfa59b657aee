#pragma once
// The hidden main window of class "KRINTERFACE" and its window procedure: the
// tray menu's commands, the About box, the system's device-change broadcast,
// the shell's restart and the control panel's requests.
#include <cstdint>
#include <optional>

#include "interface/core/PanelProtocol.h"
#include "platform/Window.h"

enum : std::uint32_t {
    CmdControlPanel = 32769,
    CmdEnableLogging = 32771,
    CmdDisableLogging = 32772,
    CmdExit = 32778,
};

// Creates the hidden window and its tray entry; 0 on failure.
platform::WindowHandle createMainWindow(const char* className, const char* title);

// Brings the open control panel forward, or starts "KRPanel.exe".
void startPanel();

std::optional<std::intptr_t> mainWindowProcedure(platform::WindowHandle window, std::uint32_t msg,
                                                 std::uintptr_t wParam, std::intptr_t lParam);
