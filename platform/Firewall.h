#pragma once
// The Windows Firewall's COM objects, asked one step at a time, so that the
// caller decides what each answer means and what it logs.
//
// Windows: COM for the calling thread, the firewall manager (NetFwMgr, in
// process), its local policy, the current profile, the profile's authorised
// applications and one application among them. Each step returns the system's
// result code (an HRESULT: 0 success, negative failure). POSIX has no Windows
// Firewall: openFirewall() gives null.
#include <cstdint>
#include <memory>

namespace platform {

// Result codes the caller tells apart.
inline constexpr std::int32_t kComChangedMode = static_cast<std::int32_t>(0x80010106);  // RPC_E_CHANGED_MODE
inline constexpr std::int32_t kOutOfMemory = static_cast<std::int32_t>(0x8007000E);     // E_OUTOFMEMORY

class Firewall {
public:
    virtual ~Firewall() = default;

    // COM for this thread, single-threaded apartment, OLE1 DDE off.
    virtual std::int32_t initializeCom() = 0;
    virtual void uninitializeCom() = 0;
    // The manager object, its local policy, the policy's current profile.
    virtual std::int32_t createManager() = 0;
    virtual std::int32_t getLocalPolicy() = 0;
    virtual std::int32_t getCurrentProfile() = 0;
    // Whether the current profile has the firewall on.
    virtual std::int32_t getFirewallEnabled(bool& on) = 0;
    // The current profile's authorised applications.
    virtual std::int32_t getAuthorizedApplications() = 0;
    // The system string of `path` (converted from the program's code page) that
    // the look-up takes; kOutOfMemory when it cannot be made.
    virtual std::int32_t makePathString(const char* path) = 0;
    // The authorised application of that path; a failure means it is not listed.
    virtual std::int32_t findApplication() = 0;
    // Whether the application found is enabled.
    virtual std::int32_t getApplicationEnabled(bool& on) = 0;
    // Frees the path string and releases the application and the collection.
    virtual void releaseApplications() = 0;
    // Releases the profile, the policy and the manager, as far as they were obtained.
    virtual void releaseProfile() = 0;
};

// The system's firewall objects; null where the system has none.
std::unique_ptr<Firewall> openFirewall();

}  // namespace platform
