/*
 * Builds the inventory of a multi I/O unit and gives its positions tokens from a text file. The
 * constructor sizes the five record lists, then loadProfile hands each line it reads to
 * applyProfileLine, which stores a token id through setId. The sizing has to come first, because
 * setId refuses an index beyond the list and never grows it. A file that cannot be opened is only
 * logged: the device still exists, with the ids its records started with.
 */
#include "interface/devices/DeviceMultiIo.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "interface/base/Log.h"
#include "interface/devices/TextNumber.h"
#include "platform/Files.h"

namespace {

// Sets `id` on record `index` of `records`; false when the index is outside them.
template <class Records>
bool setId(Records& records, long index, std::uint16_t id) {
    if (index < 0 || static_cast<std::size_t>(index) >= records.size()) return false;
    records[static_cast<std::size_t>(index)].id = id;
    return true;
}

struct FileCloser {
    // unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
    // fclose.
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

DeviceMultiIo::DeviceMultiIo() {
    setModelName("IOX");
    setDisplayName("Multi I/O Unit");
    connected = 0;
    inventory.leds.resize(kLeds);
    inventory.switches.resize(kSwitches);
    inventory.rotaries.resize(kRotaries);
    inventory.servos.resize(kServos);
    inventory.axes.resize(kAxes);
    writeLog("DeviceMultiIo", "Loading profile config ...");
    if (!loadProfile(profilePath())) writeLog("DeviceMultiIo", "Not able to open profile config");
}

const char* DeviceMultiIo::profilePath() {
    // Static, so that the pointer handed out stays valid after the call.
    static const std::string path =
        std::string(".") + platform::pathSeparator() + "profiles" + platform::pathSeparator() + "iox.cfg";
    return path.c_str();
}

// With "0,3,12,X" type 3 picks the LED list and leds[12] gets the id of X; with this unit's 64
// LEDs, index 64 returns 0 and changes nothing.
int DeviceMultiIo::applyProfileLine(const char* line, Inventory& inventory) {
    if (!line || line[0] == '/' || line[0] == '\r' || line[0] == '\n' || line[0] == 0) return 0;
    const char* p = line;
    long unused = 0, type = 0, index = 0;
    if (!textnum::read(p, unused) || *p++ != ',') return 0;
    if (!textnum::read(p, type) || *p++ != ',') return 0;
    if (!textnum::read(p, index) || *p++ != ',') return 0;
    while (textnum::isBlank(*p)) ++p;
    const char* name = p;
    while (*p && !textnum::isBlank(*p)) ++p;
    const std::size_t length = static_cast<std::size_t>(p - name);
    if (length == 0) return 0;  // no token name: the line is incomplete
    // A name over 31 characters is not looked up, but its position is still set, to NOT_MAPPED,
    // which replaces the id from an earlier line.
    std::uint16_t id = tok::NOT_MAPPED;
    if (length <= kTokenNameLength) {
        char text[kTokenNameLength + 1];
        std::memcpy(text, name, length);
        text[length] = 0;
        id = static_cast<std::uint16_t>(token_index(text));
    }
    switch (type) {
    case kElementRotary: return setId(inventory.rotaries, index, id);
    case kElementSwitch: return setId(inventory.switches, index, id);
    case kElementLed: return setId(inventory.leds, index, id);
    case kElementAxis: return setId(inventory.axes, index, id);
    case kElementServo: return setId(inventory.servos, index, id);
    default: return 0;
    }
}

bool DeviceMultiIo::loadProfile(const char* path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "r"));
    if (!file) return false;
    char line[kLineLength + 1];
    while (std::fgets(line, sizeof line, file.get())) applyProfileLine(line, inventory);
    return true;
}
