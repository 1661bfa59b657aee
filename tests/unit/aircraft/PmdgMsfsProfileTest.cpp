// The PMDG 737 for Flight Simulator 2020/2024: the options file searched in the
// package folders, the client-data set-up, the values of the data area, the CDU
// screens that arrive as areas (and areas that are short or of another size),
// and the inputs: events, switches through the control area one at a time,
// values set in the MCP windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "FakeClientData.h"
#include "RecordingProfile.h"
#include "TestFolder.h"
#include "TestLog.h"
#include "interface/aircraft/AircraftMgr.h"
#include "interface/aircraft/pmdg/PmdgMsfsDriver.h"

namespace {

// Expected event numbers in the tests are written as this base plus an offset, so the tests pin
// the offsets and follow the base if it moves.
constexpr std::uint32_t kEvents = pmdg::kThirdPartyEvent;
// The id that PMDG_NG3_Control is mapped under. A "set" call for the 737 has to carry this id and
// not the id of the area's definition, which is one higher (0x4E473334).
constexpr std::uint32_t kControlArea = 0x4E473333;

// A test builds a profile with make(), whose init() hands the driver's buffers to `link`. The
// helpers write into those buffers and raise the arrived count, poll() or decode() picks the bytes
// up, and what goes back to the aircraft is checked in link.calls or data.calls. put() and
// screenArrives() therefore need make() first. The profile is a local of the test, so it is
// destroyed before the fixture and can still call `link` while it is torn down.
class PmdgMsfsProfile : public ::testing::Test {
protected:
    // The profile as the factory makes it on Flight Simulator 2020, its package
    // folders below the test's folder.
    std::unique_ptr<Recording<Aircraft>> make() {
        auto r = std::make_unique<Recording<Aircraft>>(
            Simulator::MSFS2020, kPMDG737MSFSProfile,
            std::make_unique<PmdgMsfsDriver>(kPMDG737MSFSAddOn, std::vector<std::string>{packages()}));
        // Both hooks have to be in place before init(): the areas are requested and the options
        // file is reported during that call, so a hook set afterwards would miss them.
        r->profile.clientDataLink = &link;
        r->profile.tellUser = [this](const std::string& notice) { notices.push_back(notice); };
        r->profile.init();
        return r;
    }
    // The cast is unchecked, so this holds just for recordings that were built with a
    // PmdgMsfsDriver, as make() does.
    static PmdgMsfsDriver& driver(Recording<Aircraft>& r) { return static_cast<PmdgMsfsDriver&>(*r.profile.driver()); }
    std::string packages() const { return folder.path() + "/LocalState/packages"; }
    // An options file in a package's work folder.
    std::string options(const std::string& package, const std::string& name, const std::string& text) {
        const std::string work = packages() + "/" + package + "/work";
        std::filesystem::create_directories(work);
        // TestFolder::write takes a path relative to its own folder, so the folder's path and the
        // slash after it are cut off. What remains is, for example,
        // LocalState/packages/pmdg-aircraft-738/work/737NG3_Options.ini. The absolute path is
        // returned because the notice to the user is searched for it.
        folder.write(work.substr(folder.path().size() + 1) + "/" + name, text);
        return work + "/" + name;
    }
    // Bytes the aircraft publishes in its data area.
    void put(std::size_t at, std::vector<std::uint8_t> bytes) {
        // Keeps the copy inside the driver's buffer. A failed ASSERT in a helper returns from the
        // helper alone, so the test itself carries on after it.
        ASSERT_LE(at + bytes.size(), link.where.size);
        // Bytes from earlier calls stay, so several put() calls build up one data area. The
        // arrived count is set to the full size each time, however few bytes were written.
        std::memcpy(link.where.buffer + at, bytes.data(), bytes.size());
        *link.where.arrived = link.where.size;
    }
    // A CDU area as it arrives: `size` bytes, `text` in the top line in `colour`.
    void screenArrives(int screen, const std::string& text, std::uint8_t colour, std::size_t size) {
        const ClientDataArea& area = link.where.screens[static_cast<std::size_t>(screen)];
        // A screen the aircraft does not have keeps a null buffer; this stops the helper before it
        // writes through it.
        ASSERT_NE(area.buffer, nullptr);
        // Clears what an earlier arrival left. The whole area is filled even when `size` is
        // smaller: a short arrival is expressed by the arrived count alone.
        std::memset(area.buffer, 0, area.size);
        for (std::size_t i = 0; i < text.size(); ++i) {
            // A cell takes three bytes: the symbol first, the colour after it and the flags third.
            // The flags stay 0 here, which leaves the text in the normal font.
            area.buffer[pmdg::cellAt(static_cast<int>(i), 0)] = static_cast<std::uint8_t>(text[i]);
            area.buffer[pmdg::cellAt(static_cast<int>(i), 0) + 1] = colour;
        }
        area.buffer[pmdg::kPoweredAt] = 1;
        *area.arrived = size;
    }

    TestFolder folder;
    TestLog testLog;
    FakeClientData link;
    std::vector<std::string> notices;
};

// Each case lays out a package folder, makes a profile and compares the log and the notices. The
// user is told both when no file is found and when a key is missing, and is left alone once every
// key is on.
TEST_F(PmdgMsfsProfile, TheOptionsFileIsSearchedAndTheUserToldWhatToSet) {
    struct Case {
        const char* what;
        const char* package;
        const char* file;
        const char* text;
        const char* logged;
        bool told;
    };
    // The second case has the right file name in a 777 package, so the package name counts as well
    // as the file name. The third has no CDU keys at all, which is treated like keys that are off.
    // The fourth shows that 737_Options.ini is accepted too.
    const Case cases[] = {
        {"no file", nullptr, nullptr, nullptr, "Options file 737NG3_Options.ini not found in the package folders: ",
         true},
        {"another aircraft's package", "pmdg-aircraft-77w", "737NG3_Options.ini", "[SDK]\r\nEnableDataBroadcast=1\r\n",
         "Options file 737NG3_Options.ini not found", true},
        {"the CDU keys off", "pmdg-aircraft-738", "737NG3_Options.ini", "[SDK]\r\nEnableDataBroadcast=1\r\n",
         "SDK broadcast off in ", true},
        {"every key on, the file's older name", "pmdg-aircraft-736", "737_Options.ini",
         "[SDK]\r\nEnableDataBroadcast=1\r\nEnableCDUBroadcast.0=1\r\nEnableCDUBroadcast.1=1\r\n",
         "SDK broadcast on in ", false},
    };
    for (const Case& c : cases) {
        // The fixture is shared by all the cases, so a file left by one of them would be found by
        // the next.
        std::filesystem::remove_all(packages());
        std::filesystem::create_directories(packages());
        notices.clear();
        // The log keeps growing over the cases. Remembering its length lets each case look just at
        // what its own make() wrote.
        const std::size_t logBefore = TestLog::text().size();
        std::string path;
        if (c.package) path = options(c.package, c.file, c.text);
        auto r = make();
        const std::string log = TestLog::text().substr(logBefore);
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.what << "\n" << log;
        // An ASSERT rather than an EXPECT, because notices[0] is read below and would not exist if
        // nothing had been told.
        ASSERT_EQ(notices.size(), c.told ? 1u : 0u) << c.what;
        if (!c.told) continue;
        EXPECT_NE(notices[0].find("PMDG 737: "), std::string::npos) << notices[0];
        EXPECT_NE(notices[0].find("EnableCDUBroadcast.1=1"), std::string::npos) << notices[0];
        EXPECT_NE(notices[0].find("simulator closed"), std::string::npos) << notices[0];
        // Picks the case where a file was found with keys missing. There the notice has to name
        // that very file, while for a missing file there is no path to name.
        if (std::string(c.logged).find("off in") != std::string::npos) {
            EXPECT_NE(notices[0].find(path), std::string::npos) << notices[0];
            EXPECT_NE(log.find("EnableCDUBroadcast.0, EnableCDUBroadcast.1"), std::string::npos) << log;
            EXPECT_EQ(log.find("EnableDataBroadcast,"), std::string::npos) << log;  // that one is on
        }
    }
}

TEST(PmdgMsfsOptions, ThePackageFoldersComeFromTheUsersFolders) {
    const char* savedLocal = std::getenv("LOCALAPPDATA");
    const char* savedRoaming = std::getenv("APPDATA");
    // The values are copied because setenv and unsetenv may invalidate the pointers getenv
    // returned. Afterwards those pointers serve just to tell whether a variable was set.
    const std::string local = savedLocal ? savedLocal : "", roaming = savedRoaming ? savedRoaming : "";
    setenv("LOCALAPPDATA", "/users/a/local", 1);
    // With APPDATA unset its two folders are left out of the list, rather than being built from an
    // empty prefix.
    unsetenv("APPDATA");
    EXPECT_EQ(pmdg::msfsPackageRoots(),
              (std::vector<std::string>{
                  "/users/a/local/Packages/Microsoft.FlightSimulator_8wekyb3d8bbwe/LocalState/packages",
                  "/users/a/local/Packages/Microsoft.Limitless_8wekyb3d8bbwe/LocalState/WASM/MSFS2024"}));
    setenv("APPDATA", "/users/a/roaming", 1);
    EXPECT_EQ(pmdg::msfsPackageRoots().size(), 4u);
    // The order is part of the result: the roaming folder comes second, between the two that stem
    // from LOCALAPPDATA.
    EXPECT_EQ(pmdg::msfsPackageRoots()[1], "/users/a/roaming/Microsoft Flight Simulator/Packages");
    // The environment belongs to the whole test process. A variable that was not set is removed
    // again, since an empty value would not be the same as none.
    if (savedLocal) setenv("LOCALAPPDATA", local.c_str(), 1); else unsetenv("LOCALAPPDATA");
    if (savedRoaming) setenv("APPDATA", roaming.c_str(), 1); else unsetenv("APPDATA");
}

TEST_F(PmdgMsfsProfile, ItsAreasAreRequestedAndHandedOver) {
    auto r = make();
    const auto id = [](std::uint32_t n) { return std::to_string(n); };
    // Each area takes three calls in a fixed order: its name is mapped to an id, a definition
    // gives offset and size, and a request ties the two together. The screen number is added to
    // three bases: area 0x4E473335, definition 0x4E473338 and request 8. Screen 1 thus gets
    // 0x4E473336, 0x4E473339 and 9, and there is room for a third screen before the ranges meet.
    EXPECT_EQ(link.calls, (std::vector<std::string>{
                              "map PMDG_NG3_Data " + id(0x4E473331), "define " + id(0x4E473332) + " 0 916",
                              "request " + id(0x4E473331) + " 0 " + id(0x4E473332),
                              "map PMDG_NG3_Control " + id(0x4E473333), "define " + id(0x4E473334) + " 0 8",
                              "request " + id(0x4E473333) + " 4 " + id(0x4E473334),
                              "map PMDG_NG3_CDU_0 " + id(0x4E473335), "define " + id(0x4E473338) + " 0 1009",
                              "request " + id(0x4E473335) + " 8 " + id(0x4E473338),
                              "map PMDG_NG3_CDU_1 " + id(0x4E473336), "define " + id(0x4E473339) + " 0 1009",
                              "request " + id(0x4E473336) + " 9 " + id(0x4E473339)}));
    EXPECT_EQ(link.where.size, 916u);
    EXPECT_NE(link.where.arrived, nullptr);
    // A screen is 24 columns by 14 lines of three-byte cells, 1008 bytes, and the power flag makes
    // it 1009, the size in the definitions above.
    EXPECT_EQ(link.where.screens[0].size, pmdg::kCduAreaBytes);
    EXPECT_EQ(link.where.screens[2].buffer, nullptr);  // the 737 has two CDUs
    // Made again for the next flight: the areas are not requested twice.
    link.calls.clear();
    r->profile.init();
    EXPECT_TRUE(link.calls.empty());
    // Let go: no more copies, the definitions cleared.
    r.reset();
    // The buffers belong to the driver, so the link must forget them when the driver goes; a later
    // arrival would otherwise be copied into freed memory.
    EXPECT_EQ(link.where.buffer, nullptr);
    EXPECT_EQ(link.calls, (std::vector<std::string>{"clear " + id(0x4E473332), "clear " + id(0x4E473338),
                                                     "clear " + id(0x4E473339)}));
}

TEST_F(PmdgMsfsProfile, TheDataAreaIsShownOnItsTokens) {
    auto r = make();
    // Numbers lie low byte first: 0x13 + 0x01 * 256 = 19 + 256 = 275.
    put(428, {0x13, 0x01});        // heading 275
    // Read as a signed 16-bit number: 0xFB50 is 64336, and 64336 - 65536 = -1200. Read unsigned it
    // would show as a large climb.
    put(432, {0x50, 0xFB});        // V/S -1200
    // The four bytes form the float 0x3F47AE14.
    put(420, {0x14, 0xAE, 0x47, 0x3F});  // 0.78: a Mach number
    put(453, {1});                 // CMD A
    put(526, {75});                // the panel knob at half
    put(457, {1});                 // the MCP has power
    put(550, {1});                 // the first officer's MSG light
    put(472, {1});                 // the first officer's A/T amber light
    const struct {
        std::uint32_t token;
        double decoded, shown;
    } cases[] = {
        {tok::MCP_HDGSEL, 275, 275}, {tok::MCP_VSSEL, -1200, -1200}, {tok::MCP_CMDA, 1, 1},
        {tok::MCP_CMDB, 0, 0},       {tok::MIP_LIGHT, 75, 50},       {tok::ELEC_POWERED, 1, 1},
        {tok::CDU2_MSG, 1, 1},       {tok::CDU1_MSG, 0, 0},          {tok::MIP_FOATAMBER, 1, 1},
    };
    for (const auto& c : cases) {
        // decode() gives the raw value from the area and derive() the one for the devices. The
        // panel knob shows the difference: 75 is decoded and 50 comes out. Deriving also publishes
        // related tokens, which the checks after the loop rely on.
        const double decoded = r->decode(c.token);
        EXPECT_EQ(decoded, c.decoded) << token_name(c.token);
        EXPECT_EQ(r->derive(c.token, decoded), c.shown) << token_name(c.token);
    }
    // Published while the loop derived MCP_VSSEL from -1200.
    EXPECT_EQ(r->published[tok::MCP_NEGVS], 1);
    // The speed window shows the Mach number's hundredths.
    EXPECT_FLOAT_EQ(r->derive(tok::MCP_IAS, r->decode(tok::MCP_IAS)), 78);
    EXPECT_EQ(r->published[tok::MCP_MACH], 1);
}

TEST_F(PmdgMsfsProfile, ScreensAreComposedWhenTheirAreaChangesAndAShortOneIsRefused) {
    auto r = make();
    Aircraft& p = r->profile;
    // poll() returns 1 when it composed a screen and 0 when there was nothing new to show.
    EXPECT_EQ(p.poll(0), 0);  // nothing arrived yet
    EXPECT_EQ(p.cduLinkReady, 0);

    screenArrives(0, "INIT/REF INDEX", 0, pmdg::kCduAreaBytes);
    EXPECT_EQ(p.poll(0), 1);
    EXPECT_EQ(p.cduLinkReady, 1);
    EXPECT_EQ(TestLog::count("PMDG737MSFS - CDU Data Link OK"), 1);
    // A composed line is its number, then the text padded to 24 characters, here 14 letters and 10
    // blanks. Cells in colour 0 and normal font add nothing after the text.
    EXPECT_EQ(std::string(driver(*r).screenLine(0, 0)), "LINE00:INIT/REF INDEX          ");
    EXPECT_EQ(p.parameters[0], 1);        // the title line goes out
    // The marks of all screens share one array with 14 entries per screen, so entry 14 is the
    // title line of screen 1.
    EXPECT_EQ(p.parameters[14], 0);       // the first officer's screen has nothing new
    EXPECT_EQ(p.poll(0), 0);              // the same area again: nothing to do

    screenArrives(1, "MENU", 2, 600);     // cut short on the way
    EXPECT_EQ(p.poll(0), 0);
    EXPECT_EQ(TestLog::count("CDU 1: area of 600 bytes is shorter than a screen (1009): not shown"), 1);
    EXPECT_EQ(p.poll(0), 0);
    EXPECT_EQ(TestLog::count("shorter than a screen"), 1);  // told once per area
    screenArrives(1, "MENU", 7, pmdg::kCduAreaBytes);  // whole, in a colour the SDK does not define
    EXPECT_EQ(p.poll(0), 1);
    // A run follows the text after a semicolon: colour, first column in two digits, length in two
    // digits. C60004 is colour 6 from column 00 over 04 cells; the 7 that arrived is not passed
    // on.
    EXPECT_EQ(std::string(driver(*r).screenLine(1, 0)), "LINE00:MENU                    ;C60004");
    // The cells after MENU still hold 0x00 from the cleared area, yet they are not counted as
    // unknown symbols.
    EXPECT_EQ(TestLog::count("CDU 1: 0 cells of unknown symbols (first 0x00) drawn blank, 4 of unknown colours"),
              1);

    // A data area of another version: said once, read as far as it came.
    *link.where.arrived = 684;
    p.poll(0);
    p.poll(0);
    EXPECT_EQ(TestLog::count("Data area of 684 bytes where 916 were expected"), 1);
}

TEST_F(PmdgMsfsProfile, KeysAndButtonsAreTheAircraftsEventsClickedAndReleased) {
    auto r = make();
    // The parameter tells the click (536870912) from the release (131072). The first officer's CDU
    // keys lie 72 above the captain's, so EXEC goes from 556 to 628. These events are sent through
    // `data`, not through the control area.
    const struct {
        std::uint32_t token;
        int value;
        std::string call;
    } cases[] = {
        {tok::MCP_CMDA, 1, "event " + std::to_string(kEvents + 402) + " 536870912"},
        {tok::MCP_CMDA, 0, "event " + std::to_string(kEvents + 402) + " 131072"},
        {tok::CDU1_KEY_EXEC, 1, "event " + std::to_string(kEvents + 556) + " 536870912"},
        {tok::CDU2_KEY_EXEC, 1, "event " + std::to_string(kEvents + 556 + 72) + " 536870912"},
        {tok::CDU2_KEY_CLR, 0, "event " + std::to_string(kEvents + 602 + 72) + " 131072"},
        {tok::CDU1_KEY_A, 1, "event " + std::to_string(kEvents + 573) + " 536870912"},
    };
    for (const auto& c : cases) {
        r->data.calls.clear();
        ASSERT_TRUE(r->press(c.token, kElementSwitch, c.value)) << token_name(c.token);
        EXPECT_EQ(r->data.calls, std::vector<std::string>{c.call}) << token_name(c.token);
    }
    r->data.calls.clear();
    ASSERT_TRUE(r->press(tok::MCP_HDGSEL, kElementRotary, 2));  // two detents clockwise: the wheel up twice
    EXPECT_EQ(r->data.calls, (std::vector<std::string>{"event " + std::to_string(kEvents + 390) + " 16384",
                                                       "event " + std::to_string(kEvents + 390) + " 16384"}));
}

TEST_F(PmdgMsfsProfile, SwitchesAndWindowValuesGoThroughTheControlAreaOneAtATime) {
    auto r = make();
    Aircraft& p = r->profile;
    // Drops the calls made during set-up, so that the list holds just what the presses send.
    link.calls.clear();
    ASSERT_TRUE(r->press(tok::MCP_LFD, kElementSwitch, 1));
    EXPECT_EQ(link.calls, std::vector<std::string>{"set " + std::to_string(kControlArea) + " " +
                                                   std::to_string(kEvents + 378) + " 1"});
    p.poll(0);
    EXPECT_EQ(p.inputsEnabled, 0);  // the devices hold their inputs until the aircraft took it
    // The press is reported as handled although nothing is sent: the list still has one entry,
    // because the first control has not been acknowledged.
    ASSERT_TRUE(r->press(tok::MCP_AT, kElementSwitch, 1));
    EXPECT_EQ(link.calls.size(), 1u);
    link.acknowledge();
    p.poll(0);
    EXPECT_EQ(p.inputsEnabled, 1);

    // The value decides the event or is converted first. MCP_VIAS uses the speed event for 250 and
    // the Mach event for 78. Headings wrap into one turn: 370 - 360 = 10 and -90 + 360 = 270.
    // Vertical speed is sent with 10000 added, so -1800 becomes 8200, and -10001 would fall below
    // zero and is not sent.
    const struct {
        std::uint32_t token;
        int value;
        std::uint32_t event, parameter;  // event 0: not sent
    } windows[] = {
        {tok::MCP_VIAS, 250, kEvents + 14502, 250},     {tok::MCP_VIAS, 78, kEvents + 14503, 78},
        {tok::MCP_VMACHSEL, 80, kEvents + 14503, 80},   {tok::MCP_VHDGSEL, 370, kEvents + 14504, 10},
        {tok::MCP_VHDGSEL, -90, kEvents + 14504, 270},  {tok::MCP_VALTSEL, 35000, kEvents + 14505, 35000},
        {tok::MCP_VVSSEL, -1800, kEvents + 14506, 8200}, {tok::MCP_VLCRS, 90, kEvents + 14500, 90},
        {tok::MCP_VRCRS, 271, kEvents + 14501, 271},     {tok::MCP_VALTSEL, -100, 0, 0},
        {tok::MCP_VVSSEL, -10001, 0, 0},
    };
    for (const auto& w : windows) {
        link.calls.clear();
        ASSERT_TRUE(r->press(w.token, kElementValue, w.value)) << token_name(w.token);
        // A value out of range still counts as handled; it just leaves no "set" call behind.
        if (w.event == 0) {
            EXPECT_TRUE(link.calls.empty()) << token_name(w.token) << " " << w.value;
            continue;
        }
        EXPECT_EQ(link.calls, std::vector<std::string>{"set " + std::to_string(kControlArea) + " " +
                                                       std::to_string(w.event) + " " + std::to_string(w.parameter)})
            << token_name(w.token) << " " << w.value;
        // Frees the control area for the next row. Without it the next press would stay unsent, as
        // MCP_AT did above.
        link.acknowledge();
    }

    // The 777 takes Mach numbers in thousandths and has no course to set.
    pmdg::MsfsAddOn p777 = kPMDG737MSFSAddOn;
    p777.machFactor = 1000;
    p777.courseWindows = false;
    std::uint32_t event = 0, parameter = 0;
    // windowControl only works out the event and the parameter and sends nothing, so it can be
    // tried with a changed add-on description: 78 hundredths times ten gives 780.
    ASSERT_TRUE(PmdgMsfsDriver::windowControl(p777, tok::MCP_VMACHSEL, 78, event, parameter));
    EXPECT_EQ(parameter, 780u);
    EXPECT_FALSE(PmdgMsfsDriver::windowControl(p777, tok::MCP_VLCRS, 90, event, parameter));
}

TEST_F(PmdgMsfsProfile, TheAircraftIsRecognisedByItsTitleOnTheNewSimulators) {
    AircraftMgr manager;
    manager.LoadProfileList();
    for (const Simulator simulator : {Simulator::MSFS2020, Simulator::MSFS2024}) {
        // The profile is picked by the title; the dynamic_cast below shows that it also carries
        // the driver for these simulators.
        std::unique_ptr<Aircraft> made = manager.CreateProfile(simulator, 0, "PMDG 737-800 BBJ2", nullptr);
        EXPECT_EQ(made->profileId, 12);
        EXPECT_NE(dynamic_cast<PmdgMsfsDriver*>(made->driver()), nullptr);
        EXPECT_EQ(profileCduFamily(made->profileId), CduFamily::Boeing737);
    }
}

// The 777: three CDUs (their runs with the font digit), its keys 73 and 325
// apart but for FMC COMM, Mach in thousandths and no course window.
TEST_F(PmdgMsfsProfile, The777HasThreeCdusAndItsOwnNumbers) {
    // Built by hand because make() is tied to the 737 and Flight Simulator 2020. No tellUser is
    // set, so notices are not collected here.
    Recording<Aircraft> r(Simulator::MSFS2024, kPMDG777MSFSProfile,
                          std::make_unique<PmdgMsfsDriver>(kPMDG777MSFSAddOn, std::vector<std::string>{packages()}));
    r.profile.clientDataLink = &link;
    r.profile.init();
    const auto id = [](std::uint32_t n) { return std::to_string(n); };
    EXPECT_NE(std::find(link.calls.begin(), link.calls.end(), "define " + id(0x504D4448) + " 0 684"), link.calls.end());
    // Screen 2 follows the same numbering as the 737's screens: request 8 + 2 = 10, with its area
    // and definition ids two above those of the first screen.
    EXPECT_NE(std::find(link.calls.begin(), link.calls.end(), "request " + id(0x4E477837) + " 10 " + id(0x4E47783A)),
              link.calls.end());
    ASSERT_NE(link.where.screens[2].buffer, nullptr);

    // The centre CDU's label in the small font.
    std::memset(link.where.screens[2].buffer, 0, pmdg::kCduAreaBytes);
    const std::string label = "THRUST LIM";
    for (std::size_t i = 0; i < label.size(); ++i) {
        const std::size_t at = pmdg::cellAt(static_cast<int>(i), 1);
        link.where.screens[2].buffer[at] = static_cast<std::uint8_t>(label[i]);
        // The third byte of the cell holds the flags, and the small font is one of them.
        link.where.screens[2].buffer[at + 2] = pmdg::kFlagSmallFont;
    }
    link.where.screens[2].buffer[pmdg::kPoweredAt] = 1;
    *link.where.screens[2].arrived = pmdg::kCduAreaBytes;
    EXPECT_EQ(r.profile.poll(0), 1);
    // The 777's runs have one digit more, for the font: C010010 is colour 0, font 1, column 00,
    // length 10. The run is needed although the colour is 0, because the font differs.
    EXPECT_EQ(std::string(static_cast<PmdgMsfsDriver&>(*r.profile.driver()).screenLine(2, 1)),
              "LINE01:THRUST LIM              ;C010010");
    EXPECT_EQ(r.profile.parameters[2 * kCduLineCount + 1], 1);

    // Key A follows the offsets: 366, 439 and 691. FMC COMM does not: 3471 + 73 would be 3544, but
    // the second CDU uses 4201, so these keys need numbers of their own.
    const struct {
        std::uint32_t token;
        std::uint32_t event;
    } keys[] = {
        {tok::CDU1_KEY_A, kEvents + 366},        {tok::CDU2_KEY_A, kEvents + 366 + 73},
        {tok::CDU3_KEY_A, kEvents + 366 + 325},  {tok::CDU1_KEY_FMCCOMM, kEvents + 3471},
        {tok::CDU2_KEY_FMCCOMM, kEvents + 4201}, {tok::CDU3_KEY_FMCCOMM, kEvents + 6721},
        {tok::MCP_CMDB, kEvents + 229},
    };
    for (const auto& k : keys) {
        r.data.calls.clear();
        ASSERT_TRUE(r.press(k.token, kElementSwitch, 1)) << token_name(k.token);
        EXPECT_EQ(r.data.calls, std::vector<std::string>{"event " + std::to_string(k.event) + " 536870912"})
            << token_name(k.token);
    }
    link.calls.clear();
    ASSERT_TRUE(r.press(tok::MCP_VMACHSEL, kElementValue, 84));
    EXPECT_EQ(link.calls, std::vector<std::string>{"set " + id(0x504D4449) + " " + id(kEvents + 14503) + " 840"});
    // False means that the token is not taken at all, unlike a 737 value out of range, which is
    // taken but not sent.
    EXPECT_FALSE(r.press(tok::MCP_VLCRS, kElementValue, 90)) << "no course window";

    AircraftMgr manager;
    std::unique_ptr<Aircraft> made = manager.CreateProfile(Simulator::MSFS2024, 0, "PMDG 777-300ER Emirates", nullptr);
    EXPECT_EQ(made->profileId, 13);
    EXPECT_EQ(profileCduFamily(13), CduFamily::Boeing777);
}

}  // namespace
