#pragma once
// The core state of KRInterface and the operations of its main loop.
#include <atomic>
#include <cstdint>

struct CoreState {
    std::uint32_t coreStatus = 0;   // bit 0 simulator linked, bit 1 devices served
    std::uint32_t shownStatus = 0;  // last status shown in the tray
    std::atomic<int> devicesChanged{0};        // set from any thread
    std::atomic<std::intptr_t> handOffSlot{0}; // one accepted socket for the main thread
    int exitFlag = 0;
    int pendingProfile = -1;                   // profile id from the control panel
    int pendingSideSlot = -1, pendingSide = 0; // side request from the control panel
    int fullRefresh = 0;                       // send every output in the next value pass
    char versionText[40] = {};                 // " Version a.b.c.d"
};
CoreState& core();

// Start-up of the core objects (listener, vocabulary, profile list, devices).
void startCore();
// One core cycle; returns the core status.
std::uint32_t krinterface_process();
// Removes disconnected devices and adds newly connected ones.
void krinterface_updatedevices();
// Applies a profile chosen in the control panel.
void applyProfileChoice(int profile);
// Applies a side chosen in the control panel for one device slot.
void applySideChoice(int slot, int side);
// Destroys devices, profile and link and closes the control-panel memory.
void shutdownCore();

// Runs the loop until the exit flag is set.
void runMainLoop(std::uintptr_t accelerators);
