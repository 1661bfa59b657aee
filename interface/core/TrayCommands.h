#pragma once
// The commands of the tray menu, as the menu sends them to the main window
// (the numbers of the program's menu resource). The tray builds the menu with
// them and the window procedure acts on them; neither needs the other for it.
#include <cstdint>

enum : std::uint32_t {
    CmdControlPanel = 32769,
    CmdEnableLogging = 32771,
    CmdDisableLogging = 32772,
    CmdExit = 32778,
};
