/*
 * Asks the Windows Firewall through COM whether it is on and whether a program is enabled in its
 * list. The calls build on each other: manager, policy, profile, then application list, path
 * string and lookup. Each stores what the next needs, and a step whose input is absent returns
 * E_POINTER. COM must be initialized first, and the interfaces released before it is
 * uninitialized.
 */
#include <windows.h>
#include <initguid.h>
#include <netfw.h>
#include <oleauto.h>

#include <string>

#include "platform/Firewall.h"

namespace platform {

namespace {

// The firewall manager's class (HNetCfg.FwMgr).
const CLSID kNetFwMgr = {0x304CE942, 0x6E39, 0x40D8, {0x94, 0x3A, 0xB9, 0x13, 0xC4, 0x0C, 0x9C, 0xD4}};

// Setting the pointer to null lets the destructor repeat a release that the caller has already
// done.
template <typename T>
void release(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

class WindowsFirewall final : public Firewall {
public:
    ~WindowsFirewall() override {
        releaseApplications();
        releaseProfile();
    }

    std::int32_t initializeCom() override {
        // Ties COM to the calling thread. Each successful call, S_FALSE included, needs its own
        // uninitializeCom on that thread.
        return CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    }
    void uninitializeCom() override { CoUninitialize(); }

    std::int32_t createManager() override {
        return CoCreateInstance(kNetFwMgr, nullptr, CLSCTX_INPROC_SERVER, IID_INetFwMgr,
                                reinterpret_cast<void**>(&manager_));
    }
    std::int32_t getLocalPolicy() override { return manager_ ? manager_->get_LocalPolicy(&policy_) : E_POINTER; }
    std::int32_t getCurrentProfile() override {
        return policy_ ? policy_->get_CurrentProfile(&profile_) : E_POINTER;
    }
    std::int32_t getFirewallEnabled(bool& on) override {
        if (!profile_) return E_POINTER;
        VARIANT_BOOL enabled = VARIANT_FALSE;
        HRESULT hr = profile_->get_FirewallEnabled(&enabled);
        // False on failure as well; only the returned code tells "off" from "could not ask".
        on = SUCCEEDED(hr) && enabled != VARIANT_FALSE;
        return hr;
    }
    std::int32_t getAuthorizedApplications() override {
        return profile_ ? profile_->get_AuthorizedApplications(&applications_) : E_POINTER;
    }
    // Converts from the system code page. A null, empty or unconvertible path becomes an empty
    // string, which still returns S_OK.
    std::int32_t makePathString(const char* path) override {
        std::wstring wide;
        if (path && *path) {
            int n = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
            if (n > 0) {
                wide.resize(static_cast<std::size_t>(n));
                MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), n);
                // The measured length includes the terminator: a path of 5 characters gives 6, cut
                // back to 5.
                wide.resize(static_cast<std::size_t>(n - 1));
            }
        }
        if (path_) SysFreeString(path_);
        path_ = SysAllocString(wide.c_str());
        return path_ ? S_OK : E_OUTOFMEMORY;
    }
    std::int32_t findApplication() override {
        // A program that is not in the list comes back as a failure code.
        return applications_ && path_ ? applications_->Item(path_, &application_) : E_POINTER;
    }
    std::int32_t getApplicationEnabled(bool& on) override {
        if (!application_) return E_POINTER;
        VARIANT_BOOL enabled = VARIANT_FALSE;
        HRESULT hr = application_->get_Enabled(&enabled);
        on = SUCCEEDED(hr) && enabled != VARIANT_FALSE;
        return hr;
    }
    void releaseApplications() override {
        if (path_) SysFreeString(path_);
        path_ = nullptr;
        release(application_);
        release(applications_);
    }
    void releaseProfile() override {
        release(profile_);
        release(policy_);
        release(manager_);
    }

private:
    INetFwMgr* manager_ = nullptr;
    INetFwPolicy* policy_ = nullptr;
    INetFwProfile* profile_ = nullptr;
    INetFwAuthorizedApplications* applications_ = nullptr;
    INetFwAuthorizedApplication* application_ = nullptr;
    BSTR path_ = nullptr;
};

}  // namespace

std::unique_ptr<Firewall> openFirewall() { return std::make_unique<WindowsFirewall>(); }

}  // namespace platform
