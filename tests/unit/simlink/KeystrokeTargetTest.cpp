// Where the link's keystrokes go: the profile's window, else the simulator's;
// with neither (or a window that is gone) nothing is typed anywhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeFSUIPC.h"
#include "SimlinkFixture.h"
#include "interface/simlink/FSComm.h"
#include "platform/Keyboard.h"

namespace {

class KeystrokeTarget : public SimlinkFixture {
protected:
    // A window that records the keys it receives.
    platform::WindowHandle window(const char* cls, std::vector<std::string>& keys) {
        return platform::createWindow(
            {cls}, cls,
            [&keys](platform::WindowHandle, std::uint32_t msg, std::uintptr_t w, std::intptr_t) -> std::optional<std::intptr_t> {
                if (msg != platform::MsgKeyDown) return std::nullopt;
                keys.push_back(std::to_string(w));
                return 0;
            });
    }
    FakeFSUIPC fsuipc;
};

TEST_F(KeystrokeTarget, KeysGoToTheProfilesWindowElseTheSimulatorsElseNowhere) {
    std::vector<std::string> simulatorKeys, profileKeys;
    const platform::WindowHandle simulator = window("FS98MAIN", simulatorKeys);
    const platform::WindowHandle profile = window("PROFILEKEYS", profileKeys);
    ASSERT_NE(simulator, 0u);
    ASSERT_NE(profile, 0u);
    FSComm link(Simulator::FSX, &fsuipc);

    EXPECT_EQ(link.SendKeystroke(0, 'C'), 0);  // no window at all
    EXPECT_EQ(link.SendKeystroke(0, 'C'), 0);
    EXPECT_EQ(TestLog::count("SendKeystroke: the simulator window cannot be brought forward, keystrokes are not sent"), 1);

    link.simWindow = simulator;
    EXPECT_EQ(link.SendKeystroke(kKeyShift, 'C'), 1);
    EXPECT_EQ(simulatorKeys, (std::vector<std::string>{"16", "67"}));

    link.keyWindow = profile;
    EXPECT_EQ(link.SendKeystroke(0, 'V'), 1);
    EXPECT_EQ(profileKeys, (std::vector<std::string>{"86"}));
    EXPECT_EQ(simulatorKeys.size(), 2u);

    // The profile's window is gone: its keys go nowhere else.
    platform::destroyWindow(profile);
    EXPECT_EQ(link.SendKeystroke(0, 'V'), 0);
    EXPECT_EQ(simulatorKeys.size(), 2u);
    platform::destroyWindow(simulator);
}

}  // namespace
