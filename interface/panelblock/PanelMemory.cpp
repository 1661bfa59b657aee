/*
 * Moves the panel state from local blocks to shared memory and notifies the panel window. Writers
 * change only the local blocks; nothing they write becomes visible until the next publication
 * copies both blocks whole.
 */
#include "interface/panelblock/PanelMemory.h"

#include <algorithm>

#include "interface/panelblock/PanelProtocol.h"

bool PanelMemory::openPanelMemory() {
    block_.clear();
    profileList_ = ProfileListBlock{};
    // Without its list the panel still shows the built-in profiles.
    if (sharedList_.create(kProfileListMemoryName, ProfileListBlock::kSize)) {
        const auto& list = profileList_.bytes();
        std::copy(list.begin(), list.end(), sharedList_.data());
    }
    // Only this block decides the result; when it fails, a list block created above stays open and
    // is still published.
    if (!shared_.create(kPanelMemoryName, PanelBlock::kSize)) return false;
    const auto& bytes = block_.bytes();
    std::copy(bytes.begin(), bytes.end(), shared_.data());
    return true;
}

void PanelMemory::publishPanel() {
    // A failed search leaves the handle 0, so no message goes out and the next publication
    // searches again.
    if (!panelWindow_ || !platform::isWindow(panelWindow_))
        panelWindow_ = platform::findWindow(kPanelClass, kPanelTitle);
    if (sharedList_.isOpen()) {
        const auto& list = profileList_.bytes();
        std::copy(list.begin(), list.end(), sharedList_.data());
    }
    if (shared_.isOpen()) {
        const auto& bytes = block_.bytes();
        std::copy(bytes.begin(), bytes.end(), shared_.data());
    }
    // Sent after both copies, so a panel that reads on this message finds the new state.
    if (panelWindow_) platform::sendMessage(panelWindow_, MsgPanelRefresh, 0, 0);
}

void PanelMemory::closePanelMemory() {
    panelWindow_ = 0;
    shared_.close();
    sharedList_.close();
}
