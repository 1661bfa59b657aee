/*
 * Holds the program's one Settings object and passes reads and writes of single settings to the
 * platform's profile functions, always with kSettingsFile.
 */
#include "interface/base/Settings.h"

#include "platform/PrivateProfile.h"

namespace {
Settings g_settings;
}  // namespace

Settings& settings() { return g_settings; }

void readSetting(const char* section, const char* key, const char* defaultValue, char* buffer, std::size_t size) {
    platform::getProfileString(section, key, defaultValue, buffer, size, kSettingsFile);
}

bool writeSetting(const char* section, const char* key, const char* value) {
    return platform::writeProfileString(section, key, value, kSettingsFile);
}

long decimalValue(const char* text) {
    long value = 0;
    // Stops at the first character that is no digit: "12ab" gives 12, "-5" and an empty text give
    // 0.
    for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > 0x7FFFFFFF) return 0x7FFFFFFF;  // no overflow on absurd input
    }
    return value;
}
