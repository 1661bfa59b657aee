// The profiles users write in the Profiles folder: good files are profiles
// beside the built-in ones (in their place when they take a data profile's
// name), bad ones are refused with their line and column and never take a
// profile away, and a file's profile wins over a built-in that recognises the
// same aircraft.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestFolder.h"
#include "TestLog.h"
#include "interface/aircraft/AircraftMgr.h"
#include "interface/aircraft/UserProfiles.h"
#include "interface/base/Settings.h"
#include "platform/Files.h"

namespace {

// A small good profile: `extra` goes before its layout.
std::string profileText(const std::string& name, const std::string& extra = "") {
    return "name = \"" + name + "\"\n" + extra +
           "\n[[layout]]\ninputs = [\"common\"]\noutputs = [\"common\"]\n";
}

class UserProfilesFolder : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(platform::createFolder(UserProfiles::kFolder)); }
    void put(const std::string& file, const std::string& text) {
        folder.write(platform::joinPath(UserProfiles::kFolder, file), text);
    }
    std::string pathOf(const std::string& file) const { return platform::joinPath(UserProfiles::kFolder, file); }
    // The refusal that names `file`; empty when none does.
    static std::string refusalOf(const UserProfiles::Outcome& outcome, const std::string& file) {
        for (const std::string& r : outcome.refusals)
            if (r.find(file) != std::string::npos) return r;
        return {};
    }

    TestFolder folder;
};

TEST_F(UserProfilesFolder, GoodFilesAreProfilesAndBadOnesAreRefusedWithTheirPlace) {
    put("a.toml", profileText("Alpha"));
    put("b.toml", "name = \"Broken\"\n[[layout]\n");
    put("c.toml", profileText("Alpha"));        // the name is taken by a.toml
    const std::string ngx = findProfileKind(2)->name();
    ASSERT_NE(findProfileKind(2)->driver, nullptr);
    put("d.toml", profileText(ngx));            // a built-in with code of its own
    put("e.toml", profileText("PMDG737"));      // a built-in that is data alone: replaced
    put("f.txt", profileText("NotAProfile"));   // not a profile file
    put("g.TOML", profileText("Gamma"));

    UserProfiles users;
    const UserProfiles::Outcome outcome = users.load(UserProfiles::kFolder);
    EXPECT_TRUE(outcome.changed);

    ASSERT_EQ(users.kinds().size(), 3u);
    const ProfileKind* alpha = users.findByName("Alpha");
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->id, kProfileCount);
    EXPECT_EQ(users.fileOf(alpha->id)->fileName(), pathOf("a.toml"));
    const ProfileKind* replaced = users.find(findProfileKindByName("PMDG737")->id);
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->data, &users.fileOf(replaced->id)->data());
    EXPECT_NE(replaced->data, findProfileKindByName("PMDG737")->data);
    EXPECT_EQ(users.findByName("Gamma")->id, kProfileCount + 1);
    EXPECT_EQ(users.findByName("NotAProfile"), nullptr);
    EXPECT_EQ(users.findByName(ngx.c_str()), nullptr);

    ASSERT_EQ(outcome.refusals.size(), 3u);
    EXPECT_EQ(refusalOf(outcome, "b.toml").rfind(pathOf("b.toml") + ":2:", 0), 0u) << refusalOf(outcome, "b.toml");
    EXPECT_NE(refusalOf(outcome, "c.toml").find("'Alpha' is already in " + pathOf("a.toml")), std::string::npos);
    EXPECT_NE(refusalOf(outcome, "d.toml").find("'" + ngx + "' is a built-in profile with code of its own"),
              std::string::npos);

    // Read again unchanged: nothing changed, and nothing is said twice.
    const UserProfiles::Outcome again = users.load(UserProfiles::kFolder);
    EXPECT_FALSE(again.changed);
    EXPECT_TRUE(again.refusals.empty());
}

TEST_F(UserProfilesFolder, ABadEditKeepsTheProfileTheFileHadAndAGoodOneReplacesIt) {
    put("mine.toml", profileText("Mine", "titles = [\"Old\"]\n"));
    UserProfiles users;
    ASSERT_TRUE(users.load(UserProfiles::kFolder).changed);
    const ProfileKind* before = users.findByName("Mine");
    ASSERT_NE(before, nullptr);
    std::shared_ptr<const ProfileFile> held = users.fileOf(before->id);

    struct Step {
        const char* what;
        std::string text;
        bool changed;
        const char* refusal;  // the start of the message after the file's name; null: none
        const char* title;    // the title the profile then recognises
    };
    const Step steps[] = {
        {"a syntax error", "name = \"Mine\"\ntitles = [\"New\"\n", false, ":2:", "Old"},
        {"an unknown token", profileText("Mine", "[[set]]\nname = \"x\"\ninputs = [{ token = \"NO_SUCH\", event = \"AP_MASTER\" }]\n"),
         false, ":4:", "Old"},
        {"the same fault again", profileText("Mine", "[[set]]\nname = \"x\"\ninputs = [{ token = \"NO_SUCH\", event = \"AP_MASTER\" }]\n"),
         false, nullptr, "Old"},
        {"bytes that are not UTF-8", "name = \"Mine\"\n\xC3\x28\n", false, ":2:1: bytes that are not UTF-8", "Old"},
        {"a good edit", profileText("Mine", "titles = [\"New\"]\n"), true, nullptr, "New"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        put("mine.toml", step.text);
        const UserProfiles::Outcome outcome = users.load(UserProfiles::kFolder);
        EXPECT_EQ(outcome.changed, step.changed);
        if (step.refusal) {
            ASSERT_EQ(outcome.refusals.size(), 1u);
            EXPECT_EQ(outcome.refusals[0].rfind(pathOf("mine.toml") + step.refusal, 0), 0u) << outcome.refusals[0];
        } else {
            EXPECT_TRUE(outcome.refusals.empty());
        }
        const ProfileKind* now = users.findByName("Mine");
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->id, kProfileCount);
        EXPECT_TRUE(recognisesTitle(*now->data, Simulator::FSX, step.title));
    }
    // What a profile made before the edits holds is still whole.
    EXPECT_TRUE(recognisesTitle(held->data(), Simulator::FSX, "Old"));

    ASSERT_TRUE(platform::removeFile(pathOf("mine.toml").c_str()));
    EXPECT_TRUE(users.load(UserProfiles::kFolder).changed);
    EXPECT_EQ(users.findByName("Mine"), nullptr);
}

TEST_F(UserProfilesFolder, FilesBeyondTheLimitAreLeftOutWithAMessage) {
    for (int i = 0; i <= UserProfiles::kMaxProfiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "p%03d.toml", i);
        put(name, profileText("P" + std::to_string(i)));
    }
    UserProfiles users;
    const UserProfiles::Outcome outcome = users.load(UserProfiles::kFolder);
    EXPECT_EQ(users.kinds().size(), static_cast<std::size_t>(UserProfiles::kMaxProfiles));
    ASSERT_EQ(outcome.refusals.size(), 1u);
    EXPECT_NE(outcome.refusals[0].find("p100.toml:1:1: more than 100 profile files"), std::string::npos);
    EXPECT_EQ(users.kinds().back().id, kProfileCount + UserProfiles::kMaxProfiles - 1);
}

TEST_F(UserProfilesFolder, AMissingFolderHoldsNoProfiles) {
    UserProfiles users;
    const UserProfiles::Outcome outcome = users.load("NoSuchFolder");
    EXPECT_FALSE(outcome.changed);
    EXPECT_TRUE(outcome.refusals.empty());
    EXPECT_TRUE(users.kinds().empty());
}

// The profile manager with the files: a file's profile is chosen before a
// built-in one that recognises the same aircraft, by title and by module, and
// is stored by its name.
class UserProfileChoice : public UserProfilesFolder {
protected:
    void SetUp() override {
        UserProfilesFolder::SetUp();
        ModuleAccess access;
        access.lister = [this](std::uintptr_t, std::vector<SimModule>& out) {
            out = modules;
            return 0;
        };
        manager.setModuleAccess(access);
        manager.setNoticeSink([this](const std::string& notice) { notices.push_back(notice); });
    }

    TestLog log;
    AircraftMgr manager;
    std::vector<SimModule> modules;
    std::vector<std::string> notices;
};

TEST_F(UserProfileChoice, AFilesProfileWinsOverABuiltInThatRecognisesTheSame) {
    put("ng3.toml", profileText("My NG3", "titles = [\"PMDG 737\"]\n"));
    put("classic.toml", profileText("My Classic", "module = \"pmdg_737ng_main.gau\"\n"));
    manager.loadUserProfiles(UserProfiles::kFolder);
    const int ng3 = manager.findKindByName("My NG3")->id;
    const int classic = manager.findKindByName("My Classic")->id;

    // Without the files the built-ins are chosen: the title, then the module.
    AircraftMgr builtIns;
    ModuleAccess access;
    access.lister = [this](std::uintptr_t, std::vector<SimModule>& out) {
        out = modules;
        return 0;
    };
    builtIns.setModuleAccess(access);
    SimModule gauge;
    gauge.baseName = "PMDG_737NG_MAIN.GAU";
    modules = {gauge};
    EXPECT_EQ(builtIns.chooseProfileId(Simulator::MSFS2020, 0, "PMDG 737-800 BBJ"), 12);
    EXPECT_EQ(builtIns.chooseProfileId(Simulator::FSX, 1, "Boeing 737-800"), 1);

    EXPECT_EQ(manager.chooseProfileId(Simulator::MSFS2020, 0, "PMDG 737-800 BBJ"), ng3);
    EXPECT_EQ(manager.chooseProfileId(Simulator::FSX, 1, "Boeing 737-800"), classic);

    // Chosen in the control panel, it is stored by its name and found again.
    manager.StoreProfileChoice(Simulator::FSX, "Cessna Skyhawk", classic);
    char cls[64];
    readSetting("fltsim.0", "class", "", cls, sizeof cls);
    EXPECT_STREQ(cls, "My Classic");
    manager.LoadProfileList();
    modules.clear();
    EXPECT_EQ(manager.chooseProfileId(Simulator::FSX, 1, "Cessna Skyhawk"), classic);
}

TEST_F(UserProfileChoice, AProfileMadeFromAFileOutlivesTheFilesChanges) {
    put("mine.toml", profileText("Mine", "titles = [\"Cessna\"]\n"));
    manager.loadUserProfiles(UserProfiles::kFolder);
    std::unique_ptr<Aircraft> profile = manager.CreateProfile(Simulator::FSX, 0, "Cessna 172");
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->profileId, kProfileCount);
    const int outputs = profile->outputCount;
    EXPECT_GT(outputs, 0);

    // The file goes; the profile made of it keeps its data until it goes too.
    ASSERT_TRUE(platform::removeFile(pathOf("mine.toml").c_str()));
    EXPECT_TRUE(manager.loadUserProfiles(UserProfiles::kFolder).changed);
    EXPECT_EQ(manager.findKind(kProfileCount), nullptr);
    const auto* file = static_cast<const ProfileFile*>(profile->dataOwner.get());
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(recognisesTitle(file->data(), Simulator::FSX, "Cessna"));
    // Now Default is made for that aircraft.
    EXPECT_EQ(manager.CreateProfile(Simulator::FSX, 0, "Cessna 172")->profileId, -1);
}

TEST_F(UserProfileChoice, ARefusedFileIsLoggedAndToldToTheUser) {
    put("bad.toml", "name = 5\n");
    manager.loadUserProfiles(UserProfiles::kFolder);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "Profile file refused: " + pathOf("bad.toml") + ":1:8: expected a text in quotes");
    EXPECT_EQ(TestLog::count("Profile file refused: " + pathOf("bad.toml") + ":1:8"), 1);
}

}  // namespace
