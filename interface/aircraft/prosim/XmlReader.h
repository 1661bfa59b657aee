#pragma once
// The small XML reader of the ProSim737 CDU stream: a scanner that returns one
// token at a time from the received bytes, and a parse loop that hands the
// tokens to an element and a text handler.
//
// It accepts only the forms the CDU service writes, one per scan:
//     <name>   <name attr="value">   </name>   <name attr="value"/>   <name/>
//     <![CDATA[text]]>   CR LF   LF
// and works in place: names and texts are copied into the fixed buffers of an
// XmlToken, the cursor moves over the data, nothing is allocated.
//
// The bytes come from the network, so every scan is bounded twice: it stops at
// the end of the data it was given, and the look-ahead for a complete line stops
// at the first 0 byte. A token cut by the end of the data is scanned again by the
// next parse once more bytes have arrived (parse leaves the cursor before it).
//
// Not thread-safe: one reader per thread.
#include <cstddef>
#include <cstdint>

// Token codes; the bits combine.
namespace xmlcode {
inline constexpr std::uint8_t kNothing = 0x00;   // a lone line feed was skipped
inline constexpr std::uint8_t kOpen = 0x01;      // <name> or <name attr="value">
inline constexpr std::uint8_t kClose = 0x02;     // </name>, <name attr="value"/> or <name/>
inline constexpr std::uint8_t kText = 0x04;      // <![CDATA[text]]>
inline constexpr std::uint8_t kDocument = 0x08;  // set by a handler: a document is complete
inline constexpr std::uint8_t kLineEnd = 0x40;   // CR LF
inline constexpr std::uint8_t kMore = 0x80;      // no complete line left: more data is needed
inline constexpr std::uint8_t kError = 0xFF;
}  // namespace xmlcode

// The three token buffers, cleared at the start of every scan.
struct XmlToken {
    static constexpr std::size_t kNameBytes = 16;  // names are cut to 15 characters
    static constexpr std::size_t kTextBytes = 32;  // a value or CDATA text: at most 24 characters

    char elementName[kNameBytes] = {};
    char attributeName[kNameBytes] = {};
    char text[kTextBytes] = {};

    void clear();
};

// What the parse loop calls. A handler may change `code`: set xmlcode::kDocument
// (the document is complete: the parse stops), clear it, or set xmlcode::kError.
class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    // An opening or closing tag (`code` is kOpen or kClose).
    virtual void onElement(const XmlToken& token, std::uint8_t& code) = 0;
    // A CDATA text; `column` is the running column of the current XML line, which
    // the handler advances by what it places.
    virtual void onText(const XmlToken& token, int& column, std::uint8_t& code) = 0;
};

class XmlReader {
public:
    // The most characters a name, a value or a CDATA text takes from the data.
    static constexpr int kFieldLimit = 24;

    XmlReader() = default;
    // The data to read: `length` bytes from `data`. Nothing at or beyond
    // data + length is read; the data need not be 0-terminated.
    XmlReader(const char* data, std::size_t length) { setData(data, length); }
    void setData(const char* data, std::size_t length);

    // Copies characters from `cursor` until the one under it is `delimiter` or 24
    // characters have been taken; a 0 byte on the way is dropped (and logged) and
    // does not count. `destination` (of `size` bytes) keeps the first size - 1 and
    // is terminated. The cursor stays on the delimiter (or the 25th character), or
    // at the end of the data. Returns the characters taken + 1.
    int fieldCopy(const char*& cursor, char* destination, std::size_t size, char delimiter, const char* logTag = "fieldCopy");
    // With the cursor on the '[' that opens a CDATA text: copies up to ']' or 24
    // characters, an apostrophe as '*', dropping 0 bytes; steps one character past
    // where it stopped. Returns the characters taken + 1.
    int copyCDATA(const char*& cursor, char* destination, std::size_t size);
    // Scans one token from `cursor` into `token`; returns its code.
    std::uint8_t GetXMLElement(const char*& cursor, XmlToken& token);
    // Scans tokens from `cursor` and hands them to `handler` until a document is
    // complete, more data is needed or an error. When the last code has neither
    // the line-end nor the document bit, the cursor is put back before the last
    // token, so that a token cut by the end of the data is read again. Returns the
    // last code.
    std::uint8_t parse(const char*& cursor, XmlHandler& handler);

    const XmlToken& token() const { return token_; }

private:
    char at(const char* p) const { return p >= begin_ && p < end_ ? *p : '\0'; }
    void step(const char*& p, std::ptrdiff_t n = 1) const;
    bool atEnd(const char* p) const { return p >= end_; }

    const char* begin_ = nullptr;
    const char* end_ = nullptr;
    XmlToken token_;
};
