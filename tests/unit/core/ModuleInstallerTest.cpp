// Installing the in-simulator module: the module file, the simulator's add-on
// list, and the start-up step that calls them. Each case gets an installation
// folder of its own (the current directory), a simulator folder and a user
// profile (HOME) with the roaming application data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PeImage.h"
#include "TestFolder.h"
#include "TestLog.h"
#include "interface/base/Log.h"
#include "interface/core/AddOnList.h"
#include "interface/core/Configuration.h"
#include "interface/core/ModuleInstaller.h"
#include "platform/Dialogs.h"
#include "platform/SystemInfo.h"

namespace fs = std::filesystem;

namespace {

// Runs the installer and the start-up step on real files in a temporary folder, then compares
// module bytes, add-on list, settings file, log and message boxes. Scene lays out the shipped
// files, points HOME and KR_HKLM_FILE into that folder, opens the log and has boxes recorded here;
// its destructor undoes this. Settings, environment, log and this box list are process-wide, so
// two scenes must not live at once, and table loops build a new one per row. Most tests name a
// simulator through found() and call installModule; the start-up tests call readConfiguration,
// which looks the simulators up itself.
std::vector<std::string>& shownBoxes() {
    static std::vector<std::string> boxes;
    return boxes;
}
// The sink is a plain function without a context argument, which is why the boxes go to a static
// list. Reports with other tags are dropped.
void recordBox(const char* tag, const char* text) {
    if (std::string(tag) == "MessageBox") shownBoxes().push_back(text);
}

// Binary mode keeps CR LF as it is, so comparisons are byte for byte. A missing file reads as an
// empty string, and the tables rely on that where empty stands for no file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
// Creates missing parent folders, so a test can name a deep path at once. ASSERT_TRUE needs a void
// function and leaves only this one: the calling test records the failure but runs on.
void writeFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    ASSERT_TRUE(writeBytes(path, bytes)) << path;
}

// Read while the program's globals are initialised, before a Scene has set up its folders.
const std::string kTemplate = readFile(KR_ADDON_TEMPLATE);
// An add-on list as a user may have it: CR LF, another add-on, a comment after
// the document.
const std::string kUserList =
    "<?xml version=\"1.0\" encoding=\"Windows-1252\"?>\r\n"
    "<SimBase.Document Type=\"Launch\" version=\"1,0\">\r\n"
    "\t<Descr>Launch</Descr>\r\n"
    "\t<Launch.Addon>\r\n"
    "\t\t<Name>Other add-on</Name>\r\n"
    "\t\t<Path>Modules\\other.dll</Path>\r\n"
    "\t</Launch.Addon>\r\n"
    "</SimBase.Document>\r\n"
    "<!-- edited by hand -->\r\n";

// Puts a CR before each LF. After the insertion the LF sits at at + 1, so the step of 2 passes it;
// a smaller step would find the same LF again without end. With "a\nb" the LF is found at 1, the
// text becomes "a\r\nb" and the search goes on at 3. The input must have bare LF, since CR LF
// would become CR CR LF.
std::string withCrLf(std::string text) {
    for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) text.insert(at, "\r");
    return text;
}

// One installation: folder, settings, log, simulator folders and user profile.
class Scene {
public:
    // The member folder is built before this body runs, so the relative paths below already lie
    // inside it. The order matters: settings are reset and logging switched on before openLog, and
    // the shipped list and module are in place before a test starts.
    Scene() {
        settings() = Settings{};
        settings().osMajor = 10;
        settings().loggingSwitch = 1;
        fs::create_directories("logs");
        openLog();
        // Copied into a string before setenv, because the pointer from getenv may not stay valid
        // once the variable changes.
        if (const char* home = std::getenv("HOME")) savedHome_ = home;
        setenv("HOME", profile().c_str(), 1);
        // Names the file that takes the place of the machine's registry. It is not created here;
        // the start-up tests write it.
        setenv("KR_HKLM_FILE", (folder.path() + "/hklm.ini").c_str(), 1);
        shownBoxes().clear();
        platform::setDiagnosticSink(recordBox);
        fs::create_directories(profile());
        writeFile(folder.path() + "/Modules/dll.xml", kTemplate);
        writeFile(folder.path() + "/Modules/KRInterface.dll", makePeImage(1, 3, 0, 0));
    }
    ~Scene() {
        // Closed first: the log file lies in folder, which is destroyed after this body has run.
        closeLog();
        platform::setDiagnosticSink(nullptr);
        unsetenv("KR_HKLM_FILE");
        // An empty value is treated like a variable that was not set.
        if (savedHome_.empty())
            unsetenv("HOME");
        else
            setenv("HOME", savedHome_.c_str(), 1);
        settings() = Settings{};
    }

    std::string path(const std::string& name) const { return folder.path() + "/" + name; }
    std::string profile() const { return path("profile"); }
    std::string roaming() const { return profile() + "/AppData/Roaming"; }
    std::string fsx() const { return path("fsx"); }
    // Holds for osMajor 6 and up, which the constructor sets. Start-up tests use startUpFsxList
    // instead, because there the real system version decides.
    std::string fsxList() const { return roaming() + "/Microsoft/FSX/dll.xml"; }
    std::string installedModule() const { return fsx() + "/Modules/KRInterface.dll"; }

    // A simulator found at start-up in `folder` (created).
    void found(Simulator simulator, const std::string& where) {
        fs::create_directories(where);
        auto& slot = settings().simulatorFolders.paths[simulatorIndex(simulator)];
        // The slot is a fixed array and string::copy adds no terminator. Clearing it and copying
        // at most size - 1 characters keeps a zero at the end; a longer path would be cut.
        slot.fill('\0');
        where.copy(slot.data(), slot.size() - 1);
        settings().simulatorFolders.found[simulatorIndex(simulator)] = 1;
    }
    void withFsx() { found(Simulator::FSX, fsx()); }
    void settingsFile(const std::string& text) { folder.write("KRInterface.ini", text); }
    std::string settingsText() const { return folder.read("KRInterface.ini"); }
    static std::string log() { return TestLog::text(); }
    bool logged(const std::string& line) const {
        // The tag in front and the line end behind make this match a whole message, not a part of
        // one.
        return log().find(" - Config - " + line + " \r\n") != std::string::npos;
    }

    // The FSX list where the start-up looks for it: the system's version decides
    // the roaming folder's name.
    std::string startUpFsxList() const {
        return profile() + (platform::osVersion().major >= 6 ? "/AppData/Roaming" : "/Application Data") +
               "/Microsoft/FSX/dll.xml";
    }

    TestFolder folder;

private:
    std::string savedHome_;
};

// Value of DLLXML in one section, or an empty string when the section or the key is missing. The
// closing bracket is part of the search, so P3D does not match the section P3DV2.
std::string dllxml(const std::string& settingsText, const char* section) {
    const std::string head = std::string("[") + section + "]\r\n";
    const std::size_t at = settingsText.find(head);
    if (at == std::string::npos) return "";
    const std::size_t key = settingsText.find("DLLXML=", at);
    // Start of the following section. In the last section this is npos, which no position exceeds,
    // so a key found there is accepted; a larger key position belongs to another section.
    const std::size_t next = settingsText.find("\r\n[", at + 1);
    if (key == std::string::npos || key > next) return "";
    // "DLLXML=" is 7 characters long. In "[FSX]\r\nDLLXML=YES\r\n" the key is at 7 and the line
    // end at 17, so 17 - 7 - 7 = 3 characters from 14 on give YES.
    return settingsText.substr(key + 7, settingsText.find("\r\n", key) - key - 7);
}

TEST(ModuleInstaller, VersionsDecideWhetherTheModuleIsCopied) {
    struct Case {
        const char* what;
        std::string shipped;    // empty: not shipped
        std::string installed;  // empty: none installed
        bool copied;
        const char* logLine;  // the update line, or null when none
    };
    const std::string v1239 = makePeImage(1, 2, 3, 9), v1231 = makePeImage(1, 2, 3, 1),
                      v1300 = makePeImage(1, 3, 0, 0), v1299 = makePeImage(1, 2, 9, 9, false),
                      v1400 = makePeImage(1, 4, 0, 0), broken = makePeImage(2, 0, 0, 0).substr(0, 0x240);
    const Case cases[] = {
        {"revision is not compared", v1239, v1231, false, nullptr},
        {"newer minor", v1300, v1299, true, "KRInterface.dll update from:1.2.9.9 to 1.3.0.0"},
        {"none installed", v1300, "", true, "KRInterface.dll update from:0.0.0.0 to 1.3.0.0"},
        {"installed is newer", v1300, v1400, false, nullptr},
        {"same version", v1300, v1300, false, nullptr},
        {"installed copy unreadable", v1300, broken, true, "KRInterface.dll update from:0.0.0.0 to 1.3.0.0"},
        {"shipped copy unreadable", broken, v1300, false, nullptr},
        {"not shipped", "", v1231, false, nullptr},
    };
    for (const Case& c : cases) {
        Scene scene;
        scene.withFsx();
        scene.settingsFile("[FSX]\r\nDLLXML=YES\r\n");  // the module file only
        // Takes away the module that Scene shipped, so that the row alone decides what is there.
        fs::remove(scene.path("Modules/KRInterface.dll"));
        if (!c.shipped.empty()) writeFile(scene.path("Modules/KRInterface.dll"), c.shipped);
        if (!c.installed.empty()) writeFile(scene.installedModule(), c.installed);

        ModuleInstaller installer;
        // The result speaks of the add-on list, not of the module: it is 0 even in the rows that
        // copy the file.
        EXPECT_EQ(installer.installModule(Simulator::FSX), 0) << c.what;
        // For the row with neither copy nor change this compares against the old bytes, so a
        // needless overwrite with another version would show.
        EXPECT_EQ(readFile(scene.installedModule()), c.copied ? c.shipped : c.installed) << c.what;
        const bool updateLogged = scene.log().find("KRInterface.dll update from:") != std::string::npos;
        EXPECT_EQ(updateLogged, c.logLine != nullptr) << c.what;
        if (c.logLine) {
            EXPECT_TRUE(scene.logged(c.logLine)) << c.what << "\n" << scene.log();
            EXPECT_TRUE(scene.logged("KRInterface.dll updated")) << c.what;
        }
        // A new module file alone does not ask for the exit.
        EXPECT_FALSE(installer.exitRequested()) << c.what;
        EXPECT_TRUE(shownBoxes().empty()) << c.what;
        EXPECT_FALSE(fs::exists(scene.fsxList())) << c.what;  // DLLXML=YES: the list is not looked at
    }
}

TEST(ModuleInstaller, TheModulesFolderIsMadeWhenMissing) {
    Scene scene;
    scene.withFsx();
    scene.settingsFile("[FSX]\r\nDLLXML=YES\r\n");
    // Makes sure the case really starts without the folder, otherwise the copy below would prove
    // nothing.
    ASSERT_FALSE(fs::exists(scene.fsx() + "/Modules"));
    ModuleInstaller installer;
    installer.installModule(Simulator::FSX);
    EXPECT_EQ(readFile(scene.installedModule()), makePeImage(1, 3, 0, 0));
    EXPECT_TRUE(scene.logged("KRInterface.dll update from:0.0.0.0 to 1.3.0.0"));
}

TEST(ModuleInstaller, TheAddOnListGetsTheEntryOnce) {
    struct Case {
        const char* what;
        const char* settings;
        bool listExists;
        std::string list;      // the list before
        int result;
        std::string after;     // the list after; empty: none
        bool backup, exit, dllxml;
    };
    // The shipped template with CR LF line ends: an entry must be recognised whatever the line
    // ends are.
    const std::string listed = withCrLf(kTemplate);
    std::string inserted = kUserList;
    // The entry belongs directly before the closing tag, with the CR LF of the user's file. The
    // other add-on and the comment after the document stay as they are.
    inserted.insert(inserted.find("</SimBase.Document>"), withCrLf(kAddOnEntry));
    const std::string noEnd = "<SimBase.Document Type=\"Launch\">\r\n\t<Launch.Addon/>\r\n";
    // A result of 1 means the list has the entry at the end, whether it was found, added or came
    // with the template. The exit is asked for only when an existing list was changed, and that
    // row alone leaves a backup. YES is compared with its case: "yes" does not skip the list and
    // ends up as YES. Without a closing tag DLLXML is not recorded.
    const Case cases[] = {
        {"already listed", "", true, listed, 1, listed, false, false, true},
        {"already listed, DLLXML not yes", "[FSX]\r\nDLLXML=yes\r\n", true, listed, 1, listed, false, false, true},
        {"not listed", "", true, kUserList, 1, inserted, true, true, true},
        {"no list", "", false, "", 1, kTemplate, false, false, true},
        {"no closing tag", "", true, noEnd, 0, noEnd, false, false, false},
        {"DLLXML is YES", "[FSX]\r\nDLLXML=YES\r\n", true, kUserList, 0, kUserList, false, false, true},
        {"DLLXML is YES, no list", "[FSX]\r\nDLLXML=YES\r\n", false, "", 0, "", false, false, true},
    };
    for (const Case& c : cases) {
        Scene scene;
        scene.withFsx();
        scene.settingsFile(c.settings);
        // The list's folder exists in each row, even where the list itself does not.
        fs::create_directories(fs::path(scene.fsxList()).parent_path());
        if (c.listExists) writeFile(scene.fsxList(), c.list);

        ModuleInstaller installer;
        EXPECT_EQ(installer.installModule(Simulator::FSX), c.result) << c.what;
        // The module is copied first and stays, also when the list cannot be extended.
        EXPECT_EQ(readFile(scene.installedModule()), makePeImage(1, 3, 0, 0)) << c.what;
        EXPECT_EQ(fs::exists(scene.fsxList()), !c.after.empty()) << c.what;
        // With no list expected, the missing file reads as empty and equals c.after.
        EXPECT_EQ(readFile(scene.fsxList()), c.after) << c.what;
        const std::string backup = scene.fsxList() + ".krinterface.bak";
        EXPECT_EQ(fs::exists(backup), c.backup) << c.what;
        if (c.backup) {
            // The backup holds the list as it was before the entry went in.
            EXPECT_EQ(readFile(backup), c.list) << c.what;
        }
        // The new list is written under this name first; nothing of it may remain.
        EXPECT_FALSE(fs::exists(scene.fsxList() + ".krinterface.tmp")) << c.what;
        EXPECT_EQ(installer.exitRequested(), c.exit) << c.what;
        EXPECT_EQ(dllxml(scene.settingsText(), "FSX") == "YES", c.dllxml) << c.what << "\n" << scene.settingsText();
        if (std::string(c.what) == "no closing tag") {
            // Must hold before element 0 is read.
            ASSERT_EQ(shownBoxes().size(), 1u);
            EXPECT_EQ(shownBoxes()[0],
                      "[KRInterface] Not able to install KRInterface.dll \n\nPlease check Kestrova support web page");
            EXPECT_TRUE(
                scene.logged("No </SimBase.Document> in " + scene.fsxList() + ", KRInterface.dll not added for FSX"));
        } else {
            // The text after << is evaluated only when the check fails, and then there is at least
            // one box, so [0] is not read from an empty list.
            EXPECT_TRUE(shownBoxes().empty()) << c.what << ": " << shownBoxes()[0];
        }
    }
}

TEST(ModuleInstaller, EachSimulatorHasItsOwnListFolder) {
    struct Case {
        Simulator simulator;
        std::uint32_t osMajor;
        const char* list;  // below the profile
        const char* section;
    };
    // The system version picks the first part of the path: major 5 uses "Application Data", 6 and
    // 10 use "AppData/Roaming". Both FSX rows differ in nothing else.
    const Case cases[] = {
        {Simulator::FSX, 6, "AppData/Roaming/Microsoft/FSX/dll.xml", "FSX"},
        {Simulator::Prepar3D, 10, "AppData/Roaming/Lockheed Martin/Prepar3D/dll.xml", "P3D"},
        {Simulator::Prepar3DV2, 6, "AppData/Roaming/Lockheed Martin/Prepar3D V2/dll.xml", "P3DV2"},
        {Simulator::FSX, 5, "Application Data/Microsoft/FSX/dll.xml", "FSX"},
    };
    for (const Case& c : cases) {
        Scene scene;
        // Replaces the 10 set by Scene and has to come before installModule, which picks the
        // list's folder by it.
        settings().osMajor = c.osMajor;
        scene.found(c.simulator, scene.path("sim"));
        const std::string list = scene.profile() + "/" + c.list;
        fs::create_directories(fs::path(list).parent_path());
        ModuleInstaller installer;
        EXPECT_EQ(installer.installModule(c.simulator), 1) << c.list;
        // With no list there yet, the template is copied byte for byte, without a change of line
        // ends.
        EXPECT_EQ(readFile(list), kTemplate) << c.list;
        EXPECT_EQ(readFile(scene.path("sim/Modules/KRInterface.dll")), makePeImage(1, 3, 0, 0)) << c.list;
        EXPECT_EQ(dllxml(scene.settingsText(), c.section), "YES") << c.list;
    }
}

TEST(ModuleInstaller, FailuresLeaveTheListAsItWas) {
    struct Case {
        const char* what;
        std::function<void(Scene&)> arrange;
        const char* box;      // start of the box shown
        const char* logLine;  // start of a line logged, or null
        bool listExists;
    };
    // The obstacles are a file where a folder is needed and folders where a file is to be written.
    // Unlike missing permissions, these stop a process running as root too.
    const Case cases[] = {
        {"module cannot be copied", [](Scene& s) { writeFile(s.fsx() + "/Modules", "a file"); },
         "[KRInterface] Not able to copy KRInterface.dll to \n ", "Not able to copy KRInterface.dll, error ", true},
        {"backup cannot be written", [](Scene& s) { fs::create_directories(s.fsxList() + ".krinterface.bak"); },
         "[KRInterface] Not able to install KRInterface.dll \n\nPlease check Kestrova support web page",
         "Not able to copy ", true},
        {"new list cannot be written", [](Scene& s) { fs::create_directories(s.fsxList() + ".krinterface.tmp"); },
         "[KRInterface] Not able to install KRInterface.dll \n\nPlease check Kestrova support web page",
         "Not able to rewrite ", true},
        {"no template to copy",
         [](Scene& s) {
             // The user's list goes as well, so that the installer turns to the template, which is
             // missing too.
             fs::remove(s.fsxList());
             fs::remove(s.path("Modules/dll.xml"));
         },
         "[KRInterface] Not able to create dll.xml for FSX, please check Kestrova support web page. \n\n Error: 2",
         "Not able to create dll.xml for FSX on ", false},
    };
    for (const Case& c : cases) {
        Scene scene;
        scene.withFsx();
        // Written before arrange runs, since one of the rows removes it again.
        writeFile(scene.fsxList(), kUserList);
        c.arrange(scene);
        ModuleInstaller installer;
        EXPECT_EQ(installer.installModule(Simulator::FSX), 0) << c.what;
        EXPECT_EQ(fs::exists(scene.fsxList()), c.listExists) << c.what;
        if (c.listExists) {
            EXPECT_EQ(readFile(scene.fsxList()), kUserList) << c.what;
        }
        EXPECT_FALSE(installer.exitRequested()) << c.what;
        // DLLXML stays unset. As only YES skips the list, the next start tries again.
        EXPECT_EQ(dllxml(scene.settingsText(), "FSX"), "") << c.what;
        ASSERT_EQ(shownBoxes().size(), 1u) << c.what;
        // Compares the beginning only, because the box may go on with details such as a path.
        EXPECT_EQ(shownBoxes()[0].rfind(c.box, 0), 0u) << c.what << ": " << shownBoxes()[0];
        if (c.logLine) {
            EXPECT_NE(scene.log().find(std::string(" - Config - ") + c.logLine), std::string::npos) << c.what;
        }
    }
}

TEST(ModuleInstaller, AModuleThatIsNotShippedIsNotListed) {
    Scene scene;
    scene.withFsx();
    fs::remove(scene.path("Modules/KRInterface.dll"));
    ModuleInstaller installer;
    // Without a module in the simulator a list entry would point at nothing, so the list is left
    // alone and not even its folder is made.
    EXPECT_EQ(installer.installModule(Simulator::FSX), 0);
    EXPECT_FALSE(fs::exists(scene.installedModule()));
    EXPECT_FALSE(fs::exists(fs::path(scene.fsxList()).parent_path()));
    EXPECT_TRUE(scene.logged("No KRInterface.dll in ./Modules, nothing to copy to " + scene.fsx() + "/Modules"));
    EXPECT_TRUE(shownBoxes().empty());

    // A simulator that has the module already still gets its list entry.
    writeFile(scene.installedModule(), makePeImage(1, 0, 0, 0));
    fs::create_directories(fs::path(scene.fsxList()).parent_path());
    EXPECT_EQ(installer.installModule(Simulator::FSX), 1);
    EXPECT_EQ(readFile(scene.fsxList()), kTemplate);
    EXPECT_EQ(readFile(scene.installedModule()), makePeImage(1, 0, 0, 0));
}

// The start-up step: every simulator found, the "Hi Captain" box, the exit, and
// FSConnect for Flight Simulator 2004.
TEST(ModuleInstaller, StartUpInstallsOnceAndAsksForTheExitAfterAChange) {
    // The simulators are not registered through found() here: readConfiguration has to find them
    // from hklm.ini. Their folders are made by hand for the same reason.
    Scene scene;
    fs::create_directories(scene.fsx());
    fs::create_directories(scene.path("fs9/Modules"));
    writeFile(scene.startUpFsxList(), kUserList);
    writeFile(scene.path("Modules/FSConnect.dll"), "fsconnect");
    // Both key paths get the same values, so the lookup succeeds whichever of the two it reads.
    std::string hklm;
    for (const char* base : {"SOFTWARE\\Wow6432Node", "SOFTWARE"})
        hklm += std::string("[") + base + "\\Microsoft\\microsoft games\\flight simulator\\10.0]\nSetupPath=" +
                scene.fsx() + "\n[" + base + "\\Microsoft\\microsoft games\\flight simulator\\9.0]\nEXE Path=" +
                scene.path("fs9") + "\n";
    scene.folder.write("hklm.ini", hklm);
    const std::string hiCaptain =
        "[KRInterface] Hi Captain, we finished to setup KRInterface at your system. You need to re-start your Flight "
        "Simulator and KRInterface in order to take effect";

    // True asks the program to end, here because the user's existing list was changed.
    EXPECT_TRUE(readConfiguration());
    ASSERT_EQ(shownBoxes().size(), 1u);
    EXPECT_EQ(shownBoxes()[0], hiCaptain);
    std::string inserted = kUserList;
    inserted.insert(inserted.find("</SimBase.Document>"), withCrLf(kAddOnEntry));
    EXPECT_EQ(readFile(scene.startUpFsxList()), inserted);
    EXPECT_EQ(readFile(scene.installedModule()), makePeImage(1, 3, 0, 0));
    EXPECT_EQ(readFile(scene.path("fs9/Modules/FSConnect.dll")), "fsconnect");

    // The second start changes nothing and shows nothing.
    shownBoxes().clear();
    // Other bytes than the shipped ones, so that an overwrite by the second start would be
    // noticed.
    writeFile(scene.path("fs9/Modules/FSConnect.dll"), "installed");
    // Comparing contents would miss a list rewritten with the same bytes; the time shows that too.
    const auto listTime = fs::last_write_time(scene.startUpFsxList());
    EXPECT_FALSE(readConfiguration());
    EXPECT_TRUE(shownBoxes().empty());
    EXPECT_EQ(readFile(scene.startUpFsxList()), inserted);
    EXPECT_EQ(fs::last_write_time(scene.startUpFsxList()), listTime);
    EXPECT_EQ(readFile(scene.path("fs9/Modules/FSConnect.dll")), "installed");

    // DLLXML taken away: the entry is recognised, not added again; no exit.
    scene.settingsFile("[SETUP]\r\nPORT=9000\r\n");
    EXPECT_FALSE(readConfiguration());
    // The box and the exit are decided separately: the box follows the list having been dealt
    // with, the exit needs a real change to it.
    ASSERT_EQ(shownBoxes().size(), 1u);
    EXPECT_EQ(shownBoxes()[0], hiCaptain);
    EXPECT_EQ(readFile(scene.startUpFsxList()), inserted);
}

TEST(ModuleInstaller, IgnoreKrDllLeavesTheSimulatorsAlone) {
    Scene scene;
    fs::create_directories(scene.fsx());
    fs::create_directories(scene.path("fs9/Modules"));
    writeFile(scene.startUpFsxList(), kUserList);
    writeFile(scene.path("Modules/FSConnect.dll"), "fsconnect");
    std::string hklm;
    // As in the start-up test, the simulators are there to be found, so an untouched folder is due
    // to the setting and not to a failed search.
    for (const char* base : {"SOFTWARE\\Wow6432Node", "SOFTWARE"})
        hklm += std::string("[") + base + "\\Microsoft\\microsoft games\\flight simulator\\10.0]\nSetupPath=" +
                scene.fsx() + "\n[" + base + "\\Microsoft\\microsoft games\\flight simulator\\9.0]\nEXE Path=" +
                scene.path("fs9") + "\n";
    scene.folder.write("hklm.ini", hklm);
    scene.settingsFile("[SETUP]\r\nIGNOREKRDLL=YES\r\n");

    EXPECT_FALSE(readConfiguration());
    // The log line proves that the step was reached and skipped on purpose.
    EXPECT_TRUE(scene.logged("Ignoring KRInterface.dll"));
    EXPECT_TRUE(shownBoxes().empty());
    EXPECT_FALSE(fs::exists(scene.fsx() + "/Modules"));
    EXPECT_EQ(readFile(scene.startUpFsxList()), kUserList);
    // The setting covers KRInterface.dll only; FSConnect.dll is still copied for Flight Simulator
    // 2004.
    EXPECT_EQ(readFile(scene.path("fs9/Modules/FSConnect.dll")), "fsconnect");
    // Nothing is recorded as done, so a later start without the setting still installs the module.
    EXPECT_EQ(scene.settingsText().find("DLLXML"), std::string::npos);
}

TEST(ModuleInstaller, FsConnectIsCopiedOnlyWhenMissing) {
    Scene scene;
    scene.found(Simulator::FS2004, scene.path("fs9"));
    writeFile(scene.path("Modules/FSConnect.dll"), "shipped");
    ModuleInstaller installer;
    installer.ensureFSConnect();  // no Modules folder: nothing, quietly
    EXPECT_FALSE(fs::exists(scene.path("fs9/Modules")));
    fs::create_directories(scene.path("fs9/Modules"));
    installer.ensureFSConnect();
    EXPECT_EQ(readFile(scene.path("fs9/Modules/FSConnect.dll")), "shipped");
    // Changes the shipped file after the first copy. The one in the simulator must stay, because
    // its presence alone decides and versions are not compared.
    writeFile(scene.path("Modules/FSConnect.dll"), "newer");
    installer.ensureFSConnect();
    EXPECT_EQ(readFile(scene.path("fs9/Modules/FSConnect.dll")), "shipped");
    EXPECT_TRUE(shownBoxes().empty());
    // Neither the skipped nor the successful copy writes a line under the tag Config.
    EXPECT_EQ(scene.log().find(" - Config - "), std::string::npos);
}

TEST(ModuleInstaller, VersionOrder) {
    using V = platform::ProgramVersion;
    struct Case {
        V shipped, installed;
        bool newer;
    };
    const Case cases[] = {
        {{1, 2, 3, 9}, {1, 2, 3, 1}, false}, {{1, 3, 0, 0}, {1, 2, 9, 9}, true}, {{2, 0, 0, 0}, {1, 9, 9, 9}, true},
        {{1, 2, 4, 0}, {1, 2, 3, 9}, true},  {{1, 2, 3, 0}, {1, 2, 4, 0}, false}, {{0, 0, 0, 0}, {0, 0, 0, 0}, false},
        {{1, 0, 0, 0}, {0, 0, 0, 0}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(moduleIsNewer(c.shipped, c.installed), c.newer)
            << c.shipped.major << "." << c.shipped.minor << "." << c.shipped.build << " vs " << c.installed.major << "."
            << c.installed.minor << "." << c.installed.build;
}

}  // namespace
