// The simulator-variable table and its lookup.
#include <gtest/gtest.h>

#include <cstring>

#include "interface/simlink/SimVariables.h"

namespace {

// Pins the table's shape: records 0 to 34 have a name and units, and the 11 after them have empty
// texts and number 0. The other lookups depend on those empty records never matching.
TEST(SimVariables, FortySixRecordsOf35UsedThenZeros) {
    ASSERT_EQ(sizeof(kSimVariables) / sizeof(kSimVariables[0]), 46u);
    for (int i = 0; i < kSimVariableCount; ++i) {
        const SimVariable& v = kSimVariables[i];
        const bool used = i < 35;
        EXPECT_EQ(v.name[0] != 0, used) << i;
        EXPECT_EQ(v.units[0] != 0, used) << i;
        if (!used) {
            EXPECT_EQ(v.number, 0u) << i;
        }
        // strnlen returns the full field size when it meets no terminator, so "less than" proves
        // that the text ends inside its field.
        EXPECT_LT(strnlen(v.name, sizeof v.name), sizeof v.name) << i;
        EXPECT_LT(strnlen(v.units, sizeof v.units), sizeof v.units) << i;
    }
    // The first and last used records are pinned by number, so a record added or removed between
    // them shows up here.
    EXPECT_EQ(kSimVariables[0].number, 10u);
    EXPECT_EQ(kSimVariables[34].number, 1011u);
}

TEST(SimVariables, LookupFindsTheFirstRecordWithTheNumber) {
    struct Case {
        std::uint32_t number;
        const char* name;
        const char* units;
    };
    const Case cases[] = {
        {10, "Light Panel", "bool"},  // number 10 stands twice; the first wins
        {332, "GEAR CENTER POSITION", "Percent Over 100"},
        {120, "AUTOPILOT VERTICAL HOLD VAR", "Feet/minute"},
        {792, "AUTOPILOT FLIGHT DIRECTOR ACTIVE", "bool"},
        {872, "NAV STANDBY FREQUENCY:1", "MHz"},
        {16, "ADF ACTIVE FREQUENCY:1", "Frequency ADF BCD32"},
        {1011, "ADF2 STANDBY FREQUENCY:2", "Hz"},
    };
    for (const Case& c : cases) {
        const SimVariable* v = LookupSimVariable(c.number);
        ASSERT_NE(v, nullptr) << c.number;
        EXPECT_STREQ(v->name, c.name);
        EXPECT_STREQ(v->units, c.units);
    }
    // Compares addresses, not texts: the lookup returns the table's own record, and for the
    // doubled number 10 the one at index 0.
    EXPECT_EQ(LookupSimVariable(10), &kSimVariables[0]);
}

TEST(SimVariables, UnknownNumbersAndUnusedRecordsAreNotFound) {
    // 0 is the case to watch: the unused records carry number 0, so a plain scan over all 46 would
    // return record 35 for it.
    for (std::uint32_t number : {0u, 1u, 11u, 999u, 0xFFFFFFFFu}) EXPECT_EQ(LookupSimVariable(number), nullptr) << number;
}

// Profile files name variables as users write them: any letter case, the whole
// name; the unused records and half names are no variable.
TEST(SimVariables, FindByNameIgnoresCaseAndNeedsTheWholeName) {
    const SimVariable* heading = findSimVariableByName("autopilot heading lock dir");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->number, 107u);
    ASSERT_NE(findSimVariableByName("LIGHT PANEL"), nullptr);
    EXPECT_EQ(findSimVariableByName("LIGHT PANEL"), LookupSimVariable(10));  // the first record of number 10
    // This whole name is also the beginning of record 107's, so a prefix match could return the
    // wrong record; 106 must come back.
    EXPECT_EQ(findSimVariableByName("AUTOPILOT HEADING LOCK"), LookupSimVariable(106));
    EXPECT_EQ(findSimVariableByName("AUTOPILOT HEADING"), nullptr);
    EXPECT_EQ(findSimVariableByName("AUTOPILOT HEADING LOCK DIRECTION"), nullptr);
    // The unused records have empty names, so an empty text would equal the first of them if it
    // were compared; null must be answered as well.
    EXPECT_EQ(findSimVariableByName(""), nullptr);
    EXPECT_EQ(findSimVariableByName(nullptr), nullptr);
}

}  // namespace
