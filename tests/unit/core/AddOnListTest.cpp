// The add-on list text: recognising the module's entry and adding it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "interface/core/AddOnList.h"

namespace {

// Checks how the add-on list text is searched for the module's entry and how that entry is
// inserted. The entry text is matched against the shipped template, then hand-written lists go
// through addOnListNamesModule, addOnListHasEnd and addModuleEntry. The edit works in place on a
// string, so each test compares the whole result byte for byte.
const std::string kEntryLf = kAddOnEntry;

// Expects text with bare line feeds; a break that is already CR LF would gain a second CR.
std::string crlf(std::string text) {
    // The insert pushes the line feed to at + 1, so the search resumes at at + 2: "a\nb" is found
    // at 1 and goes on from 3. A smaller step would find the same line feed forever.
    for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) text.insert(at, "\r");
    return text;
}

TEST(AddOnList, TheEntryIsTheModulesLaunchBlock) {
    // sizeof counts the terminating null, hence the minus one.
    EXPECT_EQ(sizeof kAddOnEntry - 1, 214u);
    EXPECT_TRUE(addOnListNamesModule(kEntryLf));
    EXPECT_NE(kEntryLf.find("<Path>Modules\\KRInterface.dll</Path>"), std::string::npos);
}

TEST(AddOnList, TheShippedTemplateIsAListThatHoldsTheEntry) {
    // Binary mode keeps the file's line breaks as stored, since the search below compares exact
    // bytes.
    std::ifstream in(KR_ADDON_TEMPLATE, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    // A template that could not be opened also ends up as empty text and stops here.
    ASSERT_FALSE(text.empty());
    // Nothing is added to the template once it is copied: it must hold the entry
    // as it is, inside the document.
    const std::size_t entry = text.find(kEntryLf);
    ASSERT_NE(entry, std::string::npos);
    // A missing opening tag gives npos, the largest value, so this fails too.
    EXPECT_LT(text.find("<SimBase.Document"), entry);
    EXPECT_GT(text.find(kAddOnListEnd), entry);
    EXPECT_TRUE(addOnListNamesModule(text));
}

TEST(AddOnList, RecognisesTheModuleByItsNameLine) {
    struct Case {
        const char* text;
        bool named;
    };
    // The name decides, with case respected: the module's path under another name does not count.
    const Case cases[] = {
        {"<SimBase.Document>\n\t<Launch.Addon>\n\t\t<Name>KRInterface</Name>\n", true},
        {"<Launch.Addon><Name>KRInterface</Name></Launch.Addon>", true},
        {"<Launch.Addon>\n\t\t<Name>Other</Name>\n\t\t<Path>Modules\\KRInterface.dll</Path>\n", false},
        {"<Name>krinterface</Name>", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(addOnListNamesModule(c.text), c.named) << c.text;
}

TEST(AddOnList, TheEntryGoesBeforeTheClosingLineAndNothingElseChanges) {
    const std::string head = "<?xml version=\"1.0\" encoding=\"Windows-1252\"?>\n<SimBase.Document Type=\"Launch\" "
                             "version=\"1,0\">\n\t<Launch.Addon>\n\t\t<Name>Other</Name>\n\t</Launch.Addon>\n";
    struct Case {
        const char* what;
        std::string before, after;
    };
    // The entry takes the list's own line breaks, or CR LF when it has none. It goes in ahead of
    // the closing line's indentation; if other text shares that line, a break is added first.
    // Explicit lengths keep the embedded null: 9 bytes of head plus 20 of closing line make 29.
    const Case cases[] = {
        {"line feeds", head + "</SimBase.Document>\n", head + kEntryLf + "</SimBase.Document>\n"},
        {"CR LF", crlf(head) + "</SimBase.Document>\r\n", crlf(head) + crlf(kEntryLf) + "</SimBase.Document>\r\n"},
        {"no line break at the end", head + "</SimBase.Document>", head + kEntryLf + "</SimBase.Document>"},
        {"indented closing line", head + "  </SimBase.Document>\n", head + kEntryLf + "  </SimBase.Document>\n"},
        {"text after the document is kept",
         head + "</SimBase.Document>\n<!-- mine -->\n\x1a\n",
         head + kEntryLf + "</SimBase.Document>\n<!-- mine -->\n\x1a\n"},
        {"other text before the tag on its line",
         "<SimBase.Document><Launch.Addon><Name>A</Name></Launch.Addon></SimBase.Document>",
         "<SimBase.Document><Launch.Addon><Name>A</Name></Launch.Addon>\r\n" + crlf(kEntryLf) + "</SimBase.Document>"},
        {"only the first closing line",
         head + "</SimBase.Document>\n</SimBase.Document>\n",
         head + kEntryLf + "</SimBase.Document>\n</SimBase.Document>\n"},
        {"bytes that are not text", std::string("\xef\xbb\xbf<a>\0\xff\n</SimBase.Document>\n", 29),
         std::string("\xef\xbb\xbf<a>\0\xff\n", 9) + kEntryLf + "</SimBase.Document>\n"},
    };
    for (const Case& c : cases) {
        std::string text = c.before;
        ASSERT_TRUE(addOnListHasEnd(text)) << c.what;
        EXPECT_TRUE(addModuleEntry(text)) << c.what;
        EXPECT_EQ(text, c.after) << c.what;
        EXPECT_TRUE(addOnListNamesModule(text)) << c.what;
    }
}

TEST(AddOnList, WithoutTheClosingTagNothingIsAdded) {
    // The misspelt closing tag must not pass for the real one.
    for (std::string text : {std::string("<SimBase.Document>\n\t<Launch.Addon/>\n"), std::string(),
                             std::string("<SimBase.Document>\n</SimBase.Documen>\n"),
                             // UTF-16 text holds the tag only as wide characters.
                             std::string("<\0/\0S\0i\0m\0B\0a\0s\0e\0.\0D\0o\0c\0>\0", 28)}) {
        const std::string before = text;
        EXPECT_FALSE(addOnListHasEnd(text));
        EXPECT_FALSE(addModuleEntry(text));
        EXPECT_EQ(text, before);
    }
}

}  // namespace
