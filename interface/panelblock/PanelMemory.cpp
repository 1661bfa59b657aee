#include "interface/panelblock/PanelMemory.h"

#include <algorithm>

#include "interface/panelblock/PanelProtocol.h"

bool PanelMemory::openPanelMemory() {
    block_.clear();
    if (!shared_.create(kPanelMemoryName, PanelBlock::kSize)) return false;
    const auto& bytes = block_.bytes();
    std::copy(bytes.begin(), bytes.end(), shared_.data());
    return true;
}

void PanelMemory::publishPanel() {
    if (!panelWindow_ || !platform::isWindow(panelWindow_))
        panelWindow_ = platform::findWindow(kPanelClass, kPanelTitle);
    if (shared_.isOpen()) {
        const auto& bytes = block_.bytes();
        std::copy(bytes.begin(), bytes.end(), shared_.data());
    }
    if (panelWindow_) platform::sendMessage(panelWindow_, MsgPanelRefresh, 0, 0);
}

void PanelMemory::closePanelMemory() {
    panelWindow_ = 0;
    shared_.close();
}
