/*
 * Decides whether a connected device may be served under the loaded profile, and carries out the
 * decision. checkDeviceFits collects the profile's screen family, its link state and its answer on
 * the firmware, and deviceFitReason reduces them to one code. A fit releases held outputs and
 * requests a full refresh. A refusal sends its text and schedules a drop, after which further
 * calls only wait for that drop.
 */
#include "interface/core/DeviceFit.h"

#include <cstring>

#include "interface/aircraft/Aircraft.h"
#include "interface/core/Core.h"
#include "interface/devices/Device.h"
#include "interface/devices/DeviceKinds.h"

CduFamily terminalFamily(int kindId) {
    switch (kindId) {
    case kKindFMT: return CduFamily::Boeing737;
    case kKindFMT7: return CduFamily::Boeing777;
    case kKindFMTA320: return CduFamily::AirbusA320;
    default: return CduFamily::None;
    }
}

bool deviceMayBeRefused(int kindId) { return terminalFamily(kindId) != CduFamily::None; }

int deviceFitReason(int kindId, CduFamily fed, bool cduLinkReady, bool firmwareAccepted) {
    const CduFamily shown = terminalFamily(kindId);
    if (shown == CduFamily::None) return FitOk;
    int r = FitOk;
    if (!cduLinkReady) r = FitNoDataLink;
    // Overrides the link's reason: a 737 terminal on an A320 profile with the link down gets 1,
    // not 3.
    if (fed != shown) r = FitWrongAircraft;
    // Only the A320 terminal's firmware is checked.
    if (shown == CduFamily::AirbusA320 && !firmwareAccepted) r = FitFirmware;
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
        // Returning here also keeps the refusal text from being sent again on each cycle.
        device.dropWhenDue(clock_());
        return false;
    }
    if (!deviceMayBeRefused(device.kindId)) return true;
    // Only the A320 terminal asks the profile about its firmware.
    const bool accepted = terminalFamily(device.kindId) != CduFamily::AirbusA320 ||
                          profile.acceptsTerminal(device.swVersion);
    const int reason =
        deviceFitReason(device.kindId, profileCduFamily(profile.profileId), profile.cduLinkReady != 0, accepted);
    if (reason == FitOk) {
        if (device.outputsHeld) {
            // Found to fit: it gets the screen as it stands in the next value pass.
            device.outputsHeld = false;
            device.refreshPending = true;
            // When pushValues made this call, the refresh happens in that same pass; when
            // serviceDevices did, it waits for the next cycle.
            fullRefresh_ = 1;
        }
        return true;
    }
    // A refused terminal receives its refusal text and nothing else.
    device.outputsHeld = true;
    const char* text = deviceFitMessage(reason);
    if (device.connection) {
        int sent = 0;
        // The text is not null here, because FitOk has returned above and the other reasons each
        // have one.
        device.connection->write(text, static_cast<int>(std::strlen(text)), sent);
    }
    device.scheduleDrop(kRefusalDropMs, clock_());
    return false;
}
