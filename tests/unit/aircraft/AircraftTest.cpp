// The profile list, the factory's choice and the Default profile's values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

#include "RecordingProfile.h"
#include "TestFolder.h"
#include "interface/aircraft/AircraftMgr.h"
#include "interface/aircraft/a320/ASA320X.h"
#include "interface/aircraft/BuiltInProfiles.h"
#include "interface/aircraft/ifly/IFLY737.h"
#include "interface/base/Settings.h"

namespace {

// A Default profile whose published values are recorded as the core would store them.
struct RecordingDefault {
    // init() has to run before the hook is installed, because the hook looks up tokens in the
    // profile's own outputTable. The hook also captures this, so the struct must stay where it was
    // built; a copy would go on writing into the original.
    RecordingDefault() {
        profile.init();
        profile.publishValue = [this](int index, double value) {
            profile.values[static_cast<std::size_t>(index)] = value;
            published[profile.outputTable[index].token] = value;
        };
    }
    // Puts a raw value in the token's row and runs that row's rule on it. The return value is the
    // row's own result, while whatever the rule gives to neighbouring rows ends up in published.
    // The token must have a row: findOutputRow answers -1 for an unknown one, and the cast would
    // turn that into a huge index.
    double derive(std::uint32_t token, double value) {
        int row = profile.findOutputRow(token);
        profile.values[static_cast<std::size_t>(row)] = value;
        return profile.deriveValue(row);
    }
    Aircraft profile{kDefaultProfile};
    // Keyed by token, so a test can ask for a neighbouring row without knowing its index. Reading
    // a token that nothing published gives 0.
    std::map<std::uint32_t, double> published;
};

TEST(DefaultProfile, UnsetValuesAndWhatItMaps) {
    Recording<Aircraft> r(Simulator::FSX, kDefaultProfile);
    for (double v : r.profile.values) EXPECT_TRUE(std::isnan(v));  // nothing read yet
    EXPECT_EQ(r.profile.findOutputRow(tok::MCP_CWSA), -1);        // no CWS lamps in the default aircraft
    // The two nearest indexes outside the table, one on each side. Both must give NaN, the same
    // value an unread row has, so a caller can pass on a failed findOutputRow.
    EXPECT_TRUE(std::isnan(r.profile.deriveValue(-1)));            // outside the table: nothing read
    EXPECT_TRUE(std::isnan(r.profile.deriveValue(r.profile.outputCount)));
    // The heading knob turned up two detents: HEADING_BUG_INC twice; down: _DEC.
    r.data.calls.clear();
    // The sign of the last argument picks the event and its size says how often it is sent, so 2
    // gives two events and -1 gives one of the other kind.
    EXPECT_TRUE(r.press(tok::MCP_HDGSEL, kElementRotary, 2));
    EXPECT_TRUE(r.press(tok::MCP_HDGSEL, kElementRotary, -1));
    // Comparing the whole list checks order and count together. It works because the calls were
    // cleared first, so nothing recorded during setup is in it.
    EXPECT_EQ(r.data.calls, (std::vector<std::string>{"event 65879 0", "event 65879 0", "event 65880 0"}));
    // The CMD A lamp follows the simulator's autopilot master (variable 103).
    r.data.variables[103] = 1;
    EXPECT_EQ(r.decode(tok::MCP_CMDA), 1);
    r.data.variables[103] = 0;
    EXPECT_EQ(r.decode(tok::MCP_CMDA), 0);
}

TEST(DefaultProfile, NavFrequencySplit) {
    RecordingDefault r;
    // The row itself keeps the full frequency; the whole and decimal parts go out as rows of their
    // own, here 113 and 45.
    EXPECT_DOUBLE_EQ(r.derive(tok::NAV1_STBYFREQ, 113.45), 113.45);
    EXPECT_EQ(r.published[tok::NAV1_STBYINT], 113);
    EXPECT_EQ(r.published[tok::NAV1_STBYDEC], 45);
    // The decimal part is two digits wide, so .1 must give 10 and not 1. It also needs rounding:
    // 108.1 is stored slightly low, and cutting (108.1 - 108) * 100, about 9.9999, would give 9.
    r.derive(tok::NAV1_ACTVFREQ, 108.1);
    EXPECT_EQ(r.published[tok::NAV1_ACTVINT], 108);
    EXPECT_EQ(r.published[tok::NAV1_ACTVDEC], 10);
}

TEST(DefaultProfile, VerticalSpeedWindowAndBacklight) {
    struct Case {
        double vs, shown, negative, hidden;
    };
    // The window holds at most 9900 either way: -9900 is still shown, while 9901 is blanked and
    // its value becomes 0. A speed of 0 is blanked as well, so a shown value of 0 goes together
    // with hidden 1.
    const Case cases[] = {
        {-1500, -1500, 1, 0},  // shown as 1500 with the minus sign
        {0, 0, 0, 1},          // blank window
        {12000, 0, 0, 1},      // beyond the window: blank
        {-9900, -9900, 1, 0},
        {9901, 0, 0, 1},
        {800, 800, 0, 0},
    };
    for (const Case& c : cases) {
        // A new profile for each case, so that a sign or blanking flag published by the case
        // before cannot satisfy this one.
        RecordingDefault r;
        EXPECT_EQ(r.derive(tok::MCP_VSSEL, c.vs), c.shown) << c.vs;
        EXPECT_EQ(r.published[tok::MCP_NEGVS], c.negative) << c.vs;
        EXPECT_EQ(r.published[tok::MCP_HIDEVS], c.hidden) << c.vs;
    }
    RecordingDefault r;
    // The backlight rule turns a plain on value into the level 30 and leaves off at 0. The heading
    // below comes back unchanged.
    EXPECT_EQ(r.derive(tok::MIP_LIGHT, 1), 30);
    EXPECT_EQ(r.derive(tok::MIP_LIGHT, 0), 0);
    EXPECT_EQ(r.derive(tok::MCP_HDGSEL, 275), 275);
}

// On X-Plane the Default profile reads datarefs and runs commands, and its rules
// turn X-Plane's units into what the panels show.
TEST(DefaultProfile, XPlaneRowsAreDatarefsAndCommands) {
    Recording<Aircraft> r(Simulator::XPlane, kDefaultProfile);
    // Without this the loop over the output rows would pass on an empty table without checking
    // anything.
    ASSERT_GT(r.profile.outputCount, 0);
    for (int i = 0; i < r.profile.outputCount; ++i) {
        const OutputRow& row = r.profile.outputTable[i];
        EXPECT_TRUE(row.sourceKind == kSourceDataref || row.sourceKind == kSourceProfile) << token_name(row.token);
        // Rows that the profile fills in itself have no dataref to read, so a path is demanded
        // just of the dataref rows.
        if (row.sourceKind == kSourceDataref) {
            EXPECT_NE(row.dataref.path, nullptr) << token_name(row.token);
        }
    }
    for (int i = 0; i < r.profile.inputCount; ++i) {
        EXPECT_EQ(r.profile.inputTable[i].actionKind, kActionCommand) << token_name(r.profile.inputTable[i].token);
        EXPECT_NE(r.profile.inputTable[i].command, nullptr);
    }
    // Two detents run the same command twice, since the command carries no amount. The transfer
    // switch runs its command once.
    EXPECT_TRUE(r.press(tok::MCP_HDGSEL, kElementRotary, 2));
    EXPECT_TRUE(r.press(tok::NAV1_TRF, kElementSwitch, 0));
    EXPECT_FALSE(r.press(tok::DCL_BAROSET, kElementRotary, 1));  // no stock equivalent
    // The refused DCL_BAROSET press must leave no trace here. The spelling "standy" is X-Plane's
    // own name for the command, so correcting it would name a command the simulator does not have.
    EXPECT_EQ(r.data.calls, (std::vector<std::string>{"command sim/autopilot/heading_up", "command sim/autopilot/heading_up",
                                                      "command sim/radios/nav1_standy_flip"}));
    // 10 kHz units: 113.90 MHz.
    EXPECT_DOUBLE_EQ(r.derive(tok::NAV1_STBYFREQ, 11390), 113.9);
    // The rule first brings the value to MHz, 11390 / 100 = 113.9, and splits it afterwards.
    // Splitting the raw number would publish a whole part of 11390.
    EXPECT_EQ(r.published[tok::NAV1_STBYINT], 113);
    EXPECT_EQ(r.published[tok::NAV1_STBYDEC], 90);
    // Autopilot mode 2 flies; 1 is the flight director alone.
    EXPECT_EQ(r.derive(tok::MCP_CMDA, 2), 1);
    EXPECT_EQ(r.derive(tok::MCP_CMDA, 1), 0);
    EXPECT_EQ(r.derive(tok::MCP_VS, 2), 1);  // captured
    // X-Plane gives the brightness as a fraction, and 0.4 has to reach the same level of 30 that a
    // value of 1 gives on FSX.
    EXPECT_EQ(r.derive(tok::MIP_LIGHT, 0.4), 30);
    EXPECT_EQ(r.derive(tok::MCP_VSSEL, -1500), -1500);
    EXPECT_EQ(r.published[tok::MCP_NEGVS], 1);

    // The other simulators keep their own rows.
    Recording<Aircraft> fsx(Simulator::FSX, kDefaultProfile);
    // Built while the X-Plane profile is still alive, so this also shows that choosing one
    // simulator's rows does not change the table of a profile made for another.
    EXPECT_EQ(fsx.profile.outputTable[fsx.profile.findOutputRow(tok::MCP_CMDA)].sourceKind, kSourceSimVariable);
}

// Drives the manager with a module list the test controls. A title is looked up in the profile
// list first and the modules are scanned when nothing matches, so a test steers the outcome
// through KRInterface.ini, modules and listFailure.
class ProfileChoice : public ::testing::Test {
protected:
    // The modules of the simulator's process, as the test lists them.
    ModuleAccess access() {
        ModuleAccess access;
        // The lister reads the fixture's members at the moment it is called, so a test can change
        // modules or listFailure between two calls without installing the access again. It ignores
        // the process argument, which is why the tests can pass 0 or 42.
        access.lister = [this](std::uintptr_t, std::vector<SimModule>& out) {
            out = modules;
            return listFailure;
        };
        return access;
    }
    // The access is installed before the test body runs. Loading the list is left to each test,
    // because some must write KRInterface.ini first.
    void SetUp() override { manager.setModuleAccess(access()); }
    void LoadProfileList() { manager.LoadProfileList(); }
    const ProfileList& profileList() const { return manager.profileList(); }
    int chooseProfileId(Simulator simulator, std::uintptr_t process, const char* title) const {
        return manager.chooseProfileId(simulator, process, title);
    }

    // Declared before the manager, so the folder exists before the manager is built and is still
    // there when the manager is destroyed.
    TestFolder folder;
    AircraftMgr manager;
    std::vector<SimModule> modules;
    // Any value other than 0 reports that listing failed, even though the lister has filled the
    // output by then.
    int listFailure = 0;
};

TEST(ProfileRegistry, EveryProfileIsFoundByIdAndNameAndCanBeMade) {
    ASSERT_EQ(profileKinds().size(), static_cast<std::size_t>(kProfileCount));
    for (const ProfileKind& kind : profileKinds()) {
        // The addresses are compared, not the contents. If two profiles shared an id or a name,
        // the lookup could return just one of them and the check would fail for the other.
        EXPECT_EQ(findProfileKind(kind.id), &kind) << kind.name();
        EXPECT_EQ(findProfileKindByName(kind.name()), &kind) << kind.name();  // names are unique
        EXPECT_NE(kind.make(), nullptr) << kind.name();
    }
    // Ids just outside both ends give null instead of reading beyond the list.
    EXPECT_EQ(findProfileKind(-1), nullptr);
    EXPECT_EQ(findProfileKind(kProfileCount), nullptr);
    EXPECT_EQ(findProfileKindByName("pmdg737ngx"), nullptr);  // case matters, as in the settings file
    EXPECT_EQ(profileCduFamily(-1), CduFamily::None);
}

TEST(ProfileRegistry, ATitleIsRecognisedAnywhereInAnyCaseOnTheSimulatorsNamed) {
    constexpr const char* kTitles[] = {"PMDG 737-800", "pmdg 737-700"};
    constexpr Simulator kNew[] = {Simulator::MSFS2020, Simulator::MSFS2024};
    // Leaving titleSimulators out sets no limit to particular simulators, while leaving titles
    // out, as in the third profile, means that no title is recognised.
    const ProfileData anywhere{.name = "A", .titles = kTitles};
    const ProfileData newOnly{.name = "B", .titles = kTitles, .titleSimulators = kNew};
    const ProfileData untitled{.name = "C"};
    struct Case {
        const ProfileData& data;
        Simulator simulator;
        const char* title;
        bool recognised;
    };
    // The listed text has to appear whole inside the aircraft's title. "PMDG 737-80" is shorter
    // than "PMDG 737-800" and so does not match, and an empty or null title matches nothing.
    const Case cases[] = {
        {anywhere, Simulator::FSX, "PMDG 737-800 ALASKA", true},
        {anywhere, Simulator::FSX, "Boeing pmdg 737-800 livery", true},
        {anywhere, Simulator::FSX, "PMDG 737-700", true},
        {anywhere, Simulator::FSX, "PMDG 737-900", false},
        {anywhere, Simulator::FSX, "PMDG 737-80", false},
        {anywhere, Simulator::FSX, "", false},
        {anywhere, Simulator::FSX, nullptr, false},
        {newOnly, Simulator::MSFS2024, "PMDG 737-800 BBJ", true},
        {newOnly, Simulator::FSX, "PMDG 737-800 BBJ", false},
        {untitled, Simulator::MSFS2020, "PMDG 737-800", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(recognisesTitle(c.data, c.simulator, c.title), c.recognised)
            << c.data.name << " " << (c.title ? c.title : "(null)");
    // The PMDG 737 for the new simulators goes by its title there only; on FSX
    // the NGX is found by its module.
    const ProfileKind* ng3 = findProfileKindByTitle(Simulator::MSFS2024, "PMDG 737-800 BBJ2 House");
    ASSERT_NE(ng3, nullptr);
    EXPECT_STREQ(ng3->name(), "PMDG737MSFS");
    EXPECT_EQ(findProfileKindByTitle(Simulator::FSX, "PMDG 737-800NGX"), nullptr);
    EXPECT_EQ(findProfileKindByTitle(Simulator::MSFS2020, "Boeing 737 MAX"), nullptr);
}

// The settings a driver takes reach it: the ProSim737 driver places the flap
// gauge's servo between the ends the settings gave.
TEST(ProfileRegistry, ADriverIsMadeWithTheSettingsItTakes) {
    // The settings have to be complete before make(), which hands them to the new driver; no later
    // call passes them on.
    DriverSettings settings;
    settings.servos.flapMin = 1000;
    settings.servos.flapMax = 9000;
    std::unique_ptr<Aircraft> prosim = findProfileKindByName("PROSIM737")->make(settings);
    prosim->init();
    const int flaps = prosim->findOutputRow(tok::MIP_FLAPPOS);
    ASSERT_GE(flaps, 0);
    prosim->values[static_cast<std::size_t>(flaps)] = 0;
    EXPECT_EQ(prosim->deriveValue(flaps), 1000);
    // 40 * 409 = 16360 is the raw position of the last detent and must land exactly on flapMax, as
    // 0 landed on flapMin.
    prosim->values[static_cast<std::size_t>(flaps)] = 40 * 409;  // the last detent: the other end
    EXPECT_EQ(prosim->deriveValue(flaps), 9000);
}

TEST_F(ProfileChoice, ListIsReadUpToTheFirstGapAndMatchedByPrefixAndVersion) {
    folder.write("KRInterface.ini",
                 "[fltsim.0]\r\ntitle=Boeing 737-800\r\nclass=PMDG737NGX\r\nfsversion=10\r\n"
                 "[fltsim.1]\r\ntitle=Airbus\r\nclass=NoSuchClass\r\nfsversion=9\r\n"
                 "[fltsim.3]\r\ntitle=Never read\r\nclass=PMDG777X\r\nfsversion=10\r\n");
    LoadProfileList();
    // Section 2 is missing, so reading stops there and section 3 is never reached. The count
    // includes the empty entry that ended the reading: sections 0 and 1 and the gap give 3.
    ASSERT_EQ(profileList().count, 3);
    EXPECT_EQ(profileList().entries[0].profileId, 2);
    EXPECT_EQ(profileList().entries[1].profileId, 0);  // unknown class: Default
    EXPECT_EQ(profileList().entries[2].title[0], '\0');

    EXPECT_EQ(chooseProfileId(Simulator::FSX, 0, "Boeing 737-800 KLM livery"), 2);     // prefix, FSX
    EXPECT_EQ(chooseProfileId(Simulator::Prepar3D, 0, "Boeing 737-800"), 2);          // Prepar3D is 10 too
    EXPECT_EQ(chooseProfileId(Simulator::MSFS2024, 0, "Boeing 737-800"), 2);          // and so is every SimConnect one
    EXPECT_EQ(chooseProfileId(Simulator::FS2004, 0, "Boeing 737-800 KLM livery"), -1);  // not under FS2004
    EXPECT_EQ(chooseProfileId(Simulator::FSX, 0, "boeing 737-800"), -1);              // case matters
    // 0 means that an entry matched and names the Default profile, which is not the same as -1 for
    // no match. The Airbus entry has fsversion 9, so it applies under FS2004.
    EXPECT_EQ(chooseProfileId(Simulator::FS2004, 0, "Airbus A321"), 0);
}

TEST_F(ProfileChoice, ModuleScanTakesTheFirstKnownModule) {
    struct Case {
        Simulator simulator;
        std::vector<const char*> names;
        int id;
    };
    // The first module in process order that belongs to a known add-on decides, and the same gauge
    // can give different profiles on different simulators. Names are compared whole and in any
    // case: "pmdg_737ngx.dll.bak" does not count as "pmdg_737ngx.dll".
    const Case cases[] = {
        {Simulator::FSX, {"kernel32.dll", "B733MAIN.GAU"}, 4},  // FSX: PIC737X
        {Simulator::FS2004, {"b733main.gau"}, 3},               // FS2004: PIC737
        {Simulator::FSX, {"fmgs.dll", "ejet.gau"}, 10},         // process order decides
        {Simulator::FSX, {"ejet.gau", "fmgs.dll"}, 8},
        {Simulator::Prepar3D, {"PMDG_777X.dll"}, 9},
        {Simulator::FSX, {"pmdg_737ngx.dll.bak", "other.dll"}, -1},
        {Simulator::FSX, {}, -1},
        // The 64-bit simulators load none of these add-ons' modules: not looked for.
        {Simulator::Prepar3D64, {"pmdg_737ngx.dll"}, -1},
        {Simulator::MSFS2020, {"fmgs.dll"}, -1},
    };
    LoadProfileList();
    for (const Case& c : cases) {
        modules.clear();
        for (const char* n : c.names) modules.push_back({n, 0x400000, std::string("C:\\FSX\\") + n});
        EXPECT_EQ(chooseProfileId(c.simulator, 0, "Some aircraft"), c.id) << (c.names.empty() ? "" : c.names[0]);
    }
    // The lister still fills in fmgs.dll, which gave profile 10 above, but a failed listing must
    // not be used, so no profile is chosen.
    listFailure = 1;
    modules = {{"fmgs.dll", 1, ""}};
    EXPECT_EQ(chooseProfileId(Simulator::FSX, 0, "Some aircraft"), -1);
}

TEST_F(ProfileChoice, StoringNarrowsAMatchingEntryOrAddsASection) {
    folder.write("KRInterface.ini", "[fltsim.0]\r\ntitle=Boeing 737\r\nclass=Default\r\nfsversion=10\r\n");
    LoadProfileList();
    // "Boeing 737" is a prefix of this title and its version is that of FSX, so the section is
    // rewritten in place with the longer title and the new class instead of a second one being
    // added.
    manager.StoreProfileChoice(Simulator::FSX, "Boeing 737-800 KLM", 7);
    manager.StoreProfileChoice(Simulator::FS2004, "Boeing 737-800 KLM", 2);  // FS2004 has no entry: a new section
    EXPECT_EQ(folder.read("KRInterface.ini"),
              "[fltsim.0]\r\ntitle=Boeing 737-800 KLM\r\nclass=IFLY737\r\nfsversion=10\r\n"
              "[fltsim.1]\r\ntitle=Boeing 737-800 KLM\r\nclass=PMDG737NGX\r\nfsversion=9\r\n");
    // Loaded again so that the answers below come from the stored file. The count of 3 is the two
    // sections and the empty entry that ends them.
    LoadProfileList();
    EXPECT_EQ(profileList().count, 3);
    EXPECT_EQ(chooseProfileId(Simulator::FSX, 0, "Boeing 737-800 KLM"), 7);
    // This title matched the old entry "Boeing 737" but does not begin with the stored "Boeing
    // 737-800 KLM".
    EXPECT_EQ(chooseProfileId(Simulator::FSX, 0, "Boeing 737-700"), -1);  // narrowed
}

TEST_F(ProfileChoice, FactoryCreatesTheChosenClassAndFindsTheModule) {
    LoadProfileList();
    modules = {{"fsx.exe", 0x400000, "C:\\FSX\\fsx.exe"}, {"ejet.gau", 0x10000000, "C:\\FSX\\Gauges\\ejet.gau"}};
    auto profile = manager.CreateProfile(Simulator::FSX, 42, "E-Jet 170");
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->profileId, 8);
    EXPECT_EQ(profile->simulator, Simulator::FSX);
    EXPECT_EQ(profile->inputCount, 122);  // the E-Jet profile
    EXPECT_EQ(profile->moduleBase, 0x10000000u);

    // A profile naming its module locates it in the simulator process.
    Aircraft d{kDefaultProfile};
    // The access, the name and the offsets must all be set before init(), which does the search
    // and fixes moduleBase.
    d.moduleAccess = access();
    std::snprintf(d.moduleName, sizeof d.moduleName, "EJET.GAU");
    d.moduleOffset = 0x100;
    d.dataOffset = 0x20;
    d.init();
    // moduleOffset becomes part of the base, 0x10000000 + 0x100, while dataOffset is added later
    // by memoryBase(), giving 0x10000120.
    EXPECT_EQ(d.moduleBase, 0x10000100u);
    EXPECT_STREQ(d.modulePath, "C:\\FSX\\Gauges\\ejet.gau");
    EXPECT_EQ(d.memoryBase(), 0x10000120u);
    // A fixed base replaces the whole sum. dataOffset is not added to it either, or the result
    // would be 0x5020.
    d.fixedDataBase = 0x5000;
    EXPECT_EQ(d.memoryBase(), 0x5000u);

    // A module that is not loaded gives no base: nothing is read at dataOffset alone.
    Aircraft missing{kDefaultProfile};
    missing.moduleAccess = access();
    std::snprintf(missing.moduleName, sizeof missing.moduleName, "b733main.gau");
    missing.dataOffset = 0x56644;
    missing.init();
    EXPECT_EQ(missing.moduleBase, 0u);
    // The missing module has to be noticed before the offset is added, otherwise this would be
    // 0x56644. The gauge location still carries the name, so the module that was wanted can be
    // told.
    EXPECT_EQ(missing.memoryBase(), 0u);
    EXPECT_EQ(missing.gaugeLocation().moduleBase, 0u);
    EXPECT_EQ(missing.gaugeLocation().moduleName, "b733main.gau");
}

TEST_F(ProfileChoice, TheIflyAndA320ModulesMakeTheirProfiles) {
    LoadProfileList();
    // The path ends in a different file name, x.gau, so it is the module's name that makes the
    // match.
    modules = {{"fsx.exe", 0x400000, "C:\\FSX\\fsx.exe"}, {"iFly737-throttle.gau", 0x10000000, "C:\\FSX\\Gauges\\x.gau"}};
    auto ifly = manager.CreateProfile(Simulator::FSX, 42, "iFly 737-800");
    EXPECT_EQ(ifly->profileId, 7);
    EXPECT_NE(dynamic_cast<IFLY737*>(ifly->driver()), nullptr);
    modules = {{"fsx.exe", 0x400000, "C:\\FSX\\fsx.exe"}, {"fmgs.dll", 0x10000000, "C:\\FSX\\fmgs.dll"}};
    auto airbus = manager.CreateProfile(Simulator::FSX, 42, "Airbus A320");
    EXPECT_EQ(airbus->profileId, 10);
    ASSERT_NE(dynamic_cast<ASA320X*>(airbus->driver()), nullptr);
    EXPECT_EQ(airbus->moduleBase, 0x10000000u);
}

// A new profile finds the simulator's files in the installation folder the
// manager was given; Prepar3D takes the second version's while the first is
// not installed.
TEST_F(ProfileChoice, ProfilesGetTheDetectedSimulatorsFolder) {
    LoadProfileList();
    // Neither a title nor a module matches "Any", yet CreateProfile still returns a profile, so it
    // can be dereferenced here. Its folder is an empty string and not null.
    EXPECT_STREQ(manager.CreateProfile(Simulator::FSX, 42, "Any")->simFolder, "");  // none given yet
    auto folders = [](std::initializer_list<std::tuple<Simulator, const char*, bool>> named) {
        SimulatorFolders f;
        for (const auto& [simulator, path, found] : named) {
            std::snprintf(f.paths[simulatorIndex(simulator)].data(), f.paths[0].size(), "%s", path);
            // found is kept apart from the path: a simulator can be named by the registry while
            // its folder is missing on disk, and that difference sends Prepar3D to the second
            // version's folder.
            f.found[simulatorIndex(simulator)] = found ? 1 : 0;
        }
        return f;
    };
    struct Case {
        const char* what;
        SimulatorFolders given;
        Simulator simulator;
        const char* folder;
    };
    const Case cases[] = {
        {"FSX", folders({{Simulator::FSX, "C:\\FSX", true}}), Simulator::FSX, "C:\\FSX"},
        {"FS2004 not named by the registry", folders({{Simulator::FSX, "C:\\FSX", true}}), Simulator::FS2004, ""},
        {"Prepar3D installed",
         folders({{Simulator::Prepar3D, "D:\\P3D", true}, {Simulator::Prepar3DV2, "D:\\P3DV2", true}}),
         Simulator::Prepar3D, "D:\\P3D"},
        {"Prepar3D named but missing on disk",
         folders({{Simulator::Prepar3D, "D:\\P3D", false}, {Simulator::Prepar3DV2, "D:\\P3DV2", true}}),
         Simulator::Prepar3D, "D:\\P3DV2"},
        {"a 64-bit simulator, which the registry never names", folders({{Simulator::FSX, "C:\\FSX", true}}),
         Simulator::MSFS2020, ""},
    };
    for (const Case& c : cases) {
        // The folders are replaced before the profile is made, since a profile gets its folder at
        // creation. The one manager serves all the cases, so a folder left over from an earlier
        // case would show up in those expecting "".
        manager.setSimulatorFolders(c.given);
        EXPECT_STREQ(manager.CreateProfile(c.simulator, 42, "Any")->simFolder, c.folder) << c.what;
    }
}

}  // namespace
