#pragma once
// The state that the main loop shares: status, flags, the hand-off slot and the
// control panel's pending requests. The main thread owns it; `devicesChanged`
// and `handOffSlot` are also written by the network threads.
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
