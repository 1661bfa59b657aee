#pragma once
// The control-panel memory of KRInterface: the local blocks that the writers
// change (the control-panel block and the profile list), the shared blocks
// "KRCPFILEMAP" and "KRPROFILELIST" they are published to, and the panel
// window that is told about each publication.
#include "interface/panelblock/PanelBlock.h"
#include "interface/panelblock/ProfileListBlock.h"
#include "platform/SharedMemory.h"
#include "platform/Window.h"

class PanelMemory {
public:
    PanelMemory() = default;
    PanelMemory(const PanelMemory&) = delete;
    PanelMemory& operator=(const PanelMemory&) = delete;

    PanelBlock& block() { return block_; }
    ProfileListBlock& profileList() { return profileList_; }

    // Clears the local blocks and creates the shared blocks (zeroed, so nothing of an
    // earlier run shows); false when it could not be created (the program goes on
    // without a panel display). Called first in the start-up.
    bool openPanelMemory();
    // Copies the local blocks to the shared blocks and tells the panel window,
    // looking it up when none is known or the known one is gone.
    void publishPanel();
    // Forgets the panel window and closes the shared blocks.
    void closePanelMemory();

    // The panel's window as last found (0 none); the tray command looks it up again.
    platform::WindowHandle panelWindow() const { return panelWindow_; }
    void setPanelWindow(platform::WindowHandle window) { panelWindow_ = window; }

private:
    PanelBlock block_;
    ProfileListBlock profileList_;
    platform::SharedMemory shared_;
    platform::SharedMemory sharedList_;
    platform::WindowHandle panelWindow_ = 0;
};
