#include "platform/PrivateProfile.h"

#include <cstring>

#include "platform/posix/ProfileFile.h"

namespace platform {

std::size_t getProfileString(const char* section, const char* key, const char* defaultValue,
                             char* buffer, std::size_t size, const char* file) {
    if (!buffer || size == 0) return 0;
    std::string text, value;
    std::optional<std::string> found;
    if (file && posix::readWholeFile(file, text)) found = posix::profileLookup(text, section, key);
    if (found) {
        value = *found;
    } else if (defaultValue) {
        value = defaultValue;
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
    }
    std::size_t n = value.size() < size - 1 ? value.size() : size - 1;
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return n;
}

bool writeProfileString(const char* section, const char* key, const char* value, const char* file) {
    if (!section || !file) return false;
    std::string text;
    posix::readWholeFile(file, text);  // a missing file starts empty
    return posix::replaceWholeFile(file, posix::profileUpdate(text, section, key, value));
}

}  // namespace platform
