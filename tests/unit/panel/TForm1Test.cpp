// The control panel's logic on the headless form, against KRInterface's own
// block publication and window procedure in this process (real shared memory,
// real window endpoints).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ShmPrefix.h"
#include "TestFolder.h"
#include "interface/aircraft/ProfileRegistry.h"
#include "interface/core/Core.h"
#include "interface/core/MainWindow.h"
#include "interface/panelblock/PanelMemory.h"
#include "interface/panelblock/PanelProtocol.h"
#include "panel/FakeForm.h"
#include "interface/aircraft/ProfileRegistry.h"
#include "panel/TForm1.h"

namespace {

using C = TForm1::Component;

// Holds both ends of the conversation in one process: core and main play KRInterface, while panel
// runs on the fake form. A test changes panelBlock(), calls publishPanel() and looks at the form;
// the user's choices travel back as messages to the hidden window and show up in core's pending
// values. startInterface() and openPanel() are separate, so a test decides which side comes up
// first.
class Panel : public ::testing::Test {
protected:
    // Must be set before a test opens the block or creates a window. The members are already built
    // when SetUp runs, so folder has its path by now.
    void SetUp() override { setenv("KR_RUNTIME_DIR", (folder.path() + "/run").c_str(), 1); }
    // The window goes first, while core and main, which its procedure works with, still exist;
    // then the block is closed, and the variable is removed last.
    void TearDown() override {
        stopInterface();
        core.panel().closePanelMemory();
        unsetenv("KR_RUNTIME_DIR");
    }

    // KRInterface's side: the block and the hidden window with its procedure.
    void startInterface() {
        // A failed ASSERT returns from this helper only; the test that called it carries on.
        ASSERT_TRUE(core.panel().openPanelMemory());
        interface = main.createMainWindow(kInterfaceClass, kInterfaceTitle);
        ASSERT_NE(interface, 0u);
    }
    PanelBlock& panelBlock() { return core.panel().block(); }
    void publishPanel() { core.panel().publishPanel(); }
    // Clearing the handle makes a second call harmless, which TearDown relies on after a test has
    // stopped the interface itself. Only the window goes; the block stays open until TearDown.
    void stopInterface() {
        if (interface) platform::destroyWindow(interface);
        interface = 0;
    }
    void openPanel() { ASSERT_TRUE(panel.create()); }

    // The order of these members matters: main refers to core and panel to form, so each must be
    // declared after what it uses and is destroyed before it.
    TestFolder folder;
    ShmPrefix shm;
    Core core;
    MainWindow main{core};
    platform::WindowHandle interface = 0;
    FakeForm form;
    TForm1 panel{form};
};

// Checks both what create() was handed (layout and specs) and the live state of the controls
// afterwards, with no block to read from.
TEST_F(Panel, TheFormIsLaidOutAsDesigned) {
    openPanel();
    EXPECT_STREQ(form.layout.className, "TForm1");
    EXPECT_STREQ(form.layout.caption, "Kestrova - Control Panel");
    EXPECT_EQ(form.layout.clientWidth, 616);
    EXPECT_EQ(form.layout.clientHeight, 329);
    EXPECT_STREQ(form.layout.fontName, "Tahoma");
    // publishPanel() finds the panel by this class and caption, so changing either one cuts the
    // panel off from refreshes.
    EXPECT_EQ(platform::findWindow("TForm1", "Kestrova - Control Panel"), form.window());

    struct Expect {
        C id;
        int parent, left, top, width, height;
        const char* caption;
        bool enabled;
    };
    // Rows are looked up by id, so their order here is free. Numbers are as designed, before any
    // fitting to a font.
    const Expect expected[] = {
        {C::GroupBox2, -1, 8, 8, 225, 105, "Flight Simulators ", true},
        {C::Label6, C::GroupBox2, 16, 31, 113, 13, "Flight Simulator 2004  : ", true},
        {C::Label7, C::GroupBox2, 16, 64, 89, 13, "Flight Simulator X :", true},
        {C::Label8, C::GroupBox2, 135, 31, 63, 13, "Not detected", true},
        {C::Label10, C::GroupBox2, 135, 64, 63, 13, "Not detected", true},
        {C::GroupBox3, -1, 239, 8, 372, 105, "Airplane profile ", true},
        {C::Label9, C::GroupBox3, 20, 31, 54, 13, "Aeronave :", true},
        {C::Label11, C::GroupBox3, 80, 31, 63, 13, "Not detected", true},
        {C::Label12, C::GroupBox3, 20, 64, 31, 13, "Perfil :", true},
        {C::ComboBox1, C::GroupBox3, 80, 61, 170, 21, "Default", false},
        {C::GroupBox4, -1, 8, 119, 603, 207, "Devices", true},
        {C::ListBox1, C::GroupBox4, 16, 24, 474, 163, "", true},
        {C::Button1, C::GroupBox4, 498, 24, 84, 33, "Config", false},
        {C::Button2, -1, 527, 66, 73, 27, "Cancel", false},
        {C::Button3, -1, 527, 34, 73, 26, "Edit", false},
        {C::Label13, C::GroupBox3, 20, 88, 340, 13, "", true},
    };
    // An ASSERT, since the loop indexes specs by component id; it also makes a newly added control
    // fail until it gets a row here.
    ASSERT_EQ(form.specs.size(), std::size(expected));
    for (const Expect& e : expected) {
        const auto& s = form.specs[e.id];
        // Comparing the five numbers as one vector prints the whole placement when any of them
        // differs.
        EXPECT_EQ((std::vector<int>{s.parent, s.left, s.top, s.width, s.height}),
                  (std::vector<int>{e.parent, e.left, e.top, e.width, e.height}))
            << e.id;
        EXPECT_EQ(form.caption(e.id), e.caption) << e.id;
        EXPECT_EQ(form.enabled(e.id), e.enabled) << e.id;
    }
    EXPECT_STREQ(form.specs[C::ListBox1].fontName, "Courier New");
    EXPECT_EQ(form.specs[C::ListBox1].fontPoints, 8);
    EXPECT_EQ(form.specs[C::ListBox1].itemHeight, 14);
    // One item per profile id, in id order.
    ASSERT_EQ(form.itemCount(C::ComboBox1), kProfileCount);
    // A profile's place in the combo box is its id, which is what Save sends, so reordering the
    // names would change what gets chosen.
    EXPECT_EQ(form.item(C::ComboBox1, 0), "Default");
    EXPECT_EQ(form.item(C::ComboBox1, 3), "Feelthere PIC 737");
    EXPECT_EQ(form.item(C::ComboBox1, 11), "Aerosystem 737");
    EXPECT_EQ(form.item(C::ComboBox1, 12), "PMDG 737 (MSFS)");
    EXPECT_EQ(form.item(C::ComboBox1, 13), "PMDG 777 (MSFS)");
    EXPECT_EQ(form.itemCount(C::ListBox1), 0);
    EXPECT_EQ(form.attachedPopupMenu(C::ListBox1), -1);
}

TEST_F(Panel, WithoutKRInterfaceTheDesignTextsStayUntilARefreshFindsTheBlock) {
    openPanel();  // no block yet
    EXPECT_EQ(form.caption(C::Label8), "Not detected");
    EXPECT_EQ(form.caption(C::Label11), "Not detected");
    EXPECT_FALSE(form.enabled(C::Button3));

    startInterface();
    panelBlock().setSimulatorPath(Simulator::FSX, "C:\\FSX");
    panelBlock().setAircraftTitle("Boeing 737-800");
    panelBlock().setProfileId(2);
    publishPanel();  // finds the panel by class and caption and refreshes it
    EXPECT_EQ(core.panel().panelWindow(), form.window());
    // The capital D proves the refresh ran: the design text is "Not detected", while a refresh
    // writes "Not Detected" into this label.
    EXPECT_EQ(form.caption(C::Label8), "Not Detected");
    EXPECT_EQ(form.caption(C::Label10), "Installed");
    EXPECT_EQ(form.caption(C::Label11), "Boeing 737-800");
    EXPECT_TRUE(form.enabled(C::Button3));
    EXPECT_EQ(form.caption(C::ComboBox1), "PMDG 737 NGX");
}

// Drives the two simulator rows from two inputs: a stored path gives "Installed", and the active
// code raises its row to "Active" even where the path is empty.
TEST_F(Panel, SimulatorLabelsFollowThePathsAndTheActiveSimulator) {
    struct Case {
        const char* fs2004;
        const char* fsx;
        int active;
        const char* label8;
        const char* label10;
        // The default lets rows that keep the designed name leave this field out.
        const char* label7 = "Flight Simulator X :";  // the SimConnect row's name
    };
    // The cases run in order on one form, so each must also replace what the one before it left.
    // With the FS9 path and code 13, the path makes Label8 "Installed" while the code makes
    // Label10 "Active" and renames Label7 to "MSFS 2024 :". Code 3 belongs to neither row, so both
    // stay at "Installed".
    const Case cases[] = {
        {"", "", 0, "Not Detected", "Not detected"},
        {"D:\\FS9", "", 0, "Installed", "Not detected"},
        {"D:\\FS9", "", 9, "Active", "Not detected"},
        {"", "C:\\FSX", 10, "Not Detected", "Active"},
        {"D:\\FS9", "C:\\FSX", 10, "Installed", "Active"},
        {"", "", 10, "Not Detected", "Active"},  // Prepar3D linked without an FSX path
        {"D:\\FS9", "C:\\FSX", 3, "Installed", "Installed"},
        // The 64-bit simulators, and X-Plane, take the row under their own names.
        {"", "C:\\FSX", 11, "Not Detected", "Active", "Prepar3D v4+ :"},
        {"", "", 12, "Not Detected", "Active", "MSFS 2020 :"},
        {"D:\\FS9", "", 13, "Installed", "Active", "MSFS 2024 :"},
        {"", "", 14, "Not Detected", "Active", "X-Plane :"},
        {"D:\\FS9", "C:\\FSX", 0, "Installed", "Installed"},  // and give it back when gone
    };
    startInterface();
    openPanel();
    for (const Case& c : cases) {
        panelBlock().setSimulatorPath(Simulator::FS2004, c.fs2004);
        panelBlock().setSimulatorPath(Simulator::FSX, c.fsx);
        // Writes the raw code and not a Simulator value, so that a code such as 3, which no
        // simulator in the table uses, can be tried too.
        panelBlock().setActiveSimulatorCode(static_cast<std::uint8_t>(c.active));
        publishPanel();
        EXPECT_EQ(form.caption(C::Label8), c.label8) << c.fs2004 << "|" << c.fsx << "|" << c.active;
        EXPECT_EQ(form.caption(C::Label10), c.label10) << c.fs2004 << "|" << c.fsx << "|" << c.active;
        EXPECT_EQ(form.caption(C::Label7), c.label7) << c.active;
    }
    // No aircraft: the title falls back, Edit is disabled so no profile can be assigned, and id -1
    // leaves the combo box without a selection.
    panelBlock().setAircraftTitle("");
    panelBlock().setProfileId(-1);
    publishPanel();
    EXPECT_EQ(form.caption(C::Label11), "Not Detected");
    EXPECT_FALSE(form.enabled(C::Button3));
    EXPECT_EQ(form.itemIndex(C::ComboBox1), -1);
}

TEST_F(Panel, DeviceLinesShowEveryOccupiedSlot) {
    // A version prints as two hex bytes, high byte first: 0x0102 gives " 1.02". Side 1 reads
    // Captain, 2 reads F/O and 0 leaves the place blank.
    PanelBlock::DeviceRow example{0, "DSP Control 737", 0x0102, 0x0203, 1};
    EXPECT_EQ(TForm1::deviceLine(example), "id= 0   DSP Control 737 Captain          hw= 1.02 sw= 2.03");
    // A two-digit slot and a two-digit version byte take up the padding, so "hw=" starts in the
    // same column as in the line before.
    PanelBlock::DeviceRow fo{12, "DSP Control 737", 0x0A1F, 0xFF00, 2};
    EXPECT_EQ(TForm1::deviceLine(fo), "id=12   DSP Control 737 F/O              hw= a.1f sw=ff.00");
    // 127 characters is the longest name the block's field can give back. The name is not cut; the
    // line grows and the columns shift right.
    PanelBlock::DeviceRow longName{3, std::string(127, 'N'), 0, 0, 1};
    EXPECT_EQ(TForm1::deviceLine(longName), "id= 3   " + std::string(127, 'N') + " Captain hw= 0.00 sw= 0.00");

    startInterface();
    openPanel();
    // Slot 0 has gone, slots 1 and 5 remain: the count says 2.
    panelBlock().setDeviceCount(2);
    panelBlock().setDeviceRow(1, "APL 737", 0x0101, 0x0104, 0);
    panelBlock().setDeviceRow(5, "DSP Control 737", 0x0102, 0x0203, 2);
    publishPanel();
    EXPECT_EQ(form.lines(C::ListBox1),
              (std::vector<std::string>{"id= 1   APL 737                          hw= 1.01 sw= 1.04",
                                        "id= 5   DSP Control 737 F/O              hw= 1.02 sw= 2.03"}));
}

// Walks one panel through viewing and editing: Edit and Save are the same button under two
// captions, and the combo box and Cancel are enabled only in between.
TEST_F(Panel, EditSaveAndCancel) {
    startInterface();
    panelBlock().setAircraftTitle("Boeing 737-800");
    panelBlock().setProfileId(0);
    // Published before the panel exists, so create() has to read the block itself; no refresh
    // message comes later in time for the next check.
    publishPanel();
    openPanel();
    ASSERT_TRUE(form.enabled(C::Button3));
    EXPECT_FALSE(form.typeText(C::ComboBox1, "x")) << "the combo box is disabled while viewing";

    // Edit, choose a profile, Save: 0x8101 with the item index.
    ASSERT_TRUE(form.click(C::Button3));
    EXPECT_EQ(form.caption(C::Button3), "Save");
    EXPECT_TRUE(form.enabled(C::Button2));
    EXPECT_TRUE(form.enabled(C::ComboBox1));
    ASSERT_TRUE(form.chooseItem(C::ComboBox1, 9));
    ASSERT_TRUE(form.click(C::Button3));
    EXPECT_EQ(form.caption(C::Button3), "Edit");
    EXPECT_FALSE(form.enabled(C::Button2));
    EXPECT_FALSE(form.enabled(C::ComboBox1));
    // The message is sent and not posted, so KRInterface's procedure has already run when click()
    // returns.
    EXPECT_EQ(core.pendingProfile(), 9);

    // A typed text that names no profile sends -1.
    core.requestProfile(77);
    ASSERT_TRUE(form.click(C::Button3));
    ASSERT_TRUE(form.typeText(C::ComboBox1, "My own 737"));
    ASSERT_TRUE(form.click(C::Button3));
    // The 77 put in beforehand shows that the -1 was really sent by this Save.
    EXPECT_EQ(core.pendingProfile(), -1);

    // Cancel returns to the profile remembered at Edit.
    panelBlock().setProfileId(7);
    // Refreshes the panel while it is viewing, so 7 is the profile that the next Edit remembers.
    publishPanel();
    ASSERT_TRUE(form.click(C::Button3));
    ASSERT_TRUE(form.chooseItem(C::ComboBox1, 2));
    // A refresh while editing shows the block's profile but stays in editing.
    panelBlock().setProfileId(8);
    publishPanel();
    EXPECT_EQ(form.caption(C::ComboBox1), "Feelthere PIC EJET");
    EXPECT_EQ(form.caption(C::Button3), "Save");
    EXPECT_TRUE(form.enabled(C::ComboBox1));
    ASSERT_TRUE(form.click(C::Button2));
    EXPECT_EQ(form.caption(C::Button3), "Edit");
    EXPECT_FALSE(form.enabled(C::ComboBox1));
    EXPECT_FALSE(form.enabled(C::Button2));
    // Three values compete here: 2 was chosen, 8 is in the block and 7 was current at Edit. Cancel
    // brings back 7.
    EXPECT_EQ(form.itemIndex(C::ComboBox1), 7);
    EXPECT_TRUE(form.messages.empty());

    // KRInterface gone: Save says so and sends nothing.
    stopInterface();
    core.requestProfile(77);
    // The first click only enters editing; the second is the Save that looks for the window and
    // fails to find it.
    ASSERT_TRUE(form.click(C::Button3));
    ASSERT_TRUE(form.click(C::Button3));
    EXPECT_EQ(form.messages, (std::vector<std::string>{"KRInterface not found, changes will not be saved !"}));
    EXPECT_EQ(form.captions, (std::vector<std::string>{"KRPanel"}));
    // Still the planted 77, so nothing reached core although the block is open.
    EXPECT_EQ(core.pendingProfile(), 77);
}

TEST_F(Panel, ProfilesFromFilesAreListedAfterTheBuiltInOnesWithTheLastNotice) {
    startInterface();
    panelBlock().setAircraftTitle("Cessna 172");
    // File profiles continue the built-in ids: kProfileCount is "My Cessna", and kProfileCount + 1
    // is "My Baron".
    panelBlock().setProfileId(kProfileCount + 1);
    core.panel().profileList().setNames({"My Cessna", "My Baron"});
    core.panel().profileList().setNotice("Profile file refused: Profiles/bad.toml:3:7: unknown key 'tokn'");
    publishPanel();
    openPanel();
    ASSERT_EQ(form.itemCount(C::ComboBox1), kProfileCount + 2);
    EXPECT_EQ(form.item(C::ComboBox1, kProfileCount), "My Cessna");
    EXPECT_EQ(form.caption(C::ComboBox1), "My Baron");
    EXPECT_EQ(form.caption(C::Label13), "Profile file refused: Profiles/bad.toml:3:7: unknown key 'tokn'");

    // Chosen by its place, which is its id.
    ASSERT_TRUE(form.click(C::Button3));
    ASSERT_TRUE(form.chooseItem(C::ComboBox1, kProfileCount));
    ASSERT_TRUE(form.click(C::Button3));
    EXPECT_EQ(core.pendingProfile(), kProfileCount);

    // A file gone and the fault mended: the list and the notice follow.
    core.panel().profileList().setNames({"My Cessna"});
    core.panel().profileList().setNotice({});
    // The old id, kProfileCount + 1, has no item once "My Baron" is gone, so the block must name
    // one that exists.
    panelBlock().setProfileId(kProfileCount);
    publishPanel();
    // One item fewer shows that a refresh replaces the earlier file names and does not append to
    // them.
    ASSERT_EQ(form.itemCount(C::ComboBox1), kProfileCount + 1);
    EXPECT_EQ(form.caption(C::ComboBox1), "My Cessna");
    EXPECT_EQ(form.caption(C::Label13), "");
    EXPECT_EQ(form.item(C::ComboBox1, 0), "Default");
}

TEST_F(Panel, SideChoicesGoToDisplayPanelsOnlyAndCarryTheSlot) {
    startInterface();
    panelBlock().setDeviceRow(2, "APL 737", 0x0101, 0x0101, 0);
    panelBlock().setDeviceRow(6, "DSP Control 737", 0x0102, 0x0203, 1);
    publishPanel();
    openPanel();
    const int efis = panel.efisMenu();

    ASSERT_TRUE(form.selectLine(C::ListBox1, 0));  // the autopilot panel
    // An autopilot panel has no side to choose, so selecting its line leaves the list without a
    // menu.
    EXPECT_EQ(form.attachedPopupMenu(C::ListBox1), -1);
    EXPECT_FALSE(form.popupChoose(C::ListBox1, TForm1::Captain1));

    ASSERT_TRUE(form.selectLine(C::ListBox1, 1));  // the display panel, captain's side
    EXPECT_EQ(form.attachedPopupMenu(C::ListBox1), efis);
    EXPECT_TRUE(form.menuChecked(efis, TForm1::Captain1));
    EXPECT_FALSE(form.menuChecked(efis, TForm1::FirstOfficer1));

    ASSERT_TRUE(form.popupChoose(C::ListBox1, TForm1::FirstOfficer1));
    EXPECT_EQ(core.pendingSideSlot(), 6) << "the slot, not the line";
    EXPECT_EQ(core.pendingSide(), 2);
    // The check mark moves at the choice itself, before KRInterface has published the new side.
    EXPECT_TRUE(form.menuChecked(efis, TForm1::FirstOfficer1));
    EXPECT_FALSE(form.menuChecked(efis, TForm1::Captain1));

    // KRInterface applies it and publishes: the line shows the side and stays selected.
    panelBlock().setDeviceSide(6, 2);
    publishPanel();
    EXPECT_EQ(form.item(C::ListBox1, 1), "id= 6   DSP Control 737 F/O              hw= 1.02 sw= 2.03");
    // The refresh changed the line's text, yet the selection and its menu must survive, or the
    // user would lose their place at each publication.
    EXPECT_EQ(form.itemIndex(C::ListBox1), 1);
    EXPECT_EQ(form.attachedPopupMenu(C::ListBox1), efis);

    // The device gone at the next publication: no selection, no popup.
    panelBlock().clearDeviceRow(6);
    publishPanel();
    EXPECT_EQ(form.itemIndex(C::ListBox1), -1);
    EXPECT_EQ(form.attachedPopupMenu(C::ListBox1), -1);

    // KRInterface gone: the check mark moves, nothing is sent.
    panelBlock().setDeviceRow(6, "DSP Control 737", 0x0102, 0x0203, 0);
    publishPanel();
    ASSERT_TRUE(form.selectLine(C::ListBox1, 1));
    stopInterface();
    // Slot -1 stands for no request, so a message that still got through would show as 6.
    core.requestSide(-1, 0);
    ASSERT_TRUE(form.popupChoose(C::ListBox1, TForm1::Captain1));
    EXPECT_TRUE(form.menuChecked(efis, TForm1::Captain1));
    EXPECT_EQ(core.pendingSideSlot(), -1);
}

// deliver() gives a value when the form's handler answered and nullopt when it left the message
// alone, so both outcomes can be told apart from a result of 0.
TEST_F(Panel, MessagesOfTheForm) {
    openPanel();
    EXPECT_EQ(form.deliver(MsgPanelShow), 1);
    EXPECT_EQ(form.shown, 1);
    EXPECT_EQ(form.deliver(MsgPanelRefresh), 1);  // answered even without a block
    EXPECT_EQ(form.deliver(MsgProfileChoice), std::nullopt);
    EXPECT_EQ(form.deliver(platform::MsgClose), std::nullopt);
    // Through the window, as KRInterface sends it.
    EXPECT_EQ(platform::sendMessage(form.window(), MsgPanelShow, 0, 0), 1);
    // Two shows in total: the direct delivery and the one sent through the window both reached the
    // form.
    EXPECT_EQ(form.shown, 2);
}

}  // namespace
