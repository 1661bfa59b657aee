/*
 * Cuts a buffer of XML text into tokens and hands them to an XmlHandler. setData sets the range,
 * then parse calls GetXMLElement in a loop; each call fills the shared token_ and returns a code
 * that selects onElement or onText. The loop ends when the data runs out, on an error, or when the
 * handler adds kDocument to the code. The caller holds the cursor between calls, so that reading
 * can go on where the last call left it.
 */
#include "interface/aircraft/prosim/XmlReader.h"

#include <cstring>

#include "interface/base/Log.h"

void XmlToken::clear() {
    // The token is reused, so an attribute left from the last tag would otherwise be taken for
    // this one's.
    elementName[0] = '\0';
    attributeName[0] = '\0';
    text[0] = '\0';
}

void XmlReader::setData(const char* data, std::size_t length) {
    // Just the pointers are kept, so the buffer has to outlive the parsing. Null data gives an
    // empty range whatever the length.
    begin_ = data;
    end_ = data ? data + length : data;
}

void XmlReader::step(const char*& p, std::ptrdiff_t n) const {
    // Never past the end of the data: a cursor there reads as a 0 byte.
    std::ptrdiff_t left = end_ - p;
    p += n < left ? n : left;
}

// Copies up to the delimiter and leaves the cursor on it. What does not fit is still counted and
// passed over: "screen" into a field of 4 bytes stores "scr", and 7 comes back, the bytes taken
// plus one. 0 bytes are logged and skipped without being counted.
int XmlReader::fieldCopy(const char*& cursor, char* destination, std::size_t size, char delimiter, const char* logTag) {
    int taken = 0;
    std::size_t stored = 0;
    while (taken < kFieldLimit && !atEnd(cursor)) {
        char c = *cursor;
        if (c == delimiter) break;
        if (c == '\0') {
            writeLog(logTag, "NULL found in the meedle");
            step(cursor);
            continue;
        }
        if (stored + 1 < size) destination[stored++] = c;
        ++taken;
        step(cursor);
    }
    if (size > 0) destination[stored] = '\0';
    return taken + 1;
}

// Expects the cursor on the second '[' of the CDATA opening. The first ']' ends the text and is
// passed over; the second is left to GetXMLElement. An empty text gives an empty string, not an
// error.
int XmlReader::copyCDATA(const char*& cursor, char* destination, std::size_t size) {
    step(cursor);  // the '[' that opens the text
    int taken = 0;
    std::size_t stored = 0;
    while (taken < kFieldLimit && !atEnd(cursor)) {
        char c = *cursor;
        if (c == ']') break;
        if (c == '\0') {
            writeLog("copyCDATA", "NULL found in the meedle");
            step(cursor);
            continue;
        }
        // The terminals read an apostrophe as the end of a field.
        if (c == '\'') c = '*';
        if (stored + 1 < size) destination[stored++] = c;
        ++taken;
        step(cursor);
    }
    if (size > 0) destination[stored] = '\0';
    step(cursor);
    return taken + 1;
}

std::uint8_t XmlReader::GetXMLElement(const char*& cursor, XmlToken& token) {
    using namespace xmlcode;
    token.clear();

    // Only a complete line is scanned; the end of the data counts as one.
    for (const char* p = cursor; !atEnd(p); ++p) {
        // A 0 byte ahead of the CR LF marks a line that is still arriving: kMore comes back, and
        // parse returns to the start of the token.
        if (*p == '\0') {
            cursor = p;
            step(cursor);
            return kMore;
        }
        if (*p == '\r' && at(p + 1) == '\n') break;
    }

    const char* const start = cursor;
    const char before = at(cursor);
    while (at(cursor) == ' ') step(cursor);

    if (at(cursor) != '<') {
        switch (before) {
        // The end of the data also reads as 0, so data that stops between two tokens ends the
        // parse here.
        case '\0':
            return kMore;
        case '\r':
            if (at(cursor + 1) == '\n') {
                step(cursor, 2);
                return kLineEnd;
            }
            writeLog("GetXMLElement", "ERROR: missing 0x0A");
            step(cursor);
            return kError;
        case '\n':
            step(cursor);
            return kNothing;
        default:
            writeLog("GetXMLElement", "ERROR: invalid character");
            cursor = start;
            return kError;
        }
    }

    step(cursor);  // '<'
    const char* const nameStart = cursor;
    // The first space, '!', '/' or '>' decides the form: a space means an attribute follows, '!' a
    // CDATA text, '/' right at nameStart a closing tag, and '/' or '>' further on a tag without
    // attributes.
    for (const char* p = nameStart;; ++p) {
        const char c = at(p);
        if (c == '\0') {
            // A tag never ends before the data does.
            writeLog("GetXMLElement", "Unterminated tag");
            cursor = p;
            step(cursor);
            return kError;
        }
        if (c == ' ') {
            fieldCopy(cursor, token.elementName, sizeof token.elementName, ' ');
            cursor = p;  // a name longer than a field ends at the space all the same
            step(cursor);
            // The token holds the first attribute alone: a text tag with color="white" gives
            // "text", "color" and "white", and what follows the closing quote is skipped up to '/'
            // or '>'.
            fieldCopy(cursor, token.attributeName, sizeof token.attributeName, '=');
            step(cursor, 2);  // '=' and the opening quote
            fieldCopy(cursor, token.text, sizeof token.text, '"');
            step(cursor);  // the closing quote
            while (!atEnd(cursor) && *cursor != '\0' && *cursor != '/' && *cursor != '>') step(cursor);
            if (at(cursor) == '\0') {
                writeLog("GetXMLElement", "Could not find attribute end delimiters");
                step(cursor);
                return kError;
            }
            if (*cursor == '>') {
                step(cursor);
                return kOpen;
            }
            if (at(cursor + 1) == '>') {
                step(cursor, 2);
                return kClose;
            }
            writeLog("GetXMLElement", "%s not properly closed", token.elementName);
            step(cursor);
            return kError;
        }
        if (c == '!') {
            static constexpr char kCdata[] = "[CDATA[";
            for (std::size_t i = 0; i + 1 < sizeof kCdata; ++i) {
                if (at(p + 1 + i) != kCdata[i]) {
                    writeLog("GetXMLElement", "Unable to find CDATA field");
                    cursor = p;
                    step(cursor, static_cast<std::ptrdiff_t>(i) + 2);
                    return kError;
                }
            }
            cursor = p;
            step(cursor, sizeof kCdata - 1);  // on the second '['
            copyCDATA(cursor, token.text, sizeof token.text);
            step(cursor);  // the second ']'
            if (at(cursor) == '>') {
                step(cursor);
                return kText;
            }
            writeLog("GetXMLElement", "Malformed CDATA field");
            step(cursor);
            return kError;
        }
        if (c == '/' || c == '>') {
            // "</name>", "<name>" or "<name/>".
            const bool closing = c == '/' && p == nameStart;
            if (closing) {
                step(cursor);
                const char* end = cursor;
                // The name ends on its own line.
                while (at(end) != '\0' && at(end) != '>' && at(end) != '<' && at(end) != '\r' && at(end) != '\n') ++end;
                fieldCopy(cursor, token.elementName, sizeof token.elementName, '>');
                // nameStart is on the '/', hence the - 1: for "/line3" the end lies 6 bytes on and
                // the name has 5. fieldCopy looks for '>' alone and may have run into the next
                // line.
                if (end - nameStart - 1 < static_cast<std::ptrdiff_t>(sizeof token.elementName))
                    token.elementName[end - nameStart - 1] = '\0';  // not what follows on the next line
                if (at(end) == '>') {
                    cursor = end;
                    step(cursor);
                    return kClose;
                }
                writeLog("GetXMLElement", "%s not properly closed", token.elementName);
                cursor = end;
                step(cursor);
                return kError;
            }
            fieldCopy(cursor, token.elementName, sizeof token.elementName, c);
            cursor = p;  // a name longer than a field ends at its delimiter all the same
            if (c == '>') {
                step(cursor);
                return kOpen;
            }
            // An empty element, self-closed, gives one kClose with no kOpen before it.
            if (at(cursor + 1) == '>') {
                step(cursor, 2);
                return kClose;
            }
            writeLog("GetXMLElement", "%s not properly closed", token.elementName);
            step(cursor);
            return kError;
        }
    }
}

std::uint8_t XmlReader::parse(const char*& cursor, XmlHandler& handler) {
    using namespace xmlcode;
    // The range is tested first, as begin_ may be null.
    if (begin_ == end_ || *begin_ == '\0') {
        writeLog("XML-Parser", "Exit: Empty buffer");
        return kError;
    }
    int column = 0;
    const char* p = cursor;
    const char* remembered = p;
    std::uint8_t code = kNothing;
    for (;;) {
        remembered = p;
        code = GetXMLElement(p, token_);
        if (code == kError) {
            writeLog("XML-Parser", "Malformed XML tag");
        } else {
            switch (code & ~kLineEnd) {
            case kOpen:
            case kClose:
                // The handler may change the code: kError or kDocument set there ends the loop
                // below.
                handler.onElement(token_, code);
                break;
            case kText:
                handler.onText(token_, column, code);
                break;
            case kMore:
                column = 0;
                break;
            default:
                break;
            }
        }
        if (code != kError && (code & kLineEnd)) column = 0;
        // kMore and kDocument both end the call: the first needs more data, the second leaves a
        // following document to the next call, which starts behind the closed one.
        if (code == kError || (code & kMore) || (code & kDocument)) break;
    }
    // A token cut by the end of the data is scanned again with more data.
    cursor = (code & (kLineEnd | kDocument)) ? p : remembered;
    return code;
}
