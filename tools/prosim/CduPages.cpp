/*
 * Builds the XML text that the CDU service sends, and decodes the escapes in text given to it. The
 * pages sit in a constant table, and document() joins one entry's title, page number, six rows and
 * scratchpad in a fixed order, with text() wrapping each coloured piece. The functions keep no
 * state between calls, so the caller has to remember which page is current.
 */
#include "tools/prosim/CduPages.h"

namespace cdupages {
namespace {

struct Half {
    const char* text;  // null: the half is left out
    const char* colour;
};
struct Row {
    Half upper, lower;
};
struct Page {
    const char* title;
    const char* pageNumber;  // null: none
    Row rows[6];
    const char* scratchpad;
};

constexpr Half kNone{nullptr, nullptr};

constexpr Page kPages[kPageCount] = {
    {"INIT/REF INDEX", nullptr,
     {{kNone, {"<IDENT         NAV DATA>", "white"}},
      {kNone, {"<POS", "white"}},
      {kNone, {"<PERF", "white"}},
      {kNone, {"<TAKEOFF", "white"}},
      {kNone, {"<APPROACH", "white"}},
      {kNone, {"<OFFSET", "white"}}},
     ""},
    {"ACT RTE 1", "1/2",
     {{{"ORIGIN", "white"}, {"KJFK", "white"}},
      {{"CO ROUTE", "white"}, {"----------", "white"}},
      {{"VIA", "cyan"}, {"DIRECT", "green"}},
      {kNone, kNone},
      {kNone, kNone},
      {kNone, {"<RTE 2", "white"}}},
     ""},
    {"ACT RTE 1", "2/2",
     {{{"ORIGIN", "white"}, {"KJFK", "white"}},
      {{"CO ROUTE", "white"}, {"----------", "white"}},
      {{"VIA", "cyan"}, {"J80", "green"}},
      {kNone, kNone},
      {kNone, kNone},
      {kNone, {"<RTE 2", "white"}}},
     "KLAX"},
};

// Both pointers must be non-null, so document() tests a half before passing it. CDATA lets a text
// such as "<POS" keep its "<" unescaped, but the text must not contain "]]>".
std::string text(const Half& half) {
    return std::string("<text color=\"") + half.colour + "\"><![CDATA[" + half.text + "]]></text>";
}

}  // namespace

std::string document(int page) {
    // The page number counts from 1 and is not checked here: page 3 reads kPages[2].
    const Page& p = kPages[page - 1];
    std::string d = "<screen>\r\n<title>" + text({p.title, "white"}) + "</title>";
    if (p.pageNumber) d += std::string("<pageNumber><![CDATA[") + p.pageNumber + "]]></pageNumber>";
    d += "\r\n";
    for (int row = 1; row <= 6; ++row) {
        const Row& r = p.rows[row - 1];
        const std::string name = "line" + std::to_string(row);
        // A row with both halves left out still gets its element, as in "<line4></line4>".
        d += "<" + name + ">";
        // Upper and lower on XML lines of their own: each text starts at column 0.
        if (r.upper.text) d += "<upper>" + text(r.upper) + "</upper>\r\n";
        if (r.lower.text) d += "<lower>" + text(r.lower) + "</lower>";
        d += "</" + name + ">\r\n";
    }
    d += "<scratchpad>";
    if (*p.scratchpad) d += std::string("<![CDATA[") + p.scratchpad + "]]>";
    d += "</scratchpad>\r\n</screen>\r\n";
    return d;
}

std::string annunciator(const char* name, bool on) {
    return std::string("<") + name + " state=\"" + (on ? "true" : "false") + "\"/>\r\n";
}

std::string unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            // Consuming the escaped character here keeps it from starting another escape: two
            // backslashes and an n give one backslash and an n, not a line feed.
            const char e = text[++i];
            if (e == 'r') out.push_back('\r');
            else if (e == 'n') out.push_back('\n');
            else if (e == 't') out.push_back('\t');
            else if (e == '\\') out.push_back('\\');
            else {
                // An unknown escape such as \q keeps its backslash.
                out.push_back('\\');
                out.push_back(e);
            }
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

}  // namespace cdupages
