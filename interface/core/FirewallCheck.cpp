/*
 * Walks a chain of firewall objects, from COM through the manager, policy and current profile to
 * the authorised applications, and reduces the answers to one yes or no. Each step works on what
 * the one before obtained, so the first failure ends the chain and is logged. The function that
 * takes a Firewall also pairs the COM start and the profile with their release.
 */
#include "interface/core/FirewallCheck.h"

#include <cstdint>

#include "interface/base/Log.h"

namespace {

// "0x%08lx" of a result code, the same on every platform.
unsigned long code(std::int32_t result) { return static_cast<std::uint32_t>(result); }

bool failed(std::int32_t result) { return result < 0; }

// Looks the program up among the authorised applications; true when it is
// listed and enabled.
bool authorised(platform::Firewall& firewall, const char* programPath) {
    bool allowed = false;
    std::int32_t result = firewall.getAuthorizedApplications();
    if (failed(result)) {
        writeLog("WinFW", "get_AuthorizedApplications failed: 0x%08lx", code(result));
    } else if (failed(result = firewall.makePathString(programPath))) {
        writeLog("WinFW", "SysAllocString failed: 0x%08lx", code(platform::kOutOfMemory));
    } else if (failed(firewall.findApplication())) {
        writeLog("WinFW", "Application not listed in the firewall.");
    } else {
        bool enabled = false;
        result = firewall.getApplicationEnabled(enabled);
        if (failed(result)) {
            writeLog("WinFW", "get_Enabled failed: 0x%08lx", code(result));
        } else if (enabled) {
            allowed = true;
            writeLog("WinFW", "Application listed and enabled in the firewall.");
        } else {
            writeLog("WinFW", "Application listed but not enabled in the firewall.");
        }
    }
    // Reached on each path, including the one where the list could not be obtained.
    firewall.releaseApplications();
    return allowed;
}

// The current profile; false, with the failed step logged, when it cannot be had.
bool openCurrentProfile(platform::Firewall& firewall) {
    std::int32_t result = firewall.createManager();
    if (failed(result)) {
        writeLog("WinFW", "CoCreateInstance failed: 0x%08lx", code(result));
    } else if (failed(result = firewall.getLocalPolicy())) {
        writeLog("WinFW", "get_LocalPolicy failed: 0x%08lx", code(result));
    } else if (failed(result = firewall.getCurrentProfile())) {
        writeLog("WinFW", "get_CurrentProfile failed: 0x%08lx", code(result));
    } else {
        return true;
    }
    // Releases what a partly finished chain holds; after success the caller does this.
    firewall.releaseProfile();
    writeLog("WinFW", "WindowsFirewallInitialize failed: 0x%08lx", code(result));
    return false;
}

}  // namespace

bool firewallAllows(platform::Firewall& firewall, const char* programPath) {
    // Starts as true, so that a profile that cannot be opened ends in false at the bottom.
    bool firewallOn = true;
    bool allowed = false;

    const std::int32_t com = firewall.initializeCom();
    const bool comStarted = !failed(com);
    // COM already runs on this thread in another mode: it can be used, but this call took no
    // reference.
    if (!comStarted && com != platform::kComChangedMode) {
        writeLog("WinFW", "CoInitializeEx failed: 0x%08lx", code(com));
        return false;
    }

    if (openCurrentProfile(firewall)) {
        bool on = false;
        const std::int32_t result = firewall.getFirewallEnabled(on);
        if (failed(result)) {
            writeLog("WinFW", "get_FirewallEnabled failed: 0x%08lx", code(result));
            // An unreadable state is treated as off, which skips the application lookup and
            // returns true.
            firewallOn = false;
        } else {
            firewallOn = on;
            writeLog("WinFW", "%s", on ? "Firewall is on." : "Firewall is off.");
        }
        if (firewallOn) allowed = authorised(firewall, programPath);
        firewall.releaseProfile();
    }

    // Only a successful start is balanced, or COM would be shut down under whoever else started it
    // on this thread.
    if (comStarted) firewall.uninitializeCom();
    return !firewallOn || allowed;
}

bool firewallAllows(const char* programPath) {
    std::unique_ptr<platform::Firewall> firewall = platform::openFirewall();
    if (!firewall) {
        writeLog("WinFW", "No Windows Firewall on this system.");
        return true;
    }
    return firewallAllows(*firewall, programPath);
}
