#include "interface/core/AddOnList.h"

namespace {

// The line break the list uses: that of its first line; CR LF, the simulators'
// own, for a list of one line.
std::string lineBreakOf(const std::string& text) {
    const std::size_t lf = text.find('\n');
    if (lf != std::string::npos && (lf == 0 || text[lf - 1] != '\r')) return "\n";
    return "\r\n";
}

}  // namespace

bool addOnListNamesModule(const std::string& text) { return text.find(kAddOnNameLine) != std::string::npos; }

bool addOnListHasEnd(const std::string& text) { return text.find(kAddOnListEnd) != std::string::npos; }

bool addModuleEntry(std::string& text) {
    const std::size_t tag = text.find(kAddOnListEnd);
    if (tag == std::string::npos) return false;
    const std::size_t lineStart = text.rfind('\n', tag) == std::string::npos ? 0 : text.rfind('\n', tag) + 1;

    const std::string lineBreak = lineBreakOf(text);
    std::string entry;
    for (const char* c = kAddOnEntry; *c; ++c) {
        if (*c == '\n')
            entry += lineBreak;
        else
            entry += *c;
    }

    const bool blanksBefore = text.find_first_not_of(" \t", lineStart) >= tag;
    if (blanksBefore)
        text.insert(lineStart, entry);
    else
        text.insert(tag, lineBreak + entry);
    return true;
}
