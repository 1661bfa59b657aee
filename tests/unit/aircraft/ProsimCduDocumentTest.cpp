// The ProSim737 CDU documents as the screen lines and annunciator bytes they
// give: composition, colours, title and page number, and when lines are marked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interface/aircraft/prosim/ProsimCduDocument.h"
#include "interface/aircraft/prosim/XmlReader.h"

namespace {

// Feeds small XML texts through an XmlReader into a ProsimCduDocument and checks the parse code,
// the composed lines and what publish() hands on. Composing and publishing are separate steps:
// finishedLine() shows a line as the document holds it, while publish() passes lines to this
// buffer once a screen is complete, marks the changed ones and returns how many it marked. The
// buffer outlives the single test, so the fixture clears it before each one.
CduScreenLines g_published;

// One document serves a whole test, so successive feed() calls act like successive messages on one
// connection, and state left by one is seen by the next.
class ProsimCduDocumentTest : public ::testing::Test {
protected:
    void SetUp() override { g_published = {}; }

    // Parses `xml` (CR LF line ends) as the reader does; returns the last code.
    std::uint8_t feed(const std::string& xml) {
        // Kept in a member because the reader and cursor point into this text; the size passed on
        // counts the terminating null as well.
        data = xml;
        XmlReader reader(data.c_str(), data.size() + 1);
        const char* cursor = data.c_str();
        return reader.parse(cursor, document);
    }
    // With 0 as the last argument, line n marks parameters[n], which is what marked() lists.
    int publish() { return document.publish(g_published, annunciators, parameters, 0); }
    std::vector<int> marked() const {
        std::vector<int> rows;
        for (std::size_t i = 0; i < parameters.size(); ++i)
            if (parameters[i] != 0) rows.push_back(static_cast<int>(i));
        return rows;
    }

    std::string data;
    ProsimCduDocument document;
    std::uint8_t annunciators[kCduAnnunciatorCount] = {};
    std::vector<double> parameters = std::vector<double>(20, 0.0);
};

std::string text(const char* colour, const char* t) {
    return std::string("<text color=\"") + colour + "\"><![CDATA[" + t + "]]></text>";
}

TEST_F(ProsimCduDocumentTest, ComposesTheLinesOfAScreen) {
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::pair<int, std::string>> lines;
    };
    const Case cases[] = {
        {"upper and lower on one XML line",
         "<line3><upper>" + text("cyan", "ABC") + "</upper><lower>" + text("green", "DEF") + "</lower></line3>\r\n",
         {{5, "LINE05:ABC;C10003"}, {6, "LINE06:DEF;C20303"}}},
        {"upper and lower on two XML lines",
         "<line3><upper>" + text("cyan", "ABC") + "</upper>\r\n<lower>" + text("green", "DEF") + "</lower></line3>\r\n",
         {{5, "LINE05:ABC;C10003"}, {6, "LINE06:DEF;C20003"}}},
        {"title of 9 characters at column 7",
         "<title><text size=\"large\"><![CDATA[ROUTE 1/2]]></text></title>\r\n",
         {{0, "LINE00:" + std::string(7, ' ') + "ROUTE 1/2" + std::string(8, ' ') + ";C00709"}}},
        {"page number over columns 21 to 23",
         "<title>" + text("white", "ACT RTE") + "</title><pageNumber><![CDATA[1/2]]></pageNumber>\r\n",
         {{0, "LINE00:" + std::string(8, ' ') + "ACT RTE" + std::string(6, ' ') + "1/2;C60807"}}},
        {"colours by name", "<line1><upper>" + text("magenta", "M") + text("yellow", "Y") + text("red", "R") +
                                text("white", "W") + "</upper></line1>\r\n",
         {{1, "LINE01:MYRW;C30001;C40101;C50201;C60301"}, {2, "LINE02:"}}},
        {"scratchpad", "<scratchpad><![CDATA[KJFK]]></scratchpad>\r\n", {{13, "LINE13:KJFK"}}},
        {"apostrophe in a text", "<line6><lower>" + text("green", "O'HARE") + "</lower></line6>\r\n",
         {{12, "LINE12:O*HARE;C20006"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document for each case, so a line composed by an earlier case cannot satisfy this
        // one.
        ProsimCduDocument fresh;
        data = "<screen>\r\n" + c.body + "</screen>\r\n";
        XmlReader reader(data.c_str(), data.size() + 1);
        const char* cursor = data.c_str();
        EXPECT_EQ(reader.parse(cursor, fresh), xmlcode::kClose | xmlcode::kDocument);
        EXPECT_TRUE(fresh.screenComplete());
        for (const auto& [line, expected] : c.lines) EXPECT_EQ(std::string(fresh.finishedLine(line)), expected) << line;
    }
}

// The first text has no attribute at all, the second only one that is not accepted. Either spoils
// the screen, so its closing tag does not complete it and nothing is published.
TEST_F(ProsimCduDocumentTest, TextWithoutAnAcceptedAttributeIsAnError) {
    EXPECT_EQ(feed("<screen>\r\n<line1><upper><text><![CDATA[A]]></text></upper></line1>\r\n</screen>\r\n"),
              xmlcode::kError);
    EXPECT_EQ(feed("<screen>\r\n<title><text font=\"x\"><![CDATA[A]]></text></title>\r\n</screen>\r\n"),
              xmlcode::kError);
    EXPECT_FALSE(document.screenComplete());
    EXPECT_EQ(publish(), 0);
    // Outside a title or a line's upper or lower part a text tag is not looked at.
    EXPECT_EQ(feed("<screen>\r\n<text><![CDATA[A]]></text>\r\n</screen>\r\n"), xmlcode::kClose | xmlcode::kDocument);
}

// The value counts as on when it begins with lower-case "true", hence "truely" gives 1 and "TRUE"
// gives 0. The order of the cases matters: the document is shared, so "on" and "TRUE" each follow
// a case that set the same annunciator and show that it is cleared, not left alone.
TEST_F(ProsimCduDocumentTest, AnnunciatorsFollowTheirStateAttribute) {
    struct Case {
        const char* xml;
        CduAnnunciator which;
        std::uint8_t value;
    };
    const Case cases[] = {
        {"<exec state=\"true\"/>\r\n", kCduExec, 1},        {"<exec state=\"false\"/>\r\n", kCduExec, 0},
        {"<exec state=\"truely\"/>\r\n", kCduExec, 1},      {"<exec state=\"on\"/>\r\n", kCduExec, 0},
        {"<message state=\"true\"/>\r\n", kCduMessage, 1}, {"<fail state=\"true\"/>\r\n", kCduFail, 1},
        {"<fail state=\"TRUE\"/>\r\n", kCduFail, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        feed(c.xml);
        EXPECT_EQ(document.annunciator(c.which), c.value);
        // None of these texts holds a screen, yet the annunciator bytes are still copied out.
        publish();
        EXPECT_EQ(annunciators[c.which], c.value);
    }
    // An attribute other than the state, and the power element, change nothing.
    feed("<exec state=\"true\"/>\r\n<exec mode=\"false\"/>\r\n<power state=\"false\"/>\r\n");
    EXPECT_EQ(document.annunciator(kCduExec), 1);
    EXPECT_EQ(document.annunciator(kCduDisplay), 0);
}

TEST_F(ProsimCduDocumentTest, MarksOnlyFinishedScreensAndOnlyChangedLines) {
    // The document is cut after its first line: composed but not finished.
    EXPECT_EQ(feed("<screen>\r\n<line1><upper>" + text("cyan", "A") + "</upper></line1>\r\n<line2>"),
              xmlcode::kMore);
    EXPECT_FALSE(document.screenComplete());
    EXPECT_EQ(publish(), 0);
    EXPECT_TRUE(marked().empty());

    const std::string screen = "<screen>\r\n<title>" + text("white", "MENU") + "</title>\r\n<line1><upper>" +
                               text("cyan", "A") + "</upper></line1>\r\n</screen>\r\n";
    feed(screen);
    EXPECT_EQ(publish(), 3);
    EXPECT_EQ(marked(), (std::vector<int>{0, 1, 2}));
    EXPECT_STREQ(g_published.line[1], "LINE01:A;C10001");
    EXPECT_STREQ(g_published.line[5], "");  // never composed: nothing to send

    // The same screen again marks nothing; a changed line is marked alone.
    parameters.assign(parameters.size(), 0.0);
    feed(screen);
    EXPECT_EQ(publish(), 0);
    feed("<screen>\r\n<line1><upper>" + text("green", "A") + "</upper></line1>\r\n</screen>\r\n");
    // The letter is the same and only the colour run changes, from C10001 to C20001, which is
    // enough to mark the line. The title missing from this screen is neither marked nor erased.
    EXPECT_EQ(publish(), 1);
    EXPECT_EQ(marked(), (std::vector<int>{1}));
    EXPECT_STREQ(g_published.line[1], "LINE01:A;C20001");
    // MENU is centred in 24 columns: (24 - 4) / 2 = 10 spaces before it, so its run starts at
    // column 10.
    EXPECT_EQ(std::string(g_published.line[0]), "LINE00:" + std::string(10, ' ') + "MENU" + std::string(10, ' ') + ";C61004");
}

TEST_F(ProsimCduDocumentTest, LinesKeepTheirRunsAcrossDocuments) {
    // Documents that leave a line out do not make it grow.
    feed("<screen>\r\n<line2><lower>" + text("cyan", "KEEP") + "</lower></line2>\r\n</screen>\r\n");
    // A std::string copy, so that the later documents cannot alter the text compared against.
    const std::string kept = document.finishedLine(4);
    for (int i = 0; i < 30; ++i) feed("<screen>\r\n<scratchpad><![CDATA[X]]></scratchpad>\r\n</screen>\r\n");
    EXPECT_EQ(std::string(document.finishedLine(4)), kept);
    EXPECT_EQ(kept, "LINE04:KEEP;C10004");
}

// The 40 texts ask for 160 characters on a 24-column line, each with its own colour. The screen
// must still complete, and the line must fit its buffer with the first 24 characters intact.
TEST_F(ProsimCduDocumentTest, LongLinesStayInsideTheirBuffers) {
    std::string body = "<line1><upper>";
    for (int i = 0; i < 40; ++i) body += text("cyan", "ABCD");
    body += "</upper></line1>\r\n";
    EXPECT_EQ(feed("<screen>\r\n" + body + "</screen>\r\n"), xmlcode::kClose | xmlcode::kDocument);
    const std::string line = document.finishedLine(1);
    EXPECT_LT(line.size(), static_cast<std::size_t>(kCduLineBytes));
    // 31 is the 7 characters of "LINE01:" plus 24 columns of text.
    EXPECT_EQ(line.substr(0, 31), "LINE01:ABCDABCDABCDABCDABCDABCD");
}

}  // namespace
