/*
 * Checks that the add-on's option file enables its data broadcast, turns raw speed window values
 * into published ones, and keeps snapshots of CDU objects read from the add-on's memory. A
 * snapshot goes through a cycle: read fills the current fields, changed compares them with the
 * previous ones, and remember makes the current contents the new baseline. Without remember after
 * a composition, the same difference would be reported again.
 */
#include "interface/aircraft/pmdg/PmdgAddOn.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "interface/base/Log.h"
#include "interface/tokens/KRTokens.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/PrivateProfile.h"

namespace pmdg {

namespace {

// The option file's path below the simulator's folder, with this system's separators.
std::string optionFilePath(const char* simFolder, const char* optionFile) {
    std::string relative = optionFile;
    for (char& c : relative)
        if (c == '\\') c = platform::pathSeparator();
    return platform::joinPath(simFolder, relative);
}

bool broadcastEnabled(const std::string& path) {
    char value[65];
    platform::getProfileString("SDK", "EnableDataBroadcast", "0", value, sizeof value, path.c_str());
    // Text that does not start with a number parses as 0 and so counts as off.
    return std::strtol(value, nullptr, 10) != 0;
}

}  // namespace

OptionCheck checkDataBroadcast(const char* simFolder, const OptionTexts& texts) {
    const std::string path = optionFilePath(simFolder, texts.optionFile);
    if (!platform::fileExists(path.c_str())) {
        writeLog(texts.logTag, "Not able to check data broadcast");
        return OptionCheck::Missing;
    }
    if (broadcastEnabled(path)) return OptionCheck::AlreadyOn;
    writeLog(texts.logTag, "Enabling data broadcast");
    platform::writeProfileString("SDK", "EnableDataBroadcast", "1", path.c_str());
    // Reading the file back decides the outcome, because the write may fail in a protected folder;
    // the write's own result is not looked at.
    if (broadcastEnabled(path)) {
        platform::messageBox(texts.enabledMessage, "KRInterface", platform::MbOk);
        return OptionCheck::TurnedOn;
    }
    writeLog(texts.logTag, "Asking user to enable data broadcast manually");
    char text[1536];
    std::snprintf(text, sizeof text, texts.manualFormat, path.c_str());
    platform::messageBox(text, "KRInterface", platform::MbOk);
    return OptionCheck::NotWritable;
}

std::optional<double> speedWindow(Aircraft& p, int row, double v) {
    switch (p.outputTable[row].token) {
    case tok::MCP_IAS: {
        // Zero counts as an airspeed, not as Mach. An input of 0.78 goes out as 78 with MCP_MACH
        // 1; 250 goes out unchanged with MCP_MACH 0.
        const bool mach = v != 0 && v < 10;
        if (mach) v = std::floor(v * 100 + 0.5);
        p.publish(row, v);
        p.publishTo(tok::MCP_MACH, mach ? 1 : 0);
        return v;
    }
    case tok::MCP_MACH: {
        const double ias = p.valueOf(tok::MCP_IAS);
        double r = 0;
        // The stored speed decides together with v: at 0.78 the speed is published as 78 and r
        // becomes 1, while at 250 r stays 0 even when v is set.
        if (v != 0 && ias < 10) {
            p.publishTo(tok::MCP_IAS, std::floor(ias * 100 + 0.5));
            r = 1;
        }
        p.publish(row, r);
        return r;
    }
    default: return std::nullopt;
    }
}

void CduObject::read(const Aircraft& profile, std::uint32_t address, const CduObjectLayout& layout) {
    auto byteAt = [&](std::uint32_t offset, std::uint8_t& byte) {
        // Reading into a local first means a failed read cannot disturb the field.
        std::uint8_t b = 0;
        if (profile.moduleAccess.readMemory(profile.processHandle, address + offset, &b, 1)) byte = b;
    };
    byteAt(layout.stateA, stateA);
    byteAt(layout.stateB, stateB);
    byteAt(layout.itemCount, itemCount);
    // The items go through a buffer for the same reason: they are replaced as a whole or not at
    // all.
    std::uint8_t block[kItemBlockBytes];
    if (profile.moduleAccess.readMemory(profile.processHandle, address + layout.items, block, sizeof block))
        std::memcpy(items, block, sizeof block);
    byteAt(layout.messageFlag, messageFlag);
}

bool CduObject::changed() const {
    return stateChanged() || messageFlag != previousMessageFlag || std::memcmp(items, previousItems, sizeof items) != 0;
}

void CduObject::remember() {
    std::memcpy(previousItems, items, sizeof items);
    previousStateA = stateA;
    previousStateB = stateB;
    previousMessageFlag = messageFlag;
}

// With both blocks zeroed, items that arrive next differ from the baseline as soon as one byte is
// non-zero. State bytes and message flag keep their values.
void CduObject::clearItems() {
    std::memset(items, 0, sizeof items);
    std::memset(previousItems, 0, sizeof previousItems);
}

}  // namespace pmdg
