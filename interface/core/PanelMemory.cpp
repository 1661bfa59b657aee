/*
 * Keeps the local panel block, the shared memory it is copied to and the remembered panel window
 * handle. Block setters change only the local copy, so the panel sees nothing until publishPanel()
 * runs.
 */
#include "interface/core/PanelMemory.h"

#include <algorithm>

#include "interface/core/PanelProtocol.h"
#include "platform/SharedMemory.h"

namespace {
PanelBlock g_block;
platform::SharedMemory g_shared;
platform::WindowHandle g_panelWindow = 0;
}  // namespace

PanelBlock& panelBlock() { return g_block; }

platform::WindowHandle panelWindow() { return g_panelWindow; }
void setPanelWindow(platform::WindowHandle window) { g_panelWindow = window; }

bool openPanelMemory() {
    g_block.clear();
    if (!g_shared.create(kPanelMemoryName, PanelBlock::kSize)) return false;
    const auto& bytes = g_block.bytes();
    std::copy(bytes.begin(), bytes.end(), g_shared.data());
    return true;
}

void publishPanel() {
    // A handle whose window is gone is looked up again, so a panel opened or restarted later is
    // found at the next publish.
    if (!g_panelWindow || !platform::isWindow(g_panelWindow))
        g_panelWindow = platform::findWindow(kPanelClass, kPanelTitle);
    if (g_shared.isOpen()) {
        const auto& bytes = g_block.bytes();
        std::copy(bytes.begin(), bytes.end(), g_shared.data());
    }
    // Sent after the copy, so the panel already finds the new bytes when it reacts.
    if (g_panelWindow) platform::sendMessage(g_panelWindow, MsgPanelRefresh, 0, 0);
}

void closePanelMemory() {
    g_panelWindow = 0;
    g_shared.close();
}
