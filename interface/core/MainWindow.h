#pragma once
// The hidden main window of class "KRINTERFACE" and its window procedure: the
// tray menu's commands, the About box, the system's device-change broadcast,
// the shell's restart and the control panel's requests, which it leaves with
// the core for the main loop.
#include <cstdint>
#include <optional>

#include "interface/panelblock/PanelProtocol.h"
#include "interface/core/TrayCommands.h"
#include "platform/Window.h"

class Core;

class MainWindow {
public:
    explicit MainWindow(Core& core) : core_(core) {}
    // Destroys the window when it is still there.
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Creates the hidden window and its tray entry; 0 on failure.
    platform::WindowHandle createMainWindow(const char* className, const char* title);
    platform::WindowHandle handle() const { return window_; }

    // Brings the open control panel forward, or starts "KRPanel.exe".
    void startPanel();

    std::optional<std::intptr_t> mainWindowProcedure(platform::WindowHandle window, std::uint32_t msg,
                                                     std::uintptr_t wParam, std::intptr_t lParam);

private:
    void exitProgram(platform::WindowHandle window);

    Core& core_;
    platform::WindowHandle window_ = 0;
    // The shell's restart broadcast, registered when the window is made (0: none).
    std::uint32_t shellRestart_ = 0;
};
