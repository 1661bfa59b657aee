#pragma once
// What the PMDG profiles (737 NGX, 777X) share: the check of the add-on's
// option file, which must let the add-on broadcast its SDK data, and the CDU
// objects read out of the add-on's memory with what changed since the last
// composition.
#include <cstdint>
#include <optional>

#include "interface/aircraft/Aircraft.h"
#include "interface/aircraft/pmdg/PmdgCduItems.h"

namespace pmdg {

// The texts of one add-on's option check.
struct OptionTexts {
    const char* logTag;
    const char* optionFile;      // below the simulator's folder, '\\' between folders
    const char* enabledMessage;  // after the option was turned on
    const char* manualFormat;    // the steps for the user; %s is the file's full path
};

enum class OptionCheck { Missing, AlreadyOn, TurnedOn, NotWritable };

// Reads "EnableDataBroadcast" of section "SDK"; when it is 0, writes 1 and
// tells the user to restart the simulator, or, when the file cannot be
// changed, how to change it by hand (modal message boxes). A missing file is
// logged and left alone.
OptionCheck checkDataBroadcast(const char* simFolder, const OptionTexts& texts);

// The speed window of a PMDG MCP, which shows a Mach number when the value is
// below 10: for the MCP_IAS row, the value shown (the Mach number's hundredths
// then) with MCP_MACH published beside it; for the MCP_MACH row, whether Mach
// is shown, with the speed's row published again in hundredths; nothing for
// other rows.
std::optional<double> speedWindow(Aircraft& profile, int row, double value);

// Where a build keeps the fields of a CDU object.
struct CduObjectLayout {
    std::uint32_t stateA, stateB, items, itemCount, messageFlag;
};

// One CDU object as last read, and as last composed.
struct CduObject {
    std::uint8_t items[kItemBlockBytes] = {};
    std::uint8_t stateA = 0, stateB = 0, itemCount = 0, messageFlag = 0;
    std::uint8_t previousItems[kItemBlockBytes] = {};
    std::uint8_t previousStateA = 0, previousStateB = 0, previousMessageFlag = 0;

    // Reads the object at `address` (one read a field); a field that cannot be
    // read keeps what it had.
    void read(const Aircraft& profile, std::uint32_t address, const CduObjectLayout& layout);
    // Anything to compose: items, state bytes or message flag differ from the last composition.
    bool changed() const;
    // The state bytes differ: every line goes again.
    bool stateChanged() const { return stateA != previousStateA || stateB != previousStateB; }
    // Counts the present contents as composed.
    void remember();
    // Both blocks empty (a new link to the add-on).
    void clearItems();
};

}  // namespace pmdg
