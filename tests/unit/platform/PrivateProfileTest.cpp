// The settings file behaves as the Windows private-profile functions do.
#include <gtest/gtest.h>

#include "TestFolder.h"
#include "platform/PrivateProfile.h"

namespace {

std::string get(const char* section, const char* key, const char* def = "dflt", std::size_t size = 64) {
    char buffer[256];
    platform::getProfileString(section, key, def, buffer, size, "./t.ini");
    return buffer;
}

struct ReadCase {
    const char* file;
    const char* section;
    const char* key;
    const char* expected;
};

TEST(PrivateProfile, ReadsAsWindowsDoes) {
    const ReadCase cases[] = {
        {"[SETUP]\r\nPORT=9000\r\n", "SETUP", "PORT", "9000"},
        {"[SETUP]\r\nPORT=9000\r\n", "setup", "port", "9000"},           // names ignore case
        {"[SETUP]\r\nPORT=9000\r\n", "SETUP", "LOG", "dflt"},            // missing key
        {"[SETUP]\r\nPORT=9000\r\n", "OTHER", "PORT", "dflt"},           // missing section
        {"[ SETUP ]\nPORT  =  12 34  \n", "SETUP", "PORT", "12 34"},     // blanks around names and value
        {"[A]\nK=\"quoted value\"\n", "A", "K", "quoted value"},         // one pair of quotes removed
        {"[A]\nK=yes\n[B]\nK=no\n", "B", "K", "no"},                     // the right section
        {"[A]\n;K=comment\nK=real\n", "A", "K", "real"},                 // comments are not keys
        {"[A]\nK=first\nK=second\n", "A", "K", "first"},                 // first occurrence wins
        {"[A]\nK=\n", "A", "K", ""},                                      // present but empty
        {"no section\nK=v\n[A]\nK=v2", "A", "K", "v2"},                  // last line without a break
    };
    for (const auto& c : cases) {
        TestFolder folder;
        folder.write("t.ini", c.file);
        EXPECT_EQ(get(c.section, c.key), c.expected) << c.file << " [" << c.section << "] " << c.key;
    }
}

TEST(PrivateProfile, ValueIsCutToTheBuffer) {
    TestFolder folder;
    folder.write("t.ini", "[A]\nK=abcdefgh\n");
    EXPECT_EQ(get("A", "K", "", 4), "abc");
}

TEST(PrivateProfile, MissingFileReadsDefault) {
    TestFolder folder;
    EXPECT_EQ(get("A", "K", "fallback"), "fallback");
}

struct WriteCase {
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

TEST(PrivateProfile, WritesChangeOnlyWhatTheyMust) {
    const WriteCase cases[] = {
        // First start: a file holding a line break gets the section appended.
        {"\r\n", "SETUP", "PORT", "9000", "\r\n[SETUP]\r\nPORT=9000\r\n"},
        // Missing file.
        {nullptr, "SETUP", "LOG", "YES", "[SETUP]\r\nLOG=YES\r\n"},
        // In place, keeping the key's spelling, comments and the other sections.
        {"; mine\r\n[setup]\r\nlog = NO\r\nPORT=1\r\n[X]\r\nA=1\r\n", "SETUP", "LOG", "YES",
         "; mine\r\n[setup]\r\nlog =YES\r\nPORT=1\r\n[X]\r\nA=1\r\n"},
        // New key after the section's last line, before the blank line that ends it.
        {"[A]\nK=1\n\n[B]\nZ=2\n", "a", "N", "v", "[A]\nK=1\nN=v\n\n[B]\nZ=2\n"},
        // Section whose last line has no break.
        {"[A]\nK=1", "A", "N", "v", "[A]\nK=1\nN=v\n"},
        // New section after a last line without a break.
        {"[A]\nK=1", "B", "N", "v", "[A]\nK=1\n[B]\nN=v\n"},
        // A last line that ends in a bare carriage return has no line feed yet: the
        // new key still starts a line of its own (and a new section too).
        {"[SETUP]\r\nLOG=YES\r", "SETUP", "PORT", "9000", "[SETUP]\r\nLOG=YES\r\r\nPORT=9000\r\n"},
        {"[SETUP]\r\nLOG=YES\r", "X", "A", "1", "[SETUP]\r\nLOG=YES\r\r\n[X]\r\nA=1\r\n"},
        // Null value removes the key.
        {"[A]\nK=1\nN=2\n", "A", "K", nullptr, "[A]\nN=2\n"},
        // Null key removes the section.
        {"[A]\nK=1\n[B]\nN=2\n", "A", nullptr, nullptr, "[B]\nN=2\n"},
    };
    for (const auto& c : cases) {
        TestFolder folder;
        if (c.before) folder.write("t.ini", c.before);
        EXPECT_TRUE(platform::writeProfileString(c.section, c.key, c.value, "./t.ini"));
        EXPECT_EQ(folder.read("t.ini"), c.after) << (c.before ? c.before : "(no file)");
    }
}

TEST(PrivateProfile, WrittenValueReadsBack) {
    TestFolder folder;
    ASSERT_TRUE(platform::writeProfileString("fltsim.0", "title", "Boeing 737-800", "./t.ini"));
    ASSERT_TRUE(platform::writeProfileString("FLTSIM.0", "class", "PMDG737NGX", "./t.ini"));
    EXPECT_EQ(get("fltsim.0", "TITLE"), "Boeing 737-800");
    EXPECT_EQ(get("fltsim.0", "class"), "PMDG737NGX");
    EXPECT_EQ(folder.read("t.ini"), "[fltsim.0]\r\ntitle=Boeing 737-800\r\nclass=PMDG737NGX\r\n");
}

}  // namespace
