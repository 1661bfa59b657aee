#pragma once
// The control-panel memory of KRInterface: the local block that the writers
// change, the shared block "KRCPFILEMAP" it is published to, and the panel
// window that is told about each publication.
#include "interface/panelblock/PanelBlock.h"
#include "platform/SharedMemory.h"
#include "platform/Window.h"

class PanelMemory {
public:
    PanelMemory() = default;
    PanelMemory(const PanelMemory&) = delete;
    PanelMemory& operator=(const PanelMemory&) = delete;

    PanelBlock& block() { return block_; }

    // Clears the local block and creates the shared block (zeroed, so nothing of an
    // earlier run shows); false when it could not be created (the program goes on
    // without a panel display). Called first in the start-up.
    bool openPanelMemory();
    // Copies the local block to the shared block and tells the panel window,
    // looking it up when none is known or the known one is gone.
    void publishPanel();
    // Forgets the panel window and closes the shared block.
    void closePanelMemory();

    // The panel's window as last found (0 none); the tray command looks it up again.
    platform::WindowHandle panelWindow() const { return panelWindow_; }
    void setPanelWindow(platform::WindowHandle window) { panelWindow_ = window; }

private:
    PanelBlock block_;
    platform::SharedMemory shared_;
    platform::WindowHandle panelWindow_ = 0;
};
