#include "interface/core/DeviceFit.h"

#include <cstring>

#include "interface/aircraft/Aircraft.h"
#include "interface/core/Core.h"
#include "interface/devices/Device.h"
#include "interface/devices/DeviceKinds.h"

bool deviceMayBeRefused(int kindId) {
    return kindId == kKindFMT || kindId == kKindFMT7 || kindId == kKindFMTA320;
}

int deviceFitReason(int kindId, int profileId, bool cduLinkReady, bool firmwareAccepted) {
    int r = FitOk;
    switch (kindId) {
    case 13:  // DeviceFmcTerminalA320
        if (!cduLinkReady) r = FitNoDataLink;
        if (profileId != 10) r = FitWrongAircraft;
        if (!firmwareAccepted) r = FitFirmware;
        break;
    case 11:  // DeviceFmcTerminal737
        if (!cduLinkReady) r = FitNoDataLink;
        if (profileId != 2 && profileId != 6 && profileId != 7) r = FitWrongAircraft;
        break;
    case 12:  // DeviceFmcTerminal777
        if (!cduLinkReady) r = FitNoDataLink;
        if (profileId != 9) r = FitWrongAircraft;
        break;
    default:
        break;
    }
    return r;
}

const char* deviceFitMessage(int reason) {
    switch (reason) {
    case FitWrongAircraft:
        return "MSG:This device cannot be used on current aircraft !\n";
    case FitNoDataLink:
        return "MSG:Not able to perform CDU data link, please retry in few seconds. If you receive this message "
               "again please check if your aircraft version is supported. For more information please read the "
               "FAQ on KR website.\n";
    case FitFirmware:
        return "MSG:Kestrova CDU needs to be upgraded to run with this aircraft, please check the latest version "
               "available for your device. \n";
    default:
        return nullptr;
    }
}

bool Core::checkDeviceFits(Aircraft& profile, Device& device) {
    // Refused already: its connection goes when its time has come.
    if (device.dropScheduled()) {
        device.dropWhenDue();
        return false;
    }
    if (!deviceMayBeRefused(device.kindId)) return true;
    // Only the A320 terminal asks the profile about its firmware.
    const bool accepted = device.kindId != 13 || profile.acceptsTerminal(device.swVersion);
    const int reason = deviceFitReason(device.kindId, profile.profileId, profile.cduLinkReady != 0, accepted);
    if (reason == FitOk) {
        if (device.outputsHeld) {
            // Found to fit: it gets the screen as it stands in the next value pass.
            device.outputsHeld = false;
            device.refreshPending = true;
            fullRefresh_ = 1;
        }
        return true;
    }
    // A refused terminal receives its refusal text and nothing else.
    device.outputsHeld = true;
    const char* text = deviceFitMessage(reason);
    if (device.connection) {
        int sent = 0;
        device.connection->write(text, static_cast<int>(std::strlen(text)), sent);
    }
    device.scheduleDrop(kRefusalDropMs);
    return false;
}
