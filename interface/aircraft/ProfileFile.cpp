/*
 * Turns the bytes of a TOML profile into one owned object, or into a null pointer and a single
 * message of the form name:line:column: reason. Data passes through four gates: the size limit,
 * the byte check, toml++, and then a reader that walks the document and fills the object. Texts
 * and rows are copied or moved into the object as they are read, because the parsed document and
 * the input text may be gone once parsing ends. The order of steps matters: row sets are read
 * before the layouts that name them, and a trial build of the tables comes last, when all the data
 * is in place. The first fault ends the work, and the half-filled object is dropped.
 */
#include "interface/aircraft/ProfileFile.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <span>

#include "interface/aircraft/TomlParser.h"

#include "interface/aircraft/ProfileFileNames.h"
#include "interface/aircraft/ProfileRows.h"
#include "interface/aircraft/RuleExpression.h"
#include "interface/aircraft/SharedRowSets.h"
#include "interface/simlink/SimEvents.h"
#include "interface/simlink/SimVariables.h"
#include "interface/tokens/KRTokens.h"

namespace {

// Where a profile file's bytes are read, for the check below.
enum class Lexeme { Plain, Comment, Text, LiteralText, LongText, LongLiteralText };

// The first fault in the bytes of a profile file, before the TOML parser sees
// them: a byte that is not part of well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF), or a character that is not ASCII
// outside a one-line text or a comment. TOML allows the latter nowhere else
// but in multi-line texts, which profile files do not need, and toml++ 3.3.0
// reaches undefined behaviour on some of them (its whitespace table has holes).
// False when there is none.
bool firstBadByte(std::string_view text, std::uint32_t& line, std::uint32_t& column, std::string& reason) {
    // At the head of each round of the loop, line and column name the character at byte i, so a
    // return of true leaves them on the first byte of the faulty character.
    line = 1;
    column = 1;
    Lexeme at = Lexeme::Plain;
    // Close to the end of the text substr gives a shorter piece, which compares unequal, so no
    // separate length check is needed. It does need i within the text, which the loop condition
    // ensures.
    const auto startsWith = [&](std::size_t i, std::string_view s) { return text.substr(i, s.size()) == s; };
    // The cast matters where char is signed: a byte such as 0xC3 would otherwise be negative and
    // fail each comparison with 0x80 and above.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    // A backslash escapes the next character when that is ASCII and no line end.
    const auto escapes = [&](std::size_t i) {
        // A backslash before a non-ASCII character is not treated as a pair, so that the loop
        // still checks that character's bytes. One before a line end is left alone so that the
        // line end is still seen by the switch.
        return text[i] == '\\' && i + 1 < text.size() && byte(i + 1) < 0x80 && text[i + 1] != '\n';
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = byte(i);
        // Bytes in the character at i; it stays 1 for ASCII.
        std::size_t length = 1;
        if (c >= 0x80) {
            // Set ahead for all the returns up to the end of the sequence check. A well-formed
            // character in a comment leaves it set too, so the reason means something only when
            // the function returns true.
            reason = "bytes that are not UTF-8";
            // First bytes outside these ranges are refused: 0x80 to 0xBF can only continue a
            // character, 0xC0 and 0xC1 could only start overlong forms, and 0xF5 and above would
            // pass U+10FFFF.
            if (c >= 0xC2 && c <= 0xDF) length = 2;
            else if (c >= 0xE0 && c <= 0xEF) length = 3;
            else if (c >= 0xF0 && c <= 0xF4) length = 4;
            else return true;
            // A character cut off by the end of the text. This has to come before the reads of the
            // following bytes.
            if (i + length > text.size()) return true;
            // The second byte's range excludes overlong forms and surrogates.
            const unsigned int lowest = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
            // Example: ED A0 80 would be the surrogate U+D800, and its second byte 0xA0 is above
            // 0x9F. E0 80 80 is an overlong zero, and its 0x80 is below 0xA0. After F4 the limit
            // 0x8F stops at U+10FFFF.
            const unsigned int highest = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
            if (byte(i + 1) < lowest || byte(i + 1) > highest) return true;
            // Only the second byte has special limits; the third and fourth may be any
            // continuation byte.
            for (std::size_t k = 2; k < length; ++k)
                if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return true;
            // Reached only by well-formed characters, so broken bytes are reported as such even
            // inside a comment. A byte order mark at the start of the file is refused here as
            // well, since the scan starts in Plain.
            if (at != Lexeme::Comment && at != Lexeme::Text && at != Lexeme::LiteralText) {
                reason = "a character that is not ASCII outside a one-line text or a comment";
                return true;
            }
        }
        // How far this round moves: one character, or more when a three-quote mark or an escaped
        // pair is taken as a whole.
        std::size_t skip = length;
        switch (at) {
        case Lexeme::Plain:
            // The three-quote tests must come before the one-quote tests. Otherwise the opening of
            // a long text would be read as an empty text followed by the start of another, and the
            // state would be wrong from there on.
            if (c == '#') {
                at = Lexeme::Comment;
            } else if (startsWith(i, "\"\"\"")) {
                at = Lexeme::LongText;
                skip = 3;
            } else if (startsWith(i, "'''")) {
                at = Lexeme::LongLiteralText;
                skip = 3;
            } else if (c == '"') {
                at = Lexeme::Text;
            } else if (c == '\'') {
                at = Lexeme::LiteralText;
            }
            break;
        case Lexeme::Comment:
            if (c == '\n') at = Lexeme::Plain;
            break;
        // Single quotes know no escapes, so a backslash is an ordinary character here. A text left
        // open ends at the line end, which keeps the state right for the next line and leaves the
        // open quote for the parser to report.
        case Lexeme::LiteralText:
            if (c == '\n' || c == '\'') at = Lexeme::Plain;
            break;
        // Skipping the escaped character is what keeps an escaped quote from ending the text: in
        // "a\"b" the backslash and the quote after it are passed together, and the text ends at
        // the last quote.
        case Lexeme::Text:
            if (c == '"' || c == '\n') at = Lexeme::Plain;
            else if (escapes(i)) skip = 2;
            break;
        // Line ends do not close a long text. Non-ASCII characters are refused in it, but the
        // state is still followed so that quotes and # signs inside it are not taken for the start
        // of something else.
        case Lexeme::LongText:
            if (startsWith(i, "\"\"\"")) {
                at = Lexeme::Plain;
                skip = 3;
            } else if (escapes(i)) {
                skip = 2;
            }
            break;
        case Lexeme::LongLiteralText:
            if (startsWith(i, "'''")) {
                at = Lexeme::Plain;
                skip = 3;
            }
            break;
        }
        // Lines and columns as the parser counts them: a column a character.
        for (std::size_t k = i; k < i + skip; ++k) {
            if (text[k] == '\n') {
                ++line;
                column = 1;
            } else if ((byte(k) & 0xC0) != 0x80) {
                ++column;
            }
        }
        i += skip;
    }
    return false;
}

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

}  // namespace

// Turns the parsed document into the file's ProfileData. Each step returns
// false after the first fault, whose message it has set.
class ProfileFileReader {
public:
    // Only references are kept, so the file, the bytes behind text and the error string must
    // outlive the reader. The text must be the very one the document was parsed from, since
    // placeInText turns the document's positions back into bytes of it.
    ProfileFileReader(ProfileFile& file, std::string_view text, std::string& error)
        : file_(file), text_(text), error_(error) {}

    // The order here is fixed by the code, not by the order of tables in the file: a [[layout]]
    // may stand above the [[set]] it names. Each list is handed to the data only after it has been
    // read to its end, and tablesBuild needs the data complete.
    bool read(const toml::table& root) {
        if (!onlyKeys(root, {"name", "module", "module-generation", "titles", "title-simulators", "keys-to-simulator",
                             "layout", "set", "command", "setup"}))
            return false;
        ProfileData& data = file_.data_;
        // The lengths given here and below are counted in bytes, so a name with accented letters
        // has room for fewer than 63 characters.
        if (!requireText(root, "name", 63, data.name)) return false;
        if (!optionalText(root, "module", 259, data.module)) return false;
        if (!generation(root, "module-generation", data.moduleGeneration)) return false;
        if (!optionalBool(root, "keys-to-simulator", data.keysToSimulator)) return false;
        std::span<const char* const> titles;
        if (!textList(root, "titles", 255, titles)) return false;
        data.titles = titles;
        if (!titleSimulators(root)) return false;
        if (!tablesOf(root, "set", [&](const toml::table& t) { return rowSet(t); })) return false;
        if (!tablesOf(root, "command", [&](const toml::table& t) { return command(t); })) return false;
        if (!tablesOf(root, "setup", [&](const toml::table& t) { return setupMinimum(t); })) return false;
        // Sets first: a layout names them.
        data.sets = file_.sets_;
        if (!tablesOf(root, "layout", [&](const toml::table& t) { return layout(t); })) return false;
        data.layouts = file_.layouts_;
        data.commands = file_.commands_;
        data.setup = file_.setup_;
        // Catches a missing key as well as an empty list. tablesBuild depends on it: once one
        // layout has been read, the key "layout" exists and is an array, so it can be dereferenced
        // there without a test.
        if (data.layouts.empty()) return fail(root.source(), "the profile has no [[layout]]");
        return tablesBuild(root);
    }

private:
    bool fail(const toml::source_region& at, const std::string& reason) { return fail(at.begin, reason); }

    // Returns false so that callers can report and stop in one statement. It overwrites error_, so
    // a caller must return at once after a failed step, or a later fault would hide the first one.
    bool fail(const toml::source_position& at, const std::string& reason) {
        error_ = file_.fileName_ + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": " + reason;
        return false;
    }

    // Where byte `offset` of the text in `node` stands in the file: exactly
    // when the text is written on one line as it reads (no escapes), else
    // the text's own place.
    toml::source_position placeInText(const toml::node& node, std::size_t offset) const {
        // Works backwards from the line and column in the document to a byte index in text_, then
        // compares the bytes there with the parsed value. If they differ in any way, the start of
        // the text is given instead of a guess.
        const toml::source_region& region = node.source();
        const auto* value = node.as_string();
        if (!value || region.begin.line != region.end.line) return region.begin;
        const auto continues = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
        // The line's first byte, then the opening quote by its column.
        std::size_t at = 0;
        // The line end is counted before the index moves on, so the loop stops with `at` on the
        // first byte of the wanted line.
        for (std::uint32_t line = 1; line < region.begin.line && at < text_.size(); ++at)
            if (text_[at] == '\n') ++line;
        // One round per character: a step over its first byte, then over its continuation bytes,
        // because columns count characters and `at` counts bytes.
        for (std::uint32_t column = 1; column < region.begin.column && at < text_.size(); ++column) {
            ++at;
            while (at < text_.size() && continues(text_[at])) ++at;
        }
        const std::string& content = value->get();
        // Where the closing quote must stand if the value is written just as it reads. With the
        // opening quote at byte 13 and the content a+b, the content fills bytes 14 to 16 and the
        // closing quote is byte 17.
        const std::size_t close = at + 1 + content.size();
        // An escape makes the written form longer than the value, so either the closing quote or
        // the content does not match and the text's start is used. The length test comes first
        // because the indexing after it needs it. An offset equal to the content's length is
        // allowed and names the closing quote.
        if (close >= text_.size() || (text_[at] != '"' && text_[at] != '\'') || text_[close] != text_[at] ||
            text_.substr(at + 1, content.size()) != content || offset > content.size())
            return region.begin;
        toml::source_position place = region.begin;
        ++place.column;  // past the quote
        // Turns the byte offset into columns. With the opening quote in column 14 and the content
        // é+b, byte offset 3 passes two characters, and 15 + 2 gives column 17, where the b
        // stands.
        for (std::size_t k = 0; k < offset; ++k)
            if (!continues(content[k])) ++place.column;
        return place;
    }

    // The text of `node` as an expression: kept, and checked now so that a
    // fault is named where it stands in the file.
    bool expressionOf(const toml::node& node, const char*& out) {
        // The limit is that of the whole file, so an expression has in effect no length limit of
        // its own.
        if (!textOf(node, ProfileFile::kMaxFileSize, out)) return false;
        // Compiled only for the check: the program is dropped on return, and what the rule keeps
        // is the text.
        RuleExpression program;
        std::size_t column = 0;
        std::string reason;
        // The compiler's column is taken as a byte position counted from 1, so column 1 is offset
        // 0. A column left at 0 would wrap to a huge offset, which placeInText answers with the
        // start of the text.
        if (!program.compile(out, column, reason)) return fail(placeInText(node, column - 1), reason);
        return true;
    }

    // Refuses keys the format does not know (a misspelt key would otherwise
    // be left out without a word).
    bool onlyKeys(const toml::table& t, std::initializer_list<std::string_view> known) {
        // The fault is placed at the key, not at its value. toml++ keeps a table sorted by key, so
        // of several unknown keys the one named is the first by spelling, not the first in the
        // file.
        for (auto&& [key, node] : t) {
            bool found = false;
            for (std::string_view k : known) found = found || key.str() == k;
            if (!found) return fail(key.source(), "unknown key " + quoted(key.str()));
        }
        return true;
    }

    // A key that is not there has no place of its own, so the message points at the table that
    // lacks it.
    bool missing(const toml::table& t, std::string_view key) {
        return fail(t.source(), "missing key " + quoted(key));
    }

    // The common entry for texts that are kept: on success `out` points at a copy owned by the
    // file, on failure it is untouched. An empty text passes; callers that cannot use one test for
    // it themselves.
    bool textOf(const toml::node& node, std::size_t maxLength, const char*& out) {
        const auto* s = node.as_string();
        if (!s) return fail(node.source(), "expected a text in quotes");
        const std::string& text = s->get();
        if (text.size() > maxLength)
            return fail(node.source(), "text longer than " + std::to_string(maxLength) + " bytes");
        // The values are handed on as C strings, so a zero character written as an escape would
        // cut a text short without notice. Tabs and line ends are refused by the same test. The
        // cast keeps the bytes of non-ASCII characters, negative in a signed char, from counting
        // as control characters.
        for (char c : text)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                return fail(node.source(), "control character in a text");
        // The parsed document ends with ProfileFile::parse, so a pointer into it would not last.
        out = file_.keep(text);
        return true;
    }

    // Needs the key to be there and its text to hold at least one character.
    bool requireText(const toml::table& t, std::string_view key, std::size_t maxLength, const char*& out) {
        const toml::node* node = t.get(key);
        if (!node) return missing(t, key);
        if (!textOf(*node, maxLength, out)) return false;
        if (!*out) return fail(node->source(), quoted(key) + " is empty");
        return true;
    }

    // As with the other optional readers, a missing key is no fault and leaves `out` at the value
    // it came with, which is how defaults work. An empty text is accepted here.
    bool optionalText(const toml::table& t, std::string_view key, std::size_t maxLength, const char*& out) {
        const toml::node* node = t.get(key);
        return !node || textOf(*node, maxLength, out);
    }

    bool optionalBool(const toml::table& t, std::string_view key, bool& out) {
        const toml::node* node = t.get(key);
        if (!node) return true;
        const auto* b = node->as_boolean();
        if (!b) return fail(node->source(), "expected true or false");
        out = b->get();
        return true;
    }

    // The range is tested on the 64-bit value before the cast, so nothing is cut off without
    // notice. The caller must give limits that T can hold.
    template <class T>
    bool integerOf(const toml::node& node, std::int64_t lowest, std::int64_t highest, T& out) {
        const auto* i = node.as_integer();
        if (!i) return fail(node.source(), "expected a whole number");
        const std::int64_t v = i->get();
        if (v < lowest || v > highest)
            return fail(node.source(), "value " + std::to_string(v) + " out of range " + std::to_string(lowest) +
                                           " to " + std::to_string(highest));
        out = static_cast<T>(v);
        return true;
    }

    // A whole number that fits in T.
    template <class T>
    bool optionalInteger(const toml::table& t, std::string_view key, T& out) {
        // The limits come from the type of the field: for an 8-bit unsigned field 255 passes and
        // 256 is refused. T must not be an unsigned 64-bit type, whose highest value would not
        // survive the cast to a signed one.
        const toml::node* node = t.get(key);
        return !node || integerOf(*node, static_cast<std::int64_t>(std::numeric_limits<T>::lowest()),
                                  static_cast<std::int64_t>(std::numeric_limits<T>::max()), out);
    }

    // For fields whose allowed values are narrower than their type, such as a size of 1 to 4.
    template <class T>
    bool optionalInteger(const toml::table& t, std::string_view key, std::int64_t lowest, std::int64_t highest,
                         T& out) {
        const toml::node* node = t.get(key);
        return !node || integerOf(*node, lowest, highest, out);
    }

    // The test for the key is needed because optionalInteger takes a missing one for success.
    template <class T>
    bool requireInteger(const toml::table& t, std::string_view key, T& out) {
        if (!t.get(key)) return missing(t, key);
        return optionalInteger(t, key, out);
    }

    // A finite number, whole or with a fraction.
    bool optionalNumber(const toml::table& t, std::string_view key, double& out) {
        const toml::node* node = t.get(key);
        if (!node) return true;
        double v = 0;
        if (const auto* i = node->as_integer())
            v = static_cast<double>(i->get());
        else if (const auto* f = node->as_floating_point())
            v = f->get();
        else
            return fail(node->source(), "expected a number");
        // TOML can write inf and nan as numbers, and nan would slip through later comparisons such
        // as minimum above maximum.
        if (!std::isfinite(v)) return fail(node->source(), "the number must be finite");
        out = v;
        return true;
    }

    // Starts from the value `out` already holds, so a missing key gives that value back unchanged.
    // That default must be finite: an infinite one would reach the message below, which
    // dereferences the key's node.
    bool optionalFloat(const toml::table& t, std::string_view key, float& out) {
        double v = out;
        if (!optionalNumber(t, key, v)) return false;
        if (std::fabs(v) > std::numeric_limits<float>::max())
            return fail(t.get(key)->source(), "number out of range of a 32-bit float");
        out = static_cast<float>(v);
        return true;
    }

    // Looks a word up in a table of names and numbers. If it is not there, the message lists the
    // table's names in their order, so a new table entry shows up in the message by itself.
    template <class Table, class T>
    bool wordOf(const toml::node& node, const Table& table, const char* what, T& out) {
        const auto* s = node.as_string();
        if (!s) return fail(node.source(), std::string("expected ") + what + " in quotes");
        if (!valueOf(table, s->get(), out)) {
            std::string known;
            for (const auto& entry : table) known += (known.empty() ? "" : ", ") + std::string(entry.name);
            return fail(node.source(), std::string("unknown ") + what + " " + quoted(s->get()) + " (known: " + known +
                                           ")");
        }
        return true;
    }

    template <class Table, class T>
    bool optionalWord(const toml::table& t, std::string_view key, const Table& table,
                      const char* what, T& out) {
        const toml::node* node = t.get(key);
        return !node || wordOf(*node, table, what, out);
    }

    // A list of words whose numbers are or'ed together.
    template <class Table, class T>
    bool optionalBits(const toml::table& t, std::string_view key, const Table& table,
                      const char* what, T& out) {
        // An empty list is valid and sets 0, which differs from leaving the key out: then the
        // default stays.
        const toml::node* node = t.get(key);
        if (!node) return true;
        const auto* list = node->as_array();
        if (!list) return fail(node->source(), std::string("expected a list of ") + what + "s");
        T bits = 0;
        for (const toml::node& item : *list) {
            T bit{};
            if (!wordOf(item, table, what, bit)) return false;
            // Words worth 1 and 4 give 5; a second word worth 4 then meets a bit that is already
            // set. The test also refuses two different words that share a bit, so the entries of
            // such a table must not overlap.
            if (bits & bit) return fail(item.source(), std::string("duplicate ") + what);
            bits = static_cast<T>(bits | bit);
        }
        // Written only after the whole list has passed, so a faulty list leaves `out` as it was.
        out = bits;
        return true;
    }

    bool tokenOf(const toml::node& node, std::uint32_t& out) {
        const auto* s = node.as_string();
        if (!s) return fail(node.source(), "expected a token name in quotes");
        const int token = token_index(s->get().c_str());
        // Index 0 is refused along with negative results. That leaves 0 free to mean that no token
        // was named, which rule() relies on when it looks for a missing when-token.
        if (token <= 0) return fail(node.source(), "unknown token " + quoted(s->get()));
        out = static_cast<std::uint32_t>(token);
        return true;
    }

    bool requireToken(const toml::table& t, std::string_view key, std::uint32_t& out) {
        const toml::node* node = t.get(key);
        if (!node) return missing(t, key);
        return tokenOf(*node, out);
    }

    bool optionalToken(const toml::table& t, std::string_view key, std::uint32_t& out) {
        const toml::node* node = t.get(key);
        return !node || tokenOf(*node, out);
    }

    // 0 (any), 9 (Flight Simulator 2004) or 10 (the SimConnect simulators).
    bool generation(const toml::table& t, std::string_view key, int& out) {
        const toml::node* node = t.get(key);
        if (!node) return true;
        int v = 0;
        // The range comes first so that the value fits an int; the numbers in the gaps between the
        // known generations are refused after it.
        if (!integerOf(*node, 0, kXPlaneGeneration, v)) return false;
        if (v != 0 && v != 9 && v != 10 && v != kXPlaneGeneration)
            return fail(node->source(), "generation must be 0, 9, 10 or " + std::to_string(kXPlaneGeneration));
        out = v;
        return true;
    }

    bool textList(const toml::table& t, std::string_view key, std::size_t maxLength,
                  std::span<const char* const>& out) {
        const toml::node* node = t.get(key);
        if (!node) return true;
        const auto* list = node->as_array();
        if (!list) return fail(node->source(), "expected a list of texts");
        std::vector<const char*> names;
        for (const toml::node& item : *list) {
            const char* text = nullptr;
            if (!textOf(item, maxLength, text)) return false;
            names.push_back(text);
        }
        // The span refers to the elements of the vector now held in nameLists_, not to the local
        // one. That inner vector must not be changed afterwards, or the span would be left
        // pointing at freed memory.
        out = file_.nameLists_.emplace_back(std::move(names));
        return true;
    }

    bool titleSimulators(const toml::table& t) {
        const toml::node* node = t.get("title-simulators");
        if (!node) return true;
        const auto* list = node->as_array();
        if (!list) return fail(node->source(), "expected a list of simulators");
        // The order in the file is kept, and a simulator named twice is stored twice.
        for (const toml::node& item : *list) {
            Simulator s{};
            if (!wordOf(item, std::span(kSimulatorNames), "simulator", s)) return false;
            file_.titleSimulators_.push_back(s);
        }
        file_.data_.titleSimulators = file_.titleSimulators_;
        return true;
    }

    // Calls `each` for every table of the array of tables `key`.
    template <class Each>
    bool tablesOf(const toml::table& root, std::string_view key, Each each) {
        // The callback reports its own faults and stops the walk by returning false. A single
        // [set] in place of [[set]] is a table and not an array, so it gets the message of
        // itemsOf.
        return itemsOf(root, key, [&](const toml::node& item) {
            const auto* t = item.as_table();
            return t ? each(*t) : fail(item.source(), "expected [[" + std::string(key) + "]] tables");
        });
    }

    // Rows ------------------------------------------------------------------

    bool offsetAction(const toml::node& node, OffsetAction& out) {
        const auto* t = node.as_table();
        if (!t) return fail(node.source(), "expected { operation = ..., address = ... } or a stepping table");
        // The presence of "operation" alone picks the format. A table with only an address is
        // therefore judged as a stepping table and reported as having the unknown key 'address'.
        if (t->get("operation")) {
            if (!onlyKeys(*t, {"operation", "address", "size", "operand"})) return false;
            out.mode = kModeOperation;
            if (!optionalWord(*t, "operation", std::span(kOperationNames), "operation", out.operation)) return false;
            // Tested by hand because optionalInteger would accept the gap and leave the default
            // address in place. The same goes for read and write in a stepping table.
            if (!t->get("address")) return missing(*t, "address");
            return optionalInteger(*t, "address", out.address) && optionalInteger(*t, "size", 1, 4, out.size) &&
                   optionalInteger(*t, "operand", out.operand);
        }
        if (!onlyKeys(*t, {"read", "write", "size", "type", "step", "minimum", "maximum", "wrap"})) return false;
        out.mode = kModeStepping;
        bool wrap = false;
        if (!t->get("read")) return missing(*t, "read");
        if (!t->get("write")) return missing(*t, "write");
        // The chain stops at the first false, so the message set by that step is not overwritten
        // by a later one.
        if (!(optionalInteger(*t, "read", out.readAddress) && optionalInteger(*t, "write", out.writeAddress) &&
              optionalInteger(*t, "size", 1, 4, out.size) &&
              optionalWord(*t, "type", std::span(kStepTypeNames), "value type", out.valueType) &&
              optionalFloat(*t, "step", out.step) && optionalFloat(*t, "minimum", out.minimum) &&
              optionalFloat(*t, "maximum", out.maximum) && optionalBool(*t, "wrap", wrap)))
            return false;
        // Defaults take part too: a table that gives only one of the two limits is compared with
        // the default of the other.
        if (out.minimum > out.maximum) return fail(t->source(), "minimum above maximum");
        out.wrap = wrap ? 1 : 0;
        return true;
    }

    bool keystroke(const toml::node& node, std::uint32_t& virtualKey) {
        // Quotes change the meaning: "7" is the key with the digit 7 and gives code 55, while a
        // bare 7 is key code 7.
        if (const auto* s = node.as_string()) {
            const std::string& key = s->get();
            const bool letterOrDigit = key.size() == 1 && ((key[0] >= 'A' && key[0] <= 'Z') || (key[0] >= '0' && key[0] <= '9'));
            if (!letterOrDigit) return fail(node.source(), "a key is one capital letter or digit, or a key code");
            // On Windows the virtual-key codes of capital letters and digits are their ASCII
            // codes, so "G" gives 71. Small letters are refused because their ASCII codes belong
            // to other keys.
            virtualKey = static_cast<unsigned char>(key[0]);
            return true;
        }
        return integerOf(node, 0, 255, virtualKey);
    }

    // An X-Plane dataref as X-Plane spells it: "sim/.../name", or "sim/.../name[3]"
    // for an element of an array.
    bool dataref(const toml::node& node, DatarefName& out) {
        const char* text = nullptr;
        if (!textOf(node, 255, text)) return false;
        std::string path = text;
        // -1 stands for a dataref written without an element.
        out.index = -1;
        // For sim/a/b[12] the bracket is at 7 and the length is 11, so the digits are the 11 - 7 -
        // 2 = 2 characters from position 8. If the text ends with the bracket the count wraps, but
        // the piece is empty and the test of the last character refuses the text.
        if (const std::size_t open = path.find('['); open != std::string::npos) {
            const std::string digits = path.substr(open + 1, path.size() - open - 2);
            if (path.back() != ']' || digits.empty() || digits.size() > 4 ||
                digits.find_first_not_of("0123456789") != std::string::npos)
                return fail(node.source(), "a dataref's element is written [0] to [9999] at its end");
            // At most four digits have passed the test, so the value is 9999 at most, which stoi
            // can read and 16 bits can hold.
            out.index = static_cast<std::int16_t>(std::stoi(digits));
            path.erase(open);
        }
        // Runs after the element has been cut off, so a text that is only [3] is found empty here,
        // and a stray closing bracket or a space is refused.
        if (path.empty() || path.find_first_of(" []") != std::string::npos)
            return fail(node.source(), "expected a dataref such as \"sim/cockpit2/autopilot/heading_dial_deg_mag_pilot\"");
        // Kept anew because the path without its element is not the text that textOf has stored.
        out.path = file_.keep(path);
        return true;
    }

    // A name the simulator knows after a letter and ':' ("L:", "B:"), written
    // with or without them; `example` says what was expected.
    bool prefixedName(const toml::node& node, char letter, std::size_t longest, const char* example,
                      const char*& out) {
        const char* text = nullptr;
        if (!textOf(node, 255, text)) return false;
        std::string name = text;
        // `letter` must be a capital; this gives its small form, which is accepted as well.
        const char lower = static_cast<char>(letter - 'A' + 'a');
        // Takes off one prefix at most, so L:FOO, l:FOO and FOO all end up as FOO. The length
        // limit below then counts the name alone: with a limit of 63, B: and 63 more characters
        // pass.
        if (name.size() >= 2 && (name[0] == letter || name[0] == lower) && name[1] == ':') name.erase(0, 2);
        if (name.empty() || name.size() > longest || name.find_first_of(" ,;") != std::string::npos)
            return fail(node.source(), std::string("expected ") + example);
        out = file_.keep(name);
        return true;
    }
    bool localVariable(const toml::node& node, const char*& out) {
        return prefixedName(node, 'L', 255, "a local variable such as \"L:SWITCH_LIGHTS\"", out);
    }
    // The aircraft lists its input events with names of up to 63 characters.
    bool inputEvent(const toml::node& node, const char*& out) {
        return prefixedName(node, 'B', 63, "an input event of up to 63 characters such as \"B:LIGHTING_LANDING_1\"",
                            out);
    }

    // "#69632": an add-on's event by its number, from kFirstAddOnEvent on.
    bool numberedEvent(const toml::node& node, const std::string& name, std::uint32_t& out) {
        // The caller has already found the # at the start, so there is at least one character to
        // drop.
        const std::string digits = name.substr(1);
        if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos ||
            std::stoull(digits) < kFirstAddOnEvent || std::stoull(digits) > 0xFFFFFFFFull)
            return fail(node.source(), "an add-on event is written \"#" + std::to_string(kFirstAddOnEvent) +
                                           "\" or a higher number");
        // The order of the tests above matters: stoull throws on a text without digits, so the
        // digits are checked first. Ten digits are enough for 4294967295 and too few to overflow
        // 64 bits, so larger numbers are still caught by the comparison.
        out = static_cast<std::uint32_t>(std::stoull(digits));
        return true;
    }

    // Up to five numbers an event carries, each what fits in 32 bits.
    bool eventParameters(const toml::node& node, EventAction& event) {
        const auto* list = node.as_array();
        if (!list) return fail(node.source(), "expected a list of numbers [a, b, ...]");
        // The upper limit is also what bounds the index into event.parameters below, so it must
        // not exceed the room in that array.
        if (list->empty() || list->size() > static_cast<std::size_t>(kMaxEventParameters))
            return fail(node.source(), "an event carries 1 to " + std::to_string(kMaxEventParameters) + " parameters");
        for (std::size_t i = 0; i < list->size(); ++i) {
            std::int64_t v = 0;
            // Signed and unsigned 32-bit values are both welcome, from -2147483648 to 4294967295.
            // They share one stored form: -1 and 4294967295 both end up as 0xFFFFFFFF.
            if (!integerOf((*list)[i], std::numeric_limits<std::int32_t>::lowest(),
                           std::numeric_limits<std::uint32_t>::max(), v))
                return false;
            event.parameters[i] = static_cast<std::uint32_t>(v);
        }
        // Set only when every number has been stored, so the count never covers an entry that was
        // not read.
        event.parameterCount = static_cast<std::uint8_t>(list->size());
        return true;
    }

    // Reads the token, insists on one action, then lets the key of that action fill its part of
    // the row. Keys that only add to an action are refused when their action is absent, so they
    // cannot be ignored unnoticed. The row is added only when all of it has passed.
    bool inputRow(const toml::node& node, std::vector<InputRow>& rows) {
        const auto* t = node.as_table();
        if (!t) return fail(node.source(), "expected an input row { token = ..., ... }");
        if (!onlyKeys(*t, {"token", "position", "event", "parameter", "fsuipc", "memory", "keystroke", "modifiers",
                           "command", "value", "text", "module", "xplane-command", "dataref", "on", "off", "scale",
                           "lvar", "input-event", "parameters"}))
            return false;
        InputRow row;
        if (!requireToken(*t, "token", row.token) || !optionalInteger(*t, "position", 0, 1, row.position)) return false;
        // Counted before anything else is read: since just one of these keys is present, only one
        // of the blocks below sets actionKind. A new kind of action must be added here, to the
        // known keys and to the message.
        int actions = 0;
        for (const char* key : {"event", "fsuipc", "memory", "keystroke", "command", "module", "xplane-command",
                                "dataref", "lvar", "input-event"})
            actions += t->get(key) ? 1 : 0;
        if (actions != 1)
            return fail(t->source(), "an input row does one thing: event, fsuipc, memory, keystroke, command, module, "
                                     "xplane-command, dataref, lvar or input-event");
        if (const toml::node* command = t->get("xplane-command")) {
            row.actionKind = kActionCommand;
            if (!textOf(*command, 255, row.command)) return false;
            if (!*row.command) return fail(command->source(), "the X-Plane command is empty");
        }
        // Datarefs, local variables and input events share the three numbers in row.write; a
        // number that is not given keeps its default there.
        if (const toml::node* written = t->get("dataref")) {
            row.actionKind = kActionDataref;
            if (!dataref(*written, row.dataref) || !optionalFloat(*t, "on", row.write.on) ||
                !optionalFloat(*t, "off", row.write.off) || !optionalFloat(*t, "scale", row.write.scale))
                return false;
        } else if (const toml::node* written = t->get("lvar")) {
            row.actionKind = kActionLocalVariable;
            if (!localVariable(*written, row.localVariable) || !optionalFloat(*t, "on", row.write.on) ||
                !optionalFloat(*t, "off", row.write.off) || !optionalFloat(*t, "scale", row.write.scale))
                return false;
        } else if (const toml::node* written = t->get("input-event")) {
            row.actionKind = kActionInputEvent;
            if (!inputEvent(*written, row.inputEvent) || !optionalFloat(*t, "on", row.write.on) ||
                !optionalFloat(*t, "off", row.write.off) || !optionalFloat(*t, "scale", row.write.scale))
                return false;
        } else if (t->get("on") || t->get("off") || t->get("scale")) {
            return fail(t->source(), "'on', 'off' and 'scale' belong to a dataref, lvar or input-event row");
        }
        if (const toml::node* event = t->get("event")) {
            row.actionKind = kActionSimEvent;
            const auto* name = event->as_string();
            if (!name) return fail(event->source(), "expected a simulator event name in quotes");
            // A leading # means a number and skips the name table. An empty text does not match
            // and goes on to the name lookup.
            if (name->get().rfind('#', 0) == 0) {
                if (!numberedEvent(*event, name->get(), row.event.controlNumber)) return false;
            } else {
                const int index = findSimEventByName(name->get().c_str());
                if (index < 0) return fail(event->source(), "unknown simulator event " + quoted(name->get()));
                // The row stores the event's control number and not its index in kSimEvents, so it
                // has the same form as an event given by number.
                row.event.controlNumber = kSimEvents[index].controlNumber;
            }
            if (!optionalInteger(*t, "parameter", row.event.eventParameter)) return false;
            // A single parameter and a list are stored in different fields of the event, so giving
            // both would leave open which one counts.
            if (const toml::node* parameters = t->get("parameters")) {
                if (t->get("parameter"))
                    return fail(parameters->source(), "'parameter' and 'parameters' do not go together");
                if (!eventParameters(*parameters, row.event)) return false;
            }
        } else if (t->get("parameter")) {
            return fail(t->get("parameter")->source(), "'parameter' belongs to an event row");
        } else if (t->get("parameters")) {
            return fail(t->get("parameters")->source(), "'parameters' belongs to an event row");
        }
        // This and the memory action use the same table format and the same field row.offset; only
        // actionKind tells them apart afterwards.
        if (const toml::node* offset = t->get("fsuipc")) {
            row.actionKind = kActionFSUIPC;
            if (!offsetAction(*offset, row.offset)) return false;
        }
        if (const toml::node* offset = t->get("memory")) {
            row.actionKind = kActionSimMemory;
            if (!offsetAction(*offset, row.offset)) return false;
        }
        if (const toml::node* key = t->get("keystroke")) {
            row.actionKind = kActionKeystroke;
            if (!keystroke(*key, row.keystroke.virtualKey)) return false;
            if (!optionalBits(*t, "modifiers", std::span(kModifierNames), "modifier", row.keystroke.modifiers))
                return false;
        } else if (t->get("modifiers")) {
            return fail(t->get("modifiers")->source(), "'modifiers' belongs to a keystroke row");
        }
        if (t->get("command")) {
            // The number is taken as it stands, because the [[command]] tables are read after the
            // sets.
            row.actionKind = kActionProfile;
            if (!optionalInteger(*t, "command", row.profile.number) || !optionalInteger(*t, "value", row.profile.value) ||
                !optionalText(*t, "text", 255, row.profile.text))
                return false;
        } else if (t->get("value") || t->get("text")) {
            return fail(t->source(), "'value' and 'text' belong to a command row");
        }
        if (const toml::node* variable = t->get("module")) {
            row.actionKind = kActionModule;
            if (!textOf(*variable, 255, row.variableName)) return false;
            if (!*row.variableName) return fail(variable->source(), "the module variable's name is empty");
        }
        rows.push_back(row);
        return true;
    }

    // An output row; its `expression` becomes an expression rule on its
    // token in `shorthand`.
    bool outputRow(const toml::node& node, std::vector<OutputRow>& rows, std::vector<OutputRule>& shorthand) {
        const auto* t = node.as_table();
        if (!t) return fail(node.source(), "expected an output row { token = ..., ... }");
        if (!onlyKeys(*t, {"token", "variable", "fsuipc", "memory", "source", "block", "flags", "size", "parameter",
                           "dataref", "rate", "expression", "lvar", "input-event"}))
            return false;
        OutputRow row;
        if (!requireToken(*t, "token", row.token)) return false;
        // Unlike an input row, an output row may name none of these; it then keeps the default
        // source kind of OutputRow.
        int sources = 0;
        for (const char* key : {"variable", "fsuipc", "memory", "source", "dataref", "lvar", "input-event"})
            sources += t->get(key) ? 1 : 0;
        if (sources > 1)
            return fail(t->source(), "an output row has one source: variable, fsuipc, memory, dataref, lvar, "
                                     "input-event or source");
        if (const toml::node* read = t->get("lvar")) {
            row.sourceKind = kSourceLocalVariable;
            if (!localVariable(*read, row.localVariable)) return false;
        }
        if (const toml::node* read = t->get("input-event")) {
            row.sourceKind = kSourceInputEvent;
            if (!inputEvent(*read, row.inputEvent)) return false;
        }
        if (const toml::node* read = t->get("dataref")) {
            row.sourceKind = kSourceDataref;
            // The rate is part of the dataref entry, so it is read into the same field and refused
            // for other sources.
            if (!dataref(*read, row.dataref) || !optionalInteger(*t, "rate", 0, 100, row.dataref.rate)) return false;
        } else if (t->get("rate")) {
            return fail(t->get("rate")->source(), "'rate' belongs to a dataref row");
        }
        if (const toml::node* variable = t->get("variable")) {
            row.sourceKind = kSourceSimVariable;
            const auto* name = variable->as_string();
            if (!name) return fail(variable->source(), "expected a simulator variable name in quotes");
            // The name is needed only for the lookup; what the row keeps is the variable's number,
            // in the field that holds an address for the fsuipc and memory sources.
            const SimVariable* v = findSimVariableByName(name->get().c_str());
            if (!v) return fail(variable->source(), "unknown simulator variable " + quoted(name->get()));
            row.address = v->number;
        } else if (t->get("fsuipc")) {
            row.sourceKind = kSourceFSUIPC;
            if (!optionalInteger(*t, "fsuipc", row.address)) return false;
        } else if (t->get("memory")) {
            row.sourceKind = kSourceSimMemory;
            if (!optionalInteger(*t, "memory", row.address)) return false;
        } else if (const toml::node* source = t->get("source")) {
            // Only the sources that need no address are written this way.
            if (!wordOf(*source, std::span(kSourceNames), "source", row.sourceKind)) return false;
            // The word table knows more sources than may be written this way, so the result is
            // narrowed to these three. The others would leave row.address at its default.
            if (row.sourceKind != kSourceProfile && row.sourceKind != kSourceLocal && row.sourceKind != kSourceLocalBytes)
                return fail(source->source(), "this source is written as its own key with its address");
        }
        // The two local sources cannot do without a block, so its absence is a fault for them
        // alone. Within the block only the number must be given.
        if (const toml::node* block = t->get("block")) {
            const auto* b = block->as_table();
            if (!b) return fail(block->source(), "expected { number = ..., offset = ..., length = ... }");
            if (!onlyKeys(*b, {"number", "offset", "length"}) || !requireInteger(*b, "number", row.local.block) ||
                !optionalInteger(*b, "offset", row.local.offset) || !optionalInteger(*b, "length", row.local.length))
                return false;
        } else if (row.sourceKind == kSourceLocal || row.sourceKind == kSourceLocalBytes) {
            return missing(*t, "block");
        }
        // Size 0 is allowed here, whereas the sizes in an input row's offset table start at 1.
        if (!optionalBits(*t, "flags", std::span(kFlagNames), "flag", row.flags) ||
            !optionalInteger(*t, "size", 0, 4, row.size) || !optionalNumber(*t, "parameter", row.parameter))
            return false;
        if (const toml::node* expression = t->get("expression")) {
            // Equal to writing { on = the row's token, kind = "expression", expression = ... }
            // under rules, with the remaining fields of the rule at their defaults.
            OutputRule rule{.on = row.token, .kind = RuleKind::Expression};
            if (!expressionOf(*expression, rule.expression)) return false;
            shorthand.push_back(rule);
        }
        rows.push_back(row);
        return true;
    }

    bool rule(const toml::node& node, std::vector<OutputRule>& rules) {
        const auto* t = node.as_table();
        if (!t) return fail(node.source(), "expected a rule { on = ..., kind = ..., ... }");
        if (!onlyKeys(*t, {"on", "kind", "from", "to", "a", "b", "when", "when-token", "when-value", "only-known",
                           "expression"}))
            return false;
        OutputRule r;
        // A kind has to be written: optionalWord would accept its absence and leave the default
        // kind in place.
        if (!t->get("kind")) return missing(*t, "kind");
        if (!requireToken(*t, "on", r.on) ||
            !optionalWord(*t, "kind", std::span(kRuleKindNames), "rule kind", r.kind) ||
            !optionalToken(*t, "from", r.from) || !optionalToken(*t, "to", r.to) || !optionalNumber(*t, "a", r.a) ||
            !optionalNumber(*t, "b", r.b) || !optionalWord(*t, "when", std::span(kRuleWhenNames), "condition", r.when) ||
            !optionalToken(*t, "when-token", r.whenToken) || !optionalNumber(*t, "when-value", r.whenValue) ||
            !optionalBool(*t, "only-known", r.onlyKnown))
            return false;
        // Tested on the final value, so it also catches a missing b if the default is 0. It must
        // come after the fields have been read.
        if (r.kind == RuleKind::Scale && r.b == 0) return fail(t->source(), "a scale rule divides by b, which is 0");
        if (const toml::node* expression = t->get("expression")) {
            // Checked in both directions: an expression needs the fitting kind, and that kind
            // needs an expression.
            if (r.kind != RuleKind::Expression)
                return fail(expression->source(), "'expression' belongs to a rule of kind \"expression\"");
            if (!expressionOf(*expression, r.expression)) return false;
        } else if (r.kind == RuleKind::Expression) {
            return missing(*t, "expression");
        }
        // Only these two conditions look at another token. A when-token of 0 means none was given,
        // since tokenOf never yields 0.
        const bool namesToken = r.when == RuleWhen::TokenIs || r.when == RuleWhen::TokenIsNot;
        if (namesToken && r.whenToken == 0) return missing(*t, "when-token");
        rules.push_back(r);
        return true;
    }

    template <class Each>
    bool itemsOf(const toml::table& t, std::string_view key, Each each) {
        // A missing key counts as an empty list. The walk ends at the first item its callback
        // refuses, whose message is then already set.
        const toml::node* node = t.get(key);
        if (!node) return true;
        const auto* list = node->as_array();
        if (!list) return fail(node->source(), "expected a list [ ... ]");
        for (const toml::node& item : *list)
            if (!each(item)) return false;
        return true;
    }

    // Collects the rows in local vectors first and moves them into the file's storage near the
    // end. Repeated tokens are refused among output rows only; several input rows may share a
    // token.
    bool rowSet(const toml::table& t) {
        if (!onlyKeys(t, {"name", "inputs", "outputs", "rules", "copy"})) return false;
        RowSet set;
        if (!requireText(t, "name", 63, set.name)) return false;
        // Compared as string views, that is by content: comparing the pointers would not find
        // equal names, as each is kept as its own string. Names must be unique because layouts and
        // copies refer to sets by name.
        for (const RowSet& other : file_.sets_)
            if (std::string_view(other.name) == set.name)
                return fail(t.get("name")->source(), "duplicate row set " + quoted(set.name));
        std::vector<InputRow> inputs;
        std::vector<OutputRow> outputs;
        // The rows' own expressions run before the set's rules.
        std::vector<OutputRule> rules;
        if (!itemsOf(t, "inputs", [&](const toml::node& n) { return inputRow(n, inputs); })) return false;
        if (!itemsOf(t, "outputs", [&](const toml::node& n) { return outputRow(n, outputs, rules); })) return false;
        if (!itemsOf(t, "rules", [&](const toml::node& n) { return rule(n, rules); })) return false;
        // Only a token's first output row is ever read by the rules and the
        // devices: a second one in the same set would be dead.
        const auto* outputList = t.get("outputs") ? t.get("outputs")->as_array() : nullptr;
        // outputs[i] and item i of the list belong together, because each item that passed has
        // added exactly one row. The later of the two rows is the one reported.
        for (std::size_t i = 0; i < outputs.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (outputs[i].token == outputs[j].token)
                    return fail((*outputList)[i].source(),
                                "duplicate output row for token " + quoted(token_name(outputs[i].token)));
        // Only the form of the copy is checked here. Whether the set it names exists shows in
        // tablesBuild, so a copy may name a set that stands further down in the file.
        if (const toml::node* copy = t.get("copy")) {
            const auto* c = copy->as_table();
            if (!c) return fail(copy->source(), "expected { of = ..., from-prefix = ..., to-prefix = ..., shift = ... }");
            if (!onlyKeys(*c, {"of", "from-prefix", "to-prefix", "shift", "replacing"}) ||
                !requireText(*c, "of", 63, set.copy.of) || !optionalText(*c, "from-prefix", 31, set.copy.fromPrefix) ||
                !optionalText(*c, "to-prefix", 31, set.copy.toPrefix) || !optionalInteger(*c, "shift", set.copy.shift))
                return false;
            std::vector<InputRow> replacing;
            if (!itemsOf(*c, "replacing", [&](const toml::node& n) { return inputRow(n, replacing); })) return false;
            set.copy.replacing = file_.inputRows_.emplace_back(std::move(replacing));
        }
        // The set is filled from the file's lists and not from the local vectors, whose contents
        // have been moved and which end with this call.
        set.inputs = file_.inputRows_.emplace_back(std::move(inputs));
        set.outputs = file_.outputRows_.emplace_back(std::move(outputs));
        set.rules = file_.rules_.emplace_back(std::move(rules));
        // With 255 sets stored one more is taken; with 256 the next is refused. The limit must not
        // exceed the number reserved in ProfileFile::parse, or the push below could move the sets.
        if (file_.sets_.size() >= 256) return fail(t.source(), "more than 256 row sets");
        // sets_ is reserved so that a set stays where it is (see ProfileFile::parse).
        file_.sets_.push_back(set);
        return true;
    }

    // `out` must come in empty: without the key it stays as it is, `list` is null, and only an
    // empty `out` keeps the loop from using it.
    bool setNames(const toml::table& t, std::string_view key, std::span<const char* const>& out) {
        if (!textList(t, key, 63, out)) return false;
        const auto* list = t.get(key) ? t.get(key)->as_array() : nullptr;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const toml::source_region& at = (*list)[i].source();
            bool own = false;
            // Relies on all the file's own sets having been read. The shared sets are searched
            // only when none of these has the name.
            for (const RowSet& set : file_.sets_) own = own || std::string_view(set.name) == out[i];
            if (!own && !findSharedRowSet(out[i])) return fail(at, "unknown row set " + quoted(out[i]));
            // Looks for repeats within this one list only; the same set may stand under both
            // inputs and outputs of a layout.
            for (std::size_t j = 0; j < i; ++j)
                if (std::string_view(out[j]) == out[i]) return fail(at, "row set " + quoted(out[i]) + " named twice");
        }
        return true;
    }

    // The order of layouts in the file counts: one for generation 10 followed by one for 0 passes,
    // since the second serves the simulators that are left. The other way round is refused,
    // because 0 already serves them all.
    bool layout(const toml::table& t) {
        if (!onlyKeys(t, {"generation", "inputs", "outputs", "module", "module-offset", "data-offset", "indirect",
                          "fixed-base", "pointer-from", "pointer-to"}))
            return false;
        SimulatorLayout l;
        if (!generation(t, "generation", l.generation) || !setNames(t, "inputs", l.inputSets) ||
            !setNames(t, "outputs", l.outputSets) || !optionalText(t, "module", 259, l.module) ||
            !optionalInteger(t, "module-offset", l.moduleOffset) || !optionalInteger(t, "data-offset", l.dataOffset) ||
            !optionalBool(t, "indirect", l.indirect) || !optionalInteger(t, "fixed-base", l.fixedBase) ||
            !optionalInteger(t, "pointer-from", l.pointerFrom) || !optionalInteger(t, "pointer-to", l.pointerTo))
            return false;
        // The engine takes the first layout that fits: one after a layout for
        // any simulator, or for the same generation, would never be used.
        for (const SimulatorLayout& other : file_.layouts_)
            if (other.generation == 0 || other.generation == l.generation)
                return fail(t.source(), "duplicate layout: an earlier one already serves generation " +
                                            std::to_string(l.generation));
        file_.layouts_.push_back(l);
        return true;
    }

    bool command(const toml::table& t) {
        if (!onlyKeys(t, {"number", "kind", "offset", "add-token", "divisor"})) return false;
        ProfileCommand c;
        if (!requireInteger(t, "number", c.number) ||
            !optionalWord(t, "kind", std::span(kCommandKindNames), "command kind", c.kind) ||
            !optionalInteger(t, "offset", c.offset) || !optionalToken(t, "add-token", c.addToken) ||
            !optionalInteger(t, "divisor", c.divisor))
            return false;
        // The message looks up the written key, so this depends on the default divisor in
        // ProfileCommand not being 0.
        if (c.divisor == 0) return fail(t.get("divisor")->source(), "divisor 0");
        // Rows refer to commands by number, so a number may be used once.
        for (const ProfileCommand& other : file_.commands_)
            if (other.number == c.number)
                return fail(t.get("number")->source(), "duplicate command " + std::to_string(c.number));
        file_.commands_.push_back(c);
        return true;
    }

    // Both numbers must be given. Entries are kept in file order, and an offset may occur more
    // than once.
    bool setupMinimum(const toml::table& t) {
        if (!onlyKeys(t, {"offset", "minimum"})) return false;
        SetupMinimum s;
        if (!requireInteger(t, "offset", s.offset) || !requireInteger(t, "minimum", s.minimum)) return false;
        file_.setup_.push_back(s);
        return true;
    }

    // What only the assembled tables show (a copy naming a set or token that
    // does not exist) is found now rather than when the aircraft loads.
    bool tablesBuild(const toml::table& root) {
        // Layout i in the document is layouts_[i], because each table that passed added exactly
        // one entry; that is how a fault finds its place.
        const auto& layouts = *root.get("layout")->as_array();
        for (std::size_t i = 0; i < file_.layouts_.size(); ++i) {
            // A layout for any simulator has no generation of its own to build for, so it is tried
            // as generation 10.
            const int generation = file_.layouts_[i].generation == 0 ? 10 : file_.layouts_[i].generation;
            // Built for the check only and dropped after each round.
            ProfileRows rows;
            std::string reason;
            if (!rows.build(file_.data_, generation, reason)) return fail(layouts[i].source(), reason);
        }
        return true;
    }

    ProfileFile& file_;
    // Used only by placeInText, to find the column of a fault inside an expression.
    std::string_view text_;
    std::string& error_;
};

// The pointers must hold while more texts are added, so strings_ has to be a container that leaves
// its elements in place as it grows. A short text can live inside the string object itself and
// would move with it.
const char* ProfileFile::keep(std::string text) { return strings_.emplace_back(std::move(text)).c_str(); }

// Gives the filled object, or null with `error` set; on success `error` is not touched. `text` is
// needed only during the call, and `fileName` serves for messages and need not be a file that
// exists.
std::unique_ptr<ProfileFile> ProfileFile::parse(std::string_view text, const std::string& fileName,
                                                std::string& error) {
    std::unique_ptr<ProfileFile> file(new ProfileFile);
    // Set before any reading because each message of the reader starts with it.
    file->fileName_ = fileName;
    if (text.size() > kMaxFileSize) {
        error = fileName + ":1:1: file larger than " + std::to_string(kMaxFileSize) + " bytes";
        return nullptr;
    }
    std::uint32_t line = 0, column = 0;
    std::string reason;
    // Must stay ahead of toml::parse, which is only to see text that has passed this check.
    if (firstBadByte(text, line, column, reason)) {
        error = fileName + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + reason;
        return nullptr;
    }
    // Testing failed() goes with toml++ built without exceptions; with them, parse throws and
    // returns the table itself.
    toml::parse_result parsed = toml::parse(text, fileName);
    if (parsed.failed()) {
        const toml::parse_error& e = parsed.error();
        error = fileName + ":" + std::to_string(e.source().begin.line) + ":" + std::to_string(e.source().begin.column) +
                ": " + std::string(e.description());
        return nullptr;
    }
    // Row sets are pointed at by the data; room for all is made at once.
    file->sets_.reserve(256);
    ProfileFileReader reader(*file, text, error);
    // On a fault the object goes out of scope with whatever was read so far, so a caller never
    // gets a partly filled profile.
    if (!reader.read(parsed.table())) return nullptr;
    return file;
}

// A file over the limit still gives true here, with its text cut to kMaxFileSize + 1 bytes. It is
// parse that refuses it, so the text must go through there before it is used.
bool ProfileFile::readText(const std::string& path, std::string& text, std::string& error) {
    // Binary mode keeps line ends as they are on Windows, so the bytes checked are the bytes in
    // the file.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = path + ":1:1: cannot be opened";
        return false;
    }
    // One byte more than allowed tells a file that is too large.
    text.assign(kMaxFileSize + 1, '\0');
    const std::size_t n = std::fread(text.data(), 1, text.size(), f);
    // A short count alone does not tell the end of the file from a read error, so the error flag
    // is asked, and before fclose, after which the stream may not be used.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        error = path + ":1:1: cannot be read";
        return false;
    }
    // Cuts off the zeros the buffer was filled with; left in place, they would be taken for part
    // of the profile.
    text.resize(n);
    return true;
}

// The path doubles as the name in messages. The text ends with this call, which works because the
// profile holds its own copies.
std::unique_ptr<ProfileFile> ProfileFile::read(const std::string& path, std::string& error) {
    std::string text;
    if (!readText(path, text, error)) return nullptr;
    return parse(text, path, error);
}
