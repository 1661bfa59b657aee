#pragma once
// Whether the Windows Firewall lets devices reach the program.

// True when no prompt is needed.
bool firewallAllows(const char* programPath);
