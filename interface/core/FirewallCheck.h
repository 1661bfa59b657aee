#pragma once
// Whether the Windows Firewall lets devices reach the program.
#include "platform/Firewall.h"

// True when no prompt is needed: the firewall is off (or its state cannot be
// read), or `programPath` is among its authorised applications and enabled
// there. False when the firewall is on and the program is not authorised, and
// when the firewall manager cannot be reached at all. Where the system has no
// Windows Firewall there is nothing to ask: true. Logs each step (tag "WinFW").
bool firewallAllows(const char* programPath);
// The same check over the firewall objects given.
bool firewallAllows(platform::Firewall& firewall, const char* programPath);
