#pragma once
// Whether a connected device may be served with the loaded aircraft profile.
// Only the three CDU terminal kinds can fail: they need a profile that feeds
// their screens, with its CDU data link up, and firmware that profile accepts.
#include <cstdint>

#include "interface/aircraft/ProfileRegistry.h"

enum DeviceFitReason {
    FitOk = 0,
    FitWrongAircraft = 1,
    FitNoDataLink = 3,
    FitFirmware = 4,
};

// The screens a device of `kindId` shows: a CDU terminal's family, None for
// every other kind.
CduFamily terminalFamily(int kindId);
// Whether a device of `kindId` can be refused (the CDU terminals): nothing is
// sent to it until it is found to fit.
bool deviceMayBeRefused(int kindId);
// The reason code for a device of `kindId` on a profile that feeds `fed`
// screens; later tests override earlier ones: the link, then the aircraft, then
// (A320 terminal only) the firmware.
int deviceFitReason(int kindId, CduFamily fed, bool cduLinkReady, bool firmwareAccepted);
// The "MSG:" text sent to a refused terminal; null for FitOk.
const char* deviceFitMessage(int reason);

