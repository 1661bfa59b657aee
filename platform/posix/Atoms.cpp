// Global atoms and registered window messages as lock-protected table files in
// the runtime folder: see platform/Atoms.h.
#include "platform/Atoms.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/posix/RuntimeFolder.h"

namespace platform {

namespace {

// Both tables hand out numbers from this range; zero lies outside it and can therefore mean
// failure.
constexpr std::uint32_t kFirstNumber = 0xC000;
constexpr std::uint32_t kLastNumber = 0xFFFF;

struct Entry {
    std::uint32_t number = 0;
    std::uint32_t refs = 0;
    std::string name;
};

// Case is ignored byte by byte; tolower needs the unsigned char cast because a negative char is
// outside its domain.
bool sameName(const std::string& a, const char* b) {
    std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool validName(const char* name) {
    if (!name || !*name) return false;
    return std::strlen(name) <= static_cast<std::size_t>(kMaxAtomName);
}

// One record per line: number and reference count in hex, then the name's bytes
// in hex, so that no name can break the table.
std::string encode(const std::vector<Entry>& entries) {
    std::string out;
    char head[32];
    for (const Entry& e : entries) {
        // Number C000 with two references and the name "Ab" becomes the line "C000 2 4162".
        std::snprintf(head, sizeof head, "%04X %X ", e.number, e.refs);
        out += head;
        for (unsigned char c : e.name) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", c);
            out += hex;
        }
        out += '\n';
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Lines that do not parse are dropped: a damaged table loses those names only.
std::vector<Entry> decode(const std::string& text) {
    std::vector<Entry> entries;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        unsigned number = 0, refs = 0;
        int used = 0;
        // %n is not counted in sscanf's result, so a full match gives 2. The blank before it skips
        // the separator, which leaves used at the first hex digit: 7 for "C000 2 4162".
        if (std::sscanf(line.c_str(), "%X %X %n", &number, &refs, &used) != 2 || used <= 0) continue;
        std::string hex = line.substr(static_cast<std::size_t>(used));
        if (hex.empty() || hex.size() % 2 != 0 || hex.size() / 2 > static_cast<std::size_t>(kMaxAtomName)) continue;
        Entry e{number, refs, {}};
        bool ok = number >= kFirstNumber && number <= kLastNumber;
        for (std::size_t i = 0; ok && i < hex.size(); i += 2) {
            int hi = hexValue(hex[i]), lo = hexValue(hex[i + 1]);
            // A zero byte would end the name early for callers that use C strings, so such a line
            // is refused as well.
            if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) ok = false;
            else e.name += static_cast<char>(hi << 4 | lo);
        }
        if (ok) entries.push_back(std::move(e));
    }
    return entries;
}

// Runs `change` on the table in `fileName` under an exclusive lock and writes
// the table back when it says so. False when the table cannot be used.
template <class F>
bool withTable(const char* fileName, F change) {
    std::string folder = posix::runtimeFolder();
    if (folder.empty()) return false;
    std::string path = folder + "/" + fileName;
    // No O_TRUNC here: another process may be using the table, and its content must stay until the
    // lock is held. O_NOFOLLOW refuses a symbolic link in the file's place.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    struct stat st{};
    // The checks look at the opened descriptor, so they concern the very file that is read and
    // written. flock comes last and blocks until any other holder lets go.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid() || flock(fd, LOCK_EX) != 0) {
        ::close(fd);
        return false;
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    std::vector<Entry> entries = decode(text);
    bool ok = true;
    // A callback that returns false leaves the file as it was; lookups rely on that.
    if (change(entries)) {
        std::string out = encode(entries);
        // Truncating first leaves no old tail behind a shorter table. Reading has moved the file
        // offset to the end, hence pwrite at 0: a plain write would leave a gap of zero bytes in
        // front.
        ok = ftruncate(fd, 0) == 0 && pwrite(fd, out.data(), out.size(), 0) == static_cast<ssize_t>(out.size());
    }
    flock(fd, LOCK_UN);
    ::close(fd);
    return ok;
}

// The lowest free number, 0 when the table is full.
std::uint32_t freeNumber(const std::vector<Entry>& entries) {
    // A 16-bit n would wrap from 0xFFFF to 0 and never end this loop on a full table.
    for (std::uint32_t n = kFirstNumber; n <= kLastNumber; ++n) {
        bool used = false;
        for (const Entry& e : entries)
            if (e.number == n) used = true;
        if (!used) return n;
    }
    return 0;
}

// Finds or adds `name`; with `counted` an existing name takes a reference.
std::uint32_t addName(const char* fileName, const char* name, bool counted) {
    if (!validName(name)) return 0;
    std::uint32_t result = 0;
    // Search and insertion share one lock, so two processes adding the same new name end up with
    // the same number.
    bool ok = withTable(fileName, [&](std::vector<Entry>& entries) {
        for (Entry& e : entries) {
            if (!sameName(e.name, name)) continue;
            result = e.number;
            if (counted) ++e.refs;
            return counted;
        }
        result = freeNumber(entries);
        if (result == 0) return false;
        // The first name in an empty table gets 0xC000, the next 0xC001; once the first is
        // deleted, its number goes to the next new name.
        entries.push_back({result, 1, name});
        return true;
    });
    // A number that could not be stored is withheld, since other processes would not find it.
    return ok ? result : 0;
}

// Separate files mean separate numbering: an atom and a message may share a number.
constexpr const char* kAtomTable = "atoms";
constexpr const char* kMessageTable = "messages";

}  // namespace

Atom addGlobalAtom(const char* name) { return static_cast<Atom>(addName(kAtomTable, name, true)); }

Atom findGlobalAtom(const char* name) {
    if (!validName(name)) return 0;
    Atom result = 0;
    withTable(kAtomTable, [&](std::vector<Entry>& entries) {
        for (const Entry& e : entries)
            if (sameName(e.name, name)) result = static_cast<Atom>(e.number);
        return false;
    });
    return result;
}

int globalAtomName(Atom atom, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    if (atom < kFirstNumber) return 0;
    int length = 0;
    withTable(kAtomTable, [&](std::vector<Entry>& entries) {
        for (const Entry& e : entries) {
            if (e.number != atom) continue;
            length = static_cast<int>(e.name.size());
            // Room is kept for the terminator: a 10-byte name in a buffer of 4 gives 3 bytes and
            // the result 3.
            if (length > size - 1) length = size - 1;
            std::memcpy(buffer, e.name.data(), static_cast<std::size_t>(length));
            buffer[length] = '\0';
        }
        return false;
    });
    return length;
}

bool deleteGlobalAtom(Atom atom) {
    if (atom < kFirstNumber) return false;
    bool found = false;
    withTable(kAtomTable, [&](std::vector<Entry>& entries) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].number != atom) continue;
            found = true;
            // The entry goes with its last reference: a name added twice needs two deletions.
            if (entries[i].refs > 1)
                --entries[i].refs;
            else
                entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
        return false;
    });
    return found;
}

// Uncounted, so registering a name again returns the same number and leaves the table unchanged.
std::uint32_t registerWindowMessage(const char* name) { return addName(kMessageTable, name, false); }

}  // namespace platform
