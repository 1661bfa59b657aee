#include "platform/Registry.h"

#include <cstdlib>
#include <cstring>

#include "platform/posix/ProfileFile.h"

namespace platform {

bool readMachineText(const char* key, const char* valueName, char* buffer, std::size_t size) {
    if (!key || !valueName || !buffer || size == 0) return false;
    const char* file = std::getenv("KR_HKLM_FILE");
    if (!file || !*file) file = "/etc/kestrova/hklm.ini";
    std::string text;
    if (!posix::readWholeFile(file, text)) return false;
    auto value = posix::profileLookup(text, key, valueName);
    // Like the registry, a value that does not fit is a failed read, not a cut one.
    if (!value || value->size() + 1 > size) return false;
    std::memcpy(buffer, value->c_str(), value->size() + 1);
    return true;
}

}  // namespace platform
