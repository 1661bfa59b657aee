// The firewall check over firewall objects that answer as a test says: every
// answer's log lines, the result, and COM and the objects given back.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestFolder.h"
#include "TestLog.h"
#include "interface/core/FirewallCheck.h"

namespace {

// Drives firewallAllows through a scripted firewall object and checks its verdict, its log lines
// and the clean-up calls. Each table row changes the answers of a fresh FakeFirewall, whose
// methods note their names in calls and return the scripted result. The fixture gives the log back
// as bare WinFW messages. One log collects the output of the whole table, so the loop remembers
// how many lines it has already compared. The last test takes the overload that is given no
// firewall object.
constexpr std::int32_t kFail = static_cast<std::int32_t>(0x80004005);  // E_FAIL
constexpr std::int32_t kNotFound = static_cast<std::int32_t>(0x80070002);

// Answers per step; records the calls in order.
struct FakeFirewall : platform::Firewall {
    // Zero is success, so an untouched fake describes a firewall that is on, with the program
    // listed and enabled. A row sets only what differs from that.
    std::int32_t com = 0, manager = 0, policy = 0, profile = 0, enabledResult = 0, applications = 0, pathString = 0,
                 find = 0, appEnabledResult = 0;
    bool firewallOn = true, appEnabled = true;
    std::string path;
    std::vector<std::string> calls;

    std::int32_t initializeCom() override { return note("initializeCom", com); }
    void uninitializeCom() override { calls.push_back("uninitializeCom"); }
    std::int32_t createManager() override { return note("createManager", manager); }
    std::int32_t getLocalPolicy() override { return note("getLocalPolicy", policy); }
    std::int32_t getCurrentProfile() override { return note("getCurrentProfile", profile); }
    std::int32_t getFirewallEnabled(bool& on) override {
        // Filled in even when the scripted result is a failure, so code that ignored the result
        // would take the firewall to be on.
        on = firewallOn;
        return note("getFirewallEnabled", enabledResult);
    }
    std::int32_t getAuthorizedApplications() override { return note("getAuthorizedApplications", applications); }
    std::int32_t makePathString(const char* p) override {
        path = p;
        return note("makePathString", pathString);
    }
    std::int32_t findApplication() override { return note("findApplication", find); }
    std::int32_t getApplicationEnabled(bool& on) override {
        on = appEnabled;
        return note("getApplicationEnabled", appEnabledResult);
    }
    void releaseApplications() override { calls.push_back("releaseApplications"); }
    void releaseProfile() override { calls.push_back("releaseProfile"); }

    std::int32_t note(const char* call, std::int32_t result) {
        // Recorded whatever the result, so failed calls appear in the list too.
        calls.push_back(call);
        return result;
    }
};

class FirewallCheck : public ::testing::Test {
protected:
    // The lines of tag WinFW, without time stamps.
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        std::istringstream in(TestLog::text());
        for (std::string line; std::getline(in, line);) {
            const std::size_t at = line.find(" - WinFW - ");
            // The tag with its dashes is 11 characters long. The 2 taken off the end are the space
            // and the CR; getline has already removed the LF.
            if (at != std::string::npos) out.push_back(line.substr(at + 11, line.size() - at - 11 - 2));
        }
        return out;
    }
    // Members are built in this order and destroyed in reverse, so the folder outlives the log.
    TestFolder folder;
    TestLog testLog;
};

using Lines = std::vector<std::string>;

TEST_F(FirewallCheck, EveryAnswerHasItsLinesAndResult) {
    struct Case {
        const char* what;
        std::function<void(FakeFirewall&)> answers;
        bool allows;
        Lines lines;
        bool uninitialized;
    };
    // The last field says whether COM must be ended. A result of 1 is still a success that needs
    // its CoUninitialize, while with COM in another mode the check goes on but has started nothing
    // that it may end. An unreadable firewall state allows the program, without the line that the
    // firewall is on; failures at later steps refuse it.
    const Case cases[] = {
        {"firewall off", [](FakeFirewall& f) { f.firewallOn = false; }, true, {"Firewall is off."}, true},
        {"listed and enabled", [](FakeFirewall&) {}, true,
         {"Firewall is on.", "Application listed and enabled in the firewall."}, true},
        {"listed, not enabled", [](FakeFirewall& f) { f.appEnabled = false; }, false,
         {"Firewall is on.", "Application listed but not enabled in the firewall."}, true},
        {"not listed", [](FakeFirewall& f) { f.find = kNotFound; }, false,
         {"Firewall is on.", "Application not listed in the firewall."}, true},
        {"COM in another mode", [](FakeFirewall& f) { f.com = platform::kComChangedMode; }, true,
         {"Firewall is on.", "Application listed and enabled in the firewall."}, false},
        {"COM already started here", [](FakeFirewall& f) { f.com = 1; }, true,
         {"Firewall is on.", "Application listed and enabled in the firewall."}, true},
        {"COM fails", [](FakeFirewall& f) { f.com = kFail; }, false, {"CoInitializeEx failed: 0x80004005"}, false},
        {"no manager", [](FakeFirewall& f) { f.manager = static_cast<std::int32_t>(0x80040154); }, false,
         {"CoCreateInstance failed: 0x80040154", "WindowsFirewallInitialize failed: 0x80040154"}, true},
        {"no policy", [](FakeFirewall& f) { f.policy = kFail; }, false,
         {"get_LocalPolicy failed: 0x80004005", "WindowsFirewallInitialize failed: 0x80004005"}, true},
        {"no profile", [](FakeFirewall& f) { f.profile = kFail; }, false,
         {"get_CurrentProfile failed: 0x80004005", "WindowsFirewallInitialize failed: 0x80004005"}, true},
        {"state unreadable", [](FakeFirewall& f) { f.enabledResult = kFail; }, true,
         {"get_FirewallEnabled failed: 0x80004005"}, true},
        {"no application list", [](FakeFirewall& f) { f.applications = kFail; }, false,
         {"Firewall is on.", "get_AuthorizedApplications failed: 0x80004005"}, true},
        {"no path string", [](FakeFirewall& f) { f.pathString = platform::kOutOfMemory; }, false,
         {"Firewall is on.", "SysAllocString failed: 0x8007000e"}, true},
        {"entry state unreadable", [](FakeFirewall& f) { f.appEnabledResult = kFail; }, false,
         {"Firewall is on.", "get_Enabled failed: 0x80004005"}, true},
    };
    // Number of lines that belong to earlier rows. The first row writes one line and the second
    // two, so the second row compares entries 1 and 2 and leaves seen at 3.
    std::size_t seen = 0;
    for (const Case& c : cases) {
        FakeFirewall firewall;
        c.answers(firewall);
        EXPECT_EQ(firewallAllows(firewall, "C:\\Programs\\KRInterface.exe"), c.allows) << c.what;
        Lines all = lines();
        Lines mine(all.begin() + static_cast<std::ptrdiff_t>(seen), all.end());
        seen = all.size();
        EXPECT_EQ(mine, c.lines) << c.what;

        const auto count = [&](const char* call) {
            return std::count(firewall.calls.begin(), firewall.calls.end(), call);
        };
        EXPECT_EQ(count("uninitializeCom"), c.uninitialized ? 1 : 0) << c.what;
        // back() needs a non-empty list. COM has to end last, since its objects must not be
        // released after that.
        if (!firewall.calls.empty() && c.uninitialized) {
            EXPECT_EQ(firewall.calls.back(), "uninitializeCom") << c.what;
        }
        // What was obtained is given back before COM ends.
        const bool reachedProfile = count("createManager") > 0;
        // Expected once as soon as the manager was asked for, even if that failed, so
        // releaseProfile has to cope with nothing obtained.
        EXPECT_EQ(count("releaseProfile"), reachedProfile ? 1 : 0) << c.what;
        // The release is paired with the request, not with its success: the row without an
        // application list fails the request and still expects the release.
        EXPECT_EQ(count("releaseApplications"), count("getAuthorizedApplications")) << c.what;
        // Rows that stop earlier leave path empty, so it is compared only when the call was made.
        if (count("makePathString")) {
            EXPECT_EQ(firewall.path, "C:\\Programs\\KRInterface.exe") << c.what;
        }
    }
}

// Where there is no Windows Firewall the answer is yes, so nothing is held up, and a single log
// line tells why.
TEST_F(FirewallCheck, WithoutAWindowsFirewallThereIsNothingToAsk) {
    EXPECT_TRUE(firewallAllows("/opt/kestrova/KRInterface"));
    EXPECT_EQ(lines(), Lines{"No Windows Firewall on this system."});
}

}  // namespace
