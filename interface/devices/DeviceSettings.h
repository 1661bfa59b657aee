#pragma once
// What device kinds take from the settings. The device manager asks its owner
// for them each time it creates a device, so that no device reads the settings
// itself.
#include <cstdint>

struct DeviceSettings {
    // KEEPALIVE TIMER, RETRY, REBOOT: what a first-generation panel is told at start.
    std::uint16_t keepAliveTimer = 0, keepAliveRetries = 0, keepAliveRestart = 0;
    // FMTLOG: a CDU terminal logs every screen line it sends.
    bool cduLineLogging = false;
    // Section "DSP737", FIXED_BARO_MODE and FIXED_MINS_MODE: an EFIS panel
    // without those selectors reports one position at start (1 or 2; 0 none).
    int fixedBaroMode = 0, fixedMinsMode = 0;
};
