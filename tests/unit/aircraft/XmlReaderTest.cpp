// The XML reader of the ProSim737 CDU stream: token scans one by one, the field
// copies, and the parse loop with its handlers and its cursor rewind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "TestFolder.h"
#include "TestLog.h"
#include "interface/aircraft/prosim/XmlReader.h"

namespace {

using namespace std::string_literals;

// Runs the XML reader over strings in memory, at three levels: single token scans from a table,
// the two field copies called directly, and the parse loop with a handler that records its calls.
// Every level takes the cursor by reference and moves it, and the next call goes on from there, so
// the tests check where it stops as closely as what was read. The reader does not own its data: it
// is given a pointer and a length, and the string behind them must stay in place while it reads.
class XmlReaderTest : public ::testing::Test {
protected:
    TestFolder folder;
    TestLog testLog;
};

// What one GetXMLElement call must return and leave in the token. Fields left at "" are checked
// too: they must be empty after that scan.
struct Scan {
    std::uint8_t code;
    const char* element = "";
    const char* attribute = "";
    const char* text = "";
    std::size_t cursorAfter;  // offset of the cursor after the scan
};

struct ScanCase {
    const char* name;
    std::string data;
    // A std::string, so that a 0 byte inside the data counts towards its length.
    std::vector<Scan> scans;
    const char* log = nullptr;  // "tag - message" expected in the log
    // Read as the CDU reader hands it over: the received bytes and their 0
    // terminator. Without it the data ends at the end of the buffer.
    bool terminated = true;
};

// The data as the reader sees it.
std::size_t length(const std::string& data, bool terminated = true) { return data.size() + (terminated ? 1 : 0); }

// A tag is handed over only when its line is complete. In "<screen>\r\n<title>" the first tag ends
// at 8 and its line end at 10. The 7 bytes of "<title>" then run into the terminator, so the scan
// gives 0x80 with the cursor past it, at 10 + 7 + 1 = 18, and no element name. After an error the
// token can still hold what was read before it, as "exec", "state" and "true" do in the row
// without its angle bracket.
const ScanCase kScanCases[] = {
    {"power tag closed in itself",
     "<power state=\"true\"/>\r\n",
     {{0x02, "power", "state", "true", 21}, {0x40, "", "", "", 23}}},
    {"closing tag", "</screen>\r\n", {{0x02, "screen", "", "", 9}, {0x40, "", "", "", 11}}},
    {"opening tag without attribute", "<screen>\r\n", {{0x01, "screen", "", "", 8}}},
    {"opening tag with attribute", "<text color=\"cyan\">\r\n", {{0x01, "text", "color", "cyan", 19}}},
    {"tag closed in itself without attribute", "<scratchpad/>\r\n",
     {{0x02, "scratchpad", "", "", 13}, {0x40, "", "", "", 15}}},
    {"CDATA text", "<![CDATA[HOLD AT]]>\r\n", {{0x04, "", "", "HOLD AT", 19}}},
    {"CDATA apostrophe becomes a star", "<![CDATA[IT'S]]>\r\n", {{0x04, "", "", "IT*S", 16}}},
    {"CDATA of 24 characters", "<![CDATA[ABCDEFGHIJKLMNOPQRSTUVWX]]>\r\n",
     {{0x04, "", "", "ABCDEFGHIJKLMNOPQRSTUVWX", 36}}},
    {"CDATA of more than 24 characters", "<![CDATA[ABCDEFGHIJKLMNOPQRSTUVWXY]]>\r\n",
     {{0xFF, "", "", "ABCDEFGHIJKLMNOPQRSTUVWX", 36}}, "GetXMLElement - Malformed CDATA field"},
    {"not CDATA after the exclamation mark", "<!DOCTYPE>\r\n", {{0xFF, "", "", "", 3}},
     "GetXMLElement - Unable to find CDATA field"},
    {"leading spaces are skipped", "   <exec state=\"false\"/>\r\n", {{0x02, "exec", "state", "false", 24}}},
    {"spaces before the line end", "<screen>  \r\n",
     {{0x01, "screen", "", "", 8}, {0xFF, "", "", "", 8}}, "GetXMLElement - ERROR: invalid character"},
    {"CR without LF", "\r<screen>\r\n", {{0xFF, "", "", "", 1}}, "GetXMLElement - ERROR: missing 0x0A"},
    {"lone line feed", "\n<screen>\r\n", {{0x00, "", "", "", 1}, {0x01, "screen", "", "", 9}}},
    {"cut line needs more data", "<screen>\r\n<title>", {{0x01, "screen", "", "", 8}, {0x40, "", "", "", 10},
                                                          {0x80, "", "", "", 18}}},
    {"names are cut to 15 characters", "<abcdefghijklmnopqrstuvwxyz12>\r\n",
     {{0x01, "abcdefghijklmno", "", "", 30}}},
    {"attribute names and values are cut too", "<a abcdefghijklmnopq=\"0123456789012345678901234\">\r\n",
     {{0x01, "a", "abcdefghijklmno", "012345678901234567890123", 49}}},
    {"a 0 byte in a name is dropped", "<scr\0een>\r\n"s, {{0x80, "", "", "", 5}}},
    {"self-closing without its angle bracket", "<exec state=\"true\"/ >\r\n", {{0xFF, "exec", "state", "true", 19}},
     "GetXMLElement - exec not properly closed"},
    {"attribute tag that never ends", "<exec state=\"true\"\r\n", {{0xFF, "exec", "state", "true", 21}},
     "GetXMLElement - Could not find attribute end delimiters"},
    {"tag that never ends", "<exec\r\n", {{0xFF, "", "", "", 8}}, "GetXMLElement - Unterminated tag"},
    {"closing tag cut by its line end", "</screen\r\n<a>\r\n", {{0xFF, "screen", "", "", 9}},
     "GetXMLElement - screen not properly closed"},
    {"end of the data counts as a line", "<screen>", {{0x01, "screen", "", "", 8}, {0x80, "", "", "", 8}}, nullptr,
     false},
    {"empty data", "", {{0x80, "", "", "", 1}}},
};

TEST_F(XmlReaderTest, ScansTokenByToken) {
    for (const ScanCase& c : kScanCases) {
        SCOPED_TRACE(c.name);
        XmlReader reader(c.data.c_str(), length(c.data, c.terminated));
        const char* cursor = c.data.c_str();
        // One token serves all scans of a row, so a scan that failed to clear the fields of the
        // one before would show up.
        XmlToken token;
        for (std::size_t i = 0; i < c.scans.size(); ++i) {
            SCOPED_TRACE("scan " + std::to_string(i));
            const Scan& s = c.scans[i];
            // Each scan starts where the last one left the cursor, so a wrong offset also upsets
            // the scans after it.
            EXPECT_EQ(reader.GetXMLElement(cursor, token), s.code);
            EXPECT_STREQ(token.elementName, s.element);
            EXPECT_STREQ(token.attributeName, s.attribute);
            EXPECT_STREQ(token.text, s.text);
            EXPECT_EQ(static_cast<std::size_t>(cursor - c.data.data()), s.cursorAfter);
        }
        // Rows without a message leave the log unchecked.
        if (c.log) {
            EXPECT_NE(TestLog::text().find(c.log), std::string::npos) << TestLog::text();
        }
    }
}

TEST_F(XmlReaderTest, ZeroByteInsideAFieldIsDroppedAndLogged) {
    const std::string data = "ab\0c>rest"s;
    XmlReader reader(data.data(), data.size());
    const char* cursor = data.data();
    char name[16];
    // The result counts the bytes passed over, the dropped 0 included: 'a', 'b', 0 and 'c' make 4,
    // though the name has 3 characters. The cursor stays on the delimiter.
    EXPECT_EQ(reader.fieldCopy(cursor, name, sizeof name, '>'), 4);
    EXPECT_STREQ(name, "abc");
    EXPECT_EQ(*cursor, '>');
    EXPECT_NE(TestLog::text().find("fieldCopy - NULL found in the meedle"), std::string::npos);

    const std::string cdata = "[A\0B]]>"s;
    XmlReader cdataReader(cdata.data(), cdata.size());
    cursor = cdata.data();
    char text[32];
    // The copy starts at the '[' and does not count it: 'A', 0 and 'B' make 3. Unlike fieldCopy it
    // steps over the delimiter that ends it.
    EXPECT_EQ(cdataReader.copyCDATA(cursor, text, sizeof text), 3);
    EXPECT_STREQ(text, "AB");
    EXPECT_EQ(cursor - cdata.data(), 5);  // past the first ']'
    EXPECT_NE(TestLog::text().find("copyCDATA - NULL found in the meedle"), std::string::npos);
}

TEST_F(XmlReaderTest, FieldCopyStopsAtTheEndOfTheData) {
    // The data is the first 3 bytes; what follows must not be read.
    const char data[] = "abcdefg>";
    XmlReader reader(data, 3);
    const char* cursor = data;
    char name[16];
    // No '>' lies within the 3 bytes, and the result is then one more than the bytes that were
    // left, 4. A delimiter that is found gives just the count of bytes before it.
    EXPECT_EQ(reader.fieldCopy(cursor, name, sizeof name, '>'), 4);
    EXPECT_STREQ(name, "abc");
    EXPECT_EQ(cursor, data + 3);
}

// Records what the parse loop hands over; completes a document at </screen>.
struct Recorder : XmlHandler {
    std::vector<std::string> seen;
    // `code` goes both ways: the parse loop acts on what the handler leaves in it. A tag closed in
    // itself arrives with the closing code and is recorded as "close".
    void onElement(const XmlToken& t, std::uint8_t& code) override {
        seen.push_back((code == xmlcode::kOpen ? "open " : "close ") + std::string(t.elementName) +
                       (t.attributeName[0] ? " " + std::string(t.attributeName) + "=" + t.text : ""));
        // The bit is added, not assigned, so parse returns the closing code and the document bit
        // together.
        if (code == xmlcode::kClose && std::strcmp(t.elementName, "screen") == 0) code |= xmlcode::kDocument;
        if (std::strcmp(t.elementName, "bad") == 0) code = xmlcode::kError;
    }
    // `column` also goes both ways: the handler moves it on by the text's length, so "CDE" after
    // "AB" is reported at 2.
    void onText(const XmlToken& t, int& column, std::uint8_t&) override {
        seen.push_back("text " + std::string(t.text) + " @" + std::to_string(column));
        column += static_cast<int>(std::strlen(t.text));
    }
};

TEST_F(XmlReaderTest, ParseRunsToTheEndOfADocument) {
    const std::string data =
        "<screen>\r\n<a><![CDATA[AB]]><![CDATA[CDE]]></a>\r\n<![CDATA[F]]>\r\n</screen>\r\n<exec/>\r\n";
    XmlReader reader(data.c_str(), length(data));
    const char* cursor = data.c_str();
    Recorder r;
    EXPECT_EQ(reader.parse(cursor, r), xmlcode::kClose | xmlcode::kDocument);
    EXPECT_EQ(r.seen, (std::vector<std::string>{"open screen", "open a", "text AB @0", "text CDE @2", "close a",
                                                "text F @0", "close screen"}));
    // What follows the document stays unread, its line end included, for a later parse to start
    // on.
    EXPECT_EQ(std::string(cursor), "\r\n<exec/>\r\n");  // just past the document
}

TEST_F(XmlReaderTest, ParseRewindsToACutToken) {
    std::string data = "<screen>\r\n<title><![CDATA[HO";
    XmlReader reader(data.c_str(), length(data));
    const char* const begin = data.data();
    const char* cursor = begin;
    Recorder r;
    EXPECT_EQ(reader.parse(cursor, r), xmlcode::kMore);
    // The rewind goes to the start of the line, 10 bytes in, and not to the cut CDATA. "<title>"
    // is whole but shares that line, so the handler has not seen it yet and will not get it twice.
    EXPECT_EQ(cursor - begin, 10);  // at the start of the cut line
    EXPECT_EQ(r.seen, (std::vector<std::string>{"open screen"}));

    // More bytes arrive behind the same data: the cut line is read whole.
    data += "LD]]></title>\r\n</screen>\r\n";
    // Appending may move the string's buffer, so both the reader and the cursor are set again. The
    // offset 10 stays good because the bytes before it are the same.
    reader.setData(data.c_str(), length(data));
    cursor = data.data() + 10;
    EXPECT_EQ(reader.parse(cursor, r), xmlcode::kClose | xmlcode::kDocument);
    EXPECT_EQ(r.seen, (std::vector<std::string>{"open screen", "open title", "text HOLD @0", "close title",
                                                "close screen"}));
}

TEST_F(XmlReaderTest, ParseStopsAtErrors) {
    struct Case {
        const char* name;
        std::string data;
        const char* log;
    };
    // An empty string still hands over its terminator, so the first two rows both begin with a 0
    // byte. A handler that refuses needs no log message.
    const Case cases[] = {
        {"empty buffer", ""s, "XML-Parser - Exit: Empty buffer"},
        {"buffer starting with a 0 byte", "\0<screen>\r\n"s, "XML-Parser - Exit: Empty buffer"},
        {"malformed tag", "<screen>\r\n<![CDATA[ABC]]x\r\n</screen>\r\n"s, "XML-Parser - Malformed XML tag"},
        {"handler refuses", "<screen>\r\n<bad>\r\n</screen>\r\n"s, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XmlReader reader(c.data.c_str(), length(c.data));
        const char* cursor = c.data.c_str();
        Recorder r;
        EXPECT_EQ(reader.parse(cursor, r), xmlcode::kError);
        if (c.log) {
            EXPECT_NE(TestLog::text().find(c.log), std::string::npos);
        }
        // In the last two rows "</screen>" stands behind the fault, so its absence shows that
        // parse stopped there and did not skip ahead.
        EXPECT_EQ(std::find(r.seen.begin(), r.seen.end(), "close screen"), r.seen.end());
    }
}

}  // namespace
