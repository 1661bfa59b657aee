// The tray entry: icons by status, tooltip, address list, menu, and the window
// procedure's tray and control-panel messages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TestFolder.h"
#include "interface/core/Core.h"
#include "interface/core/MainWindow.h"
#include "interface/panelblock/PanelMemory.h"
#include "interface/core/Resources.h"
#include "interface/base/Settings.h"
#include "interface/core/TrayIcon.h"
#include "platform/Dialogs.h"
#include "platform/Window.h"

namespace {

// Checks the tray entry first through the functions that build its parts, then through a real main
// window that is sent messages. The builders turn a status into an icon, addresses and a notice
// into a tooltip of at most 127 characters, and the logging switch into menu entries. The window
// tests share a fixture with a Core and a MainWindow: messages go in through the window procedure,
// and the tests read what Core has stored or what the tray entry shows. The tray's own output is
// caught through the platform's diagnostic sink, since there is no desktop here.
TEST(Tray, EachStatusHasItsIcon) {
    struct Case {
        std::uint32_t status;
        int icon;
    };
    // Statuses 0 to 3 have icons; 0 stands for no icon and is the answer for any status past them,
    // up to the largest value.
    constexpr Case cases[] = {{0, 139}, {1, 163}, {2, 134}, {3, 162}, {4, 0}, {0xFFFFFFFF, 0}};
    for (const Case& c : cases) EXPECT_EQ(trayIconFor(c.status), c.icon) << c.status;
}

TEST(Tray, TipListsTheAddressesAndIsCutAt127) {
    char list[kAddressListSize] = {};
    // Each address is added with a line break behind it. The result tells whether it fitted, which
    // ends the filling loop further down.
    ASSERT_TRUE(appendAddress(list, "192.168.0.10"));
    ASSERT_TRUE(appendAddress(list, "10.0.0.5"));
    EXPECT_STREQ(list, "192.168.0.10\n10.0.0.5\n");
    EXPECT_EQ(buildTrayTip(" Version 1.0.0.0", list),
              "Kestrova Interface Lite Version 1.0.0.0\nAvailable IP(s) to connect :\n192.168.0.10\n10.0.0.5\n");
    EXPECT_EQ(buildTrayTip(" Version 1.0.0.0", ""), "Kestrova Interface Lite Version 1.0.0.0\nAvailable IP(s) to connect :\n");

    char many[kAddressListSize] = {};
    int added = 0;
    while (appendAddress(many, "255.255.255.255")) ++added;  // 16 characters each
    EXPECT_EQ(added, 15);  // 15 * 16 = 240; one more would pass 255 characters
    EXPECT_EQ(std::string(many).size(), 240u);
    EXPECT_EQ(many[239], '\n');
    std::string tip = buildTrayTip(" Version 1.0.0.0", many);
    // The two head lines take 69 characters, so 58 are left for the addresses. That holds three
    // whole ones of 16 and cuts the fourth after 10.
    EXPECT_EQ(tip.size(), 127u);
    EXPECT_EQ(tip.compare(0, 23, "Kestrova Interface Lite"), 0);

    // A full address list leaves no room for a notice: the addresses stay.
    EXPECT_EQ(buildTrayTip(" Version 1.0.0.0", many, "Prepar3D v5 is a 64-bit simulator"), tip);
}

TEST(Tray, ANoticeNeverPushesTheAddressesOut) {
    const std::string head = "Kestrova Interface Lite Version 1.0.0.0\nAvailable IP(s) to connect :\n";
    const std::string missing =
        "Microsoft Flight Simulator 2020: 64-bit SimConnect.dll not found beside KRInterface, in the SDK or in the "
        "simulator's folder";
    struct Case {
        const char* what;
        const char* addresses;
        std::string notice;
        std::string tip;
    };
    // The head is 69 characters long. In the first row 69 + 22 + 34 = 125, so the notice fits
    // whole. In the second the address takes 13, which leaves 45 characters: 42 of the notice and
    // three dots.
    const Case cases[] = {
        {"a short notice follows the addresses", "192.168.1.20\n10.0.0.5\n", "Prepar3D v5 needs the 64-bit build",
         head + "192.168.1.20\n10.0.0.5\nPrepar3D v5 needs the 64-bit build"},
        {"a long one is shortened to the room left", "192.168.1.20\n", missing,
         head + "192.168.1.20\n" + missing.substr(0, 127 - head.size() - 13 - 3) + "..."},
        {"no addresses: the notice takes their place", "", "Prepar3D v5 needs the 64-bit build",
         head + "Prepar3D v5 needs the 64-bit build"},
    };
    for (const Case& c : cases) {
        const std::string tip = buildTrayTip(" Version 1.0.0.0", c.addresses, c.notice);
        EXPECT_EQ(tip, c.tip) << c.what;
        EXPECT_LE(tip.size(), 127u) << c.what;
        // rfind with position 0 matches only at the start, so this checks that head and addresses
        // come first and uncut.
        EXPECT_EQ(tip.rfind(head + c.addresses, 0), 0u) << c.what;
    }
}

TEST(Tray, MenuItemsFollowTheLoggingSwitch) {
    auto texts = [](bool on) {
        std::string all;
        // An entry without text is the separator line; it is written as a dash, because a null
        // pointer must not be added to a string.
        for (const auto& e : trayMenuEntries(on)) all += std::to_string(e.command) + ":" + (e.text ? e.text : "-") + ";";
        return all;
    };
    // The logging entry changes both its text and its command number with the switch; the other
    // entries stay the same.
    EXPECT_EQ(texts(false), "32769:Control Panel;32771:Enable logging;0:-;32778:Exit;");
    EXPECT_EQ(texts(true), "32769:Control Panel;32772:Disable logging;0:-;32778:Exit;");
}

// What the POSIX tray reports in place of showing it.
std::vector<std::string> g_reported;
// The sink is given as a plain function, which cannot capture a test's variables, so the reports
// go to a vector at file level that the tests must clear themselves.
void recordReport(const char* tag, const char* text) { g_reported.push_back(std::string(tag) + ": " + text); }
// The tray reports a tip on one line, with its line breaks shown as bars; the expected text is
// changed the same way.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n') c = '|';
    return text;
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("KR_RUNTIME_DIR", (folder.path() + "/run").c_str(), 1); }
    void TearDown() override {
        // The window has to go while core and main still exist, since its messages lead to them.
        // Tests that have already destroyed it set the handle to 0, so it is not destroyed twice.
        if (window) platform::destroyWindow(window);
        unsetenv("KR_RUNTIME_DIR");
    }
    platform::WindowHandle createMainWindow(const char* className, const char* title) {
        return main.createMainWindow(className, title);
    }
    TestFolder folder;
    Core core;
    // Declared after core, which it refers to: core is built first and destroyed last.
    MainWindow main{core};
    platform::WindowHandle window = 0;
};

TEST_F(MainWindowTest, CreationAddsTheTrayEntry) {
    window = createMainWindow(KR_WINDOW_CLASS, KR_APP_TITLE);
    ASSERT_NE(window, 0u);
    // Class and title are spelled out here, so a macro changed to another name fails the test.
    EXPECT_EQ(platform::findWindow("KRINTERFACE", "KRInterface"), window);
    const platform::TrayIcon& tray = core.tray().trayEntry();
    EXPECT_TRUE(tray.added());
    EXPECT_EQ(tray.iconId(), 139);
    // A copy, because the entry's tip changes with the notices below.
    std::string tip = tray.tip();
    EXPECT_EQ(tip, buildTrayTip(core.versionText(), core.tray().addressList()));
    // A notice from detection shows after the addresses until it is taken
    // back, and once whole as a notification.
    g_reported.clear();
    platform::setDiagnosticSink(recordReport);
    core.tray().setNotice("MSFS needs the other build");
    EXPECT_EQ(std::string(tray.tip()), tip + "MSFS needs the other build");
    EXPECT_EQ(g_reported, (std::vector<std::string>{
                              "Tray: no notification area: tip " + oneLine(tip + "MSFS needs the other build"),
                              "Tray: no notification area: notification Kestrova Interface: MSFS needs the other build"}));
    g_reported.clear();
    // Taking the notice back reports the new tip only; an empty notice brings up no notification.
    core.tray().setNotice("");
    EXPECT_EQ(std::string(tray.tip()), tip);
    EXPECT_EQ(g_reported, std::vector<std::string>{"Tray: no notification area: tip " + oneLine(tip)});
    // Detached before the icon changes and the window's end, which are checked on the entry
    // itself.
    platform::setDiagnosticSink(nullptr);
    core.tray().setTrayIcon(3);
    EXPECT_EQ(tray.iconId(), 162);
    core.tray().setTrayIcon(7);  // not a status: the icon stays
    EXPECT_EQ(tray.iconId(), 162);
    platform::destroyWindow(window);  // the exit path removes the entry
    window = 0;
    EXPECT_FALSE(core.tray().trayEntry().added());
}

TEST_F(MainWindowTest, RequestsAndBroadcastsAreStored) {
    window = createMainWindow(KR_WINDOW_CLASS, KR_APP_TITLE);
    ASSERT_NE(window, 0u);
    // The tray callback ignores everything but the two menu gestures; none of
    // them changes the program's state here (no menu without a desktop).
    for (std::intptr_t mouse : {0x0200, 0x0201, 0x0202, 0x0204, 0x007B})
        EXPECT_EQ(platform::sendMessage(window, platform::MsgApp, kTrayIconId, mouse), 0) << mouse;
    EXPECT_FALSE(core.exitRequested());

    EXPECT_EQ(platform::sendMessage(window, MsgProfileChoice, 2, 0), 0);
    EXPECT_EQ(platform::sendMessage(window, MsgProfileChoice, 5, 0), 0);  // a second one replaces the first
    // Only the latest choice is kept until it is picked up; there is no queue of requests.
    EXPECT_EQ(core.pendingProfile(), 5);
    // The first parameter is the device slot, the second the side.
    EXPECT_EQ(platform::sendMessage(window, MsgSideChoice, 7, 2), 0);
    EXPECT_EQ(core.pendingSideSlot(), 7);
    EXPECT_EQ(core.pendingSide(), 2);
    EXPECT_EQ(platform::sendMessage(window, platform::MsgDeviceChange, 0x8000, 0), 0);
    EXPECT_TRUE(core.devicesChanged());
    EXPECT_EQ(platform::sendMessage(window, platform::MsgCommand, IDM_ABOUT, 0), 0);  // no desktop: not shown
    EXPECT_FALSE(core.exitRequested());
    EXPECT_EQ(platform::sendMessage(window, platform::MsgCommand, CmdExit, 0), 0);
    // The exit command does two things: it sets the request in Core and destroys the window, so
    // the handle is cleared below for TearDown.
    EXPECT_TRUE(core.exitRequested());
    EXPECT_FALSE(platform::isWindow(window));
    window = 0;
}

TEST_F(MainWindowTest, ControlPanelCommandBringsTheOpenPanelForward) {
    // The open panel: a window of the panel's class and title that records what it gets.
    std::vector<std::pair<std::uint32_t, std::uintptr_t>> received;
    platform::WindowHandle panel = platform::createWindow(
        {"TForm1", 0, 0}, "Kestrova - Control Panel",
        [&](platform::WindowHandle, std::uint32_t msg, std::uintptr_t w, std::intptr_t) -> std::optional<std::intptr_t> {
            received.emplace_back(msg, w);
            return 0;
        });
    ASSERT_NE(panel, 0u);
    window = createMainWindow(KR_WINDOW_CLASS, KR_APP_TITLE);
    ASSERT_NE(window, 0u);
    // Creating windows may already have sent messages to the panel; from here on only those caused
    // by the command count.
    received.clear();
    EXPECT_EQ(platform::sendMessage(window, platform::MsgCommand, CmdControlPanel, 0), 0);
    EXPECT_EQ(core.panel().panelWindow(), panel);  // remembered for the refreshes too
    // Exactly one message: the open panel is restored and asked for nothing else.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].first, platform::MsgSysCommand);
    EXPECT_EQ(received[0].second, platform::ScRestore);
    // Destroyed here, while the vector that its handler writes to is still alive.
    platform::destroyWindow(panel);
}

}  // namespace
