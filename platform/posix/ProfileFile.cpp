/*
 * Reads and edits ini-style text held in memory, and moves that text between a string and a file.
 * Lookup and update share one path: the text is cut into lines recorded as offsets, the section's
 * range of lines is found, then each line in it is tested for the key. Because the lines are
 * offsets and not copies, an update can cut the original string at an exact byte and leave the
 * rest alone. The text functions touch no file, so a caller reads the file, updates the string and
 * writes it back.
 */
#include "platform/posix/ProfileFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

namespace platform::posix {

namespace {

// Offsets into the text, not copies. For "ab\r\n" at the start of a text, begin is 0, end is 2 and
// next is 4.
struct Line {
    std::size_t begin;    // first byte of the line
    std::size_t end;      // end of its text, before the line break
    std::size_t next;     // first byte after the line break
};

// Each line's next is the following line's begin, so the lines cover the text without gaps. Empty
// text gives no lines, and a final line feed does not start another, empty one.
std::vector<Line> splitLines(const std::string& text) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t lf = text.find('\n', pos);
        std::size_t next = lf == std::string::npos ? text.size() : lf + 1;
        std::size_t end = lf == std::string::npos ? text.size() : lf;
        // A carriage return counts as part of the break, even on a last line that has no line
        // feed; there, next lies past end although no '\n' follows.
        if (end > pos && text[end - 1] == '\r') --end;
        lines.push_back({pos, end, next});
        pos = next;
    }
    return lines;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && (isBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Folds only A to Z, independent of the locale; bytes outside ASCII must match exactly.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// The section name of a "[name]" line, or nothing for any other line.
std::optional<std::string_view> sectionName(std::string_view line) {
    line = trim(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    std::size_t close = line.find(']');
    // Without a closing bracket the rest of the line is the name, and text after the bracket is
    // ignored: "[ Net ] x" and "[Net" both give "Net".
    std::string_view name = line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1);
    return trim(name);
}

// Key part of a "key=value" line; nothing for comments and lines without '='.
std::optional<std::string_view> keyName(std::string_view line, std::size_t* equals = nullptr) {
    std::string_view t = trim(line);
    if (t.empty() || t.front() == ';') return std::nullopt;
    // The offset is taken in the untrimmed line, so callers can add it to the line's begin. In "
    // Key = 1" it is 6, while the returned name is "Key".
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    if (equals) *equals = eq;
    return trim(line.substr(0, eq));
}

struct SectionSpan {
    std::size_t header;       // index of the header line
    std::size_t firstBody;    // index of the first line after it
    std::size_t endBody;      // one past the last line of the section
};

// The first section with a matching name wins; later ones of the same name are not looked at. The
// body runs to the next header of whatever name or to the end of the text, blank lines and
// comments included. `section` must not be null, which both callers check first.
std::optional<SectionSpan> findSection(const std::string& text, const std::vector<Line>& lines,
                                       const char* section) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view l(text.data() + lines[i].begin, lines[i].end - lines[i].begin);
        auto name = sectionName(l);
        if (!name || !sameName(*name, section)) continue;
        std::size_t j = i + 1;
        while (j < lines.size() &&
               !sectionName(std::string_view(text.data() + lines[j].begin, lines[j].end - lines[j].begin)))
            ++j;
        return SectionSpan{i, i + 1, j};
    }
    return std::nullopt;
}

// The first line feed decides for the whole text. Text without one, such as a new file's, gets
// "\r\n".
std::string lineBreakOf(const std::string& text) {
    std::size_t lf = text.find('\n');
    if (lf != std::string::npos && (lf == 0 || text[lf - 1] != '\r')) return "\n";
    return "\r\n";
}

}  // namespace

std::optional<std::string> profileLookup(const std::string& text, const char* section, const char* key) {
    if (!section || !key) return std::nullopt;
    auto lines = splitLines(text);
    auto span = findSection(text, lines, section);
    if (!span) return std::nullopt;
    for (std::size_t i = span->firstBody; i < span->endBody; ++i) {
        std::string_view l(text.data() + lines[i].begin, lines[i].end - lines[i].begin);
        std::size_t eq = 0;
        auto name = keyName(l, &eq);
        if (!name || !sameName(*name, key)) continue;
        // The first matching key decides. A key with nothing after '=' yields an empty string,
        // which differs from the empty optional of an absent key.
        std::string_view value = trim(l.substr(eq + 1));
        // The length test keeps a lone quote character from being taken as both ends of a pair.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return std::string(value);
    }
    return std::nullopt;
}

std::string profileUpdate(const std::string& text, const char* section, const char* key, const char* value) {
    if (!section) return text;
    const std::string br = lineBreakOf(text);
    auto lines = splitLines(text);
    auto span = findSection(text, lines, section);

    if (!key) {  // remove the whole section
        if (!span) return text;
        std::size_t from = lines[span->header].begin;
        // The cut ends where the next header begins, so blank lines and comments before that
        // header go with the removed section.
        std::size_t to = span->endBody < lines.size() ? lines[span->endBody].begin : text.size();
        return text.substr(0, from) + text.substr(to);
    }

    if (span) {
        // Starting at the header puts the first key of an empty section directly below it.
        std::size_t lastContent = span->header;
        for (std::size_t i = span->firstBody; i < span->endBody; ++i) {
            std::string_view l(text.data() + lines[i].begin, lines[i].end - lines[i].begin);
            if (!trim(l).empty()) lastContent = i;
            std::size_t eq = 0;
            auto name = keyName(l, &eq);
            if (!name || !sameName(*name, key)) continue;
            if (!value)  // remove the key's line
                return text.substr(0, lines[i].begin) + text.substr(lines[i].next);
            // Replace what follows '=' up to the line break; the key keeps its spelling.
            std::size_t from = lines[i].begin + eq + 1;
            return text.substr(0, from) + value + text.substr(lines[i].end);
        }
        if (!value) return text;
        // New key after the section's last non-blank line.
        const Line& after = lines[lastContent];
        std::string insert = std::string(key) + "=" + value + br;
        // A last line without a line feed (a bare carriage return is none) gets
        // one first: the new key starts a line of its own.
        if (after.next == after.end || text[after.next - 1] != '\n') insert = br + insert;
        return text.substr(0, after.next) + insert + text.substr(after.next);
    }

    if (!value) return text;
    std::string result = text;
    // The new section's header has to start a line of its own, so an unfinished last line is ended
    // first.
    if (!result.empty() && result.back() != '\n') result += br;
    result += "[" + std::string(section) + "]" + br + key + "=" + value + br;
    return result;
}

// An empty file is a success with empty `out`. After a read error `out` may hold the part read so
// far, so use it only when the result is true.
bool readWholeFile(const char* path, std::string& out) {
    out.clear();
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[8192];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            close(fd);
            return false;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return true;
}

bool replaceWholeFile(const char* path, const std::string& text) {
    // The temporary file sits beside the target because rename works only within one file system.
    std::string temp = std::string(path) + ".kr-new";
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    struct stat st{};
    // An existing target's permission bits carry over to its replacement; fchmod is not subject to
    // the umask, as the mode given to open is.
    if (stat(path, &st) == 0) fchmod(fd, st.st_mode & 07777);
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t w = write(fd, text.data() + done, text.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            close(fd);
            unlink(temp.c_str());
            return false;
        }
        // write may take fewer bytes than asked, so the loop goes on from the count already
        // written.
        done += static_cast<std::size_t>(w);
    }
    // Flushing comes before the rename, so the real name is not switched to content that has yet
    // to reach the disk.
    if (fsync(fd) != 0 || close(fd) != 0) {
        unlink(temp.c_str());
        return false;
    }
    if (rename(temp.c_str(), path) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace platform::posix
