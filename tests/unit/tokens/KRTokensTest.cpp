// The token vocabulary: exact names at exact indexes, lookups both ways, element
// type names and the binding order of element types.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "interface/tokens/KRTokens.h"

namespace {

// An index and its name, checked in both directions, so a shifted table fails at the pinned names
// behind the shift.
struct Pinned {
    int index;
    const char* name;
};

// First and last of every group with the indexes the vocabulary gives for them,
// plus names whose indexes other parts of the system rely on.
constexpr Pinned kPinned[] = {
    {0, "NOT_MAPPED"},         {1, "MIP_LIGHT"},          {2, "ELEC_SRCOFF1"},     {4, "ELEC_POWERED"},
    {5, "OPMODE_VALUE"},       {6, "MCP_VRCRS"},          {17, "MCP_VSSEL"},       {35, "MCP_HDG"},
    {46, "MCP_NEGVS"},         {47, "MCP_HIDEVS"},        {58, "MCP_BANK30"},      {59, "NAV1_STBYDEC"},
    {60, "NAV1_STBYINT"},      {63, "NAV1_STBYFREQ"},     {64, "NAV1_ACTVFREQ"},   {66, "NAV1_TEST"},
    {67, "NAV2_STBYDEC"},      {74, "NAV2_TEST"},         {75, "NAV_ROTSTBYDEC"},  {76, "NAV_ROTSTBYINT"},
    {77, "EFIS1_MINSRADIO"},   {117, "EFIS1_FPV"},        {118, "EFIS2_MINSRADIO"}, {157, "EFIS2_MTRS"},
    {158, "EFIS2_FPV"},        {159, "MIP_CAPFIREWARN"},  {270, "MIP_CAPMDUNOR"},  {278, "MIP_GEARUP"},
    {283, "MIP_YDPOS"},        {284, "GP_LCRS"},          {291, "GP_AP"},          {312, "GP_VSSEL"},
    {313, "DCL_HSI"},          {327, "DCL_MINBARO"},      {328, "DCR_HSI"},        {338, "DCR_BAROSTD"},
    {342, "DCR_MINBARO"},      {343, "CDU1_KEY_A"},       {383, "CDU1_KEY_0"},     {396, "CDU1_KEY_DIR"},
    {397, "CDU1_KEY_FIX"},     {433, "CDU1_TITLE"},       {451, "CDU1_SCRATCHPAD"}, {452, "CDU2_KEY_A"},
    {505, "CDU2_KEY_FIX"},     {525, "CDU2_TITLE"},       {543, "CDU2_SCRATCHPAD"}, {544, "CDU3_KEY_A"},
    {597, "CDU3_KEY_FIX"},     {617, "CDU3_TITLE"},       {635, "CDU3_SCRATCHPAD"}, {636, "AXIS_ELEVATOR"},
    {641, "AXIS_PROPELER"},    {645, "AXIS_BRAKE_LEFT"},  {646, "CTRL_FLAPSUP"},   {653, "CTRL_GEARPOS"},
    {654, "SIM_PAUSE"},        {655, "SIM_RESUME"},       {656, "ENG1_STARTVALVE"}, {657, "ENG2_STARTVALVE"},
};

// The count, the array's size and the last enumerator are checked apart, because the names and the
// tok constants could otherwise drift away from each other when a token is added.
TEST(KRTokens, HoldsExactly658NamesFirstToLast) {
    EXPECT_EQ(kTokenCount, 658);
    EXPECT_EQ(sizeof(KRTokens) / sizeof(KRTokens[0]), 658u);
    EXPECT_STREQ(token_name(0), "NOT_MAPPED");
    EXPECT_STREQ(token_name(657), "ENG2_STARTVALVE");
    EXPECT_EQ(tok::ENG2_STARTVALVE, 657u);
}

TEST(KRTokens, NamesStandAtTheirIndexes) {
    for (const Pinned& p : kPinned) {
        EXPECT_STREQ(token_name(p.index), p.name) << "index " << p.index;
        EXPECT_EQ(token_index(p.name), p.index) << p.name;
    }
    // These constants are compared with numbers and not with the table, since rows are built from
    // the constants while names are looked up in the table.
    EXPECT_EQ(tok::MCP_HDG, 35u);
    EXPECT_EQ(tok::CDU2_TITLE, 525u);
    EXPECT_EQ(tok::AXIS_BRAKE_LEFT, 645u);
}

TEST(KRTokens, EveryNameIsUniqueFilledAndFitsItsField) {
    std::set<std::string> seen;
    for (int i = 0; i < kTokenCount; ++i) {
        const char* slot = KRTokens[i];
        // The length is bounded by the field, so a name that filled its slot without a terminator
        // would not be read past the end.
        const std::size_t length = strnlen(slot, kTokenNameSize);
        EXPECT_GT(length, 0u) << "index " << i;
        EXPECT_LE(length, 16u) << "index " << i;  // the longest name has 16 characters
        // The rest of the slot must be zero bytes, not merely the one that ends the name.
        for (std::size_t k = length; k < kTokenNameSize; ++k) EXPECT_EQ(slot[k], 0) << "index " << i;
        EXPECT_TRUE(seen.insert(slot).second) << "duplicate " << slot;
        // The way back from name to index works only while names are unique; a duplicate could
        // lead to just one of its two indexes.
        EXPECT_EQ(token_index(slot), i) << slot;
        // This compares pointers and not text: token_name hands out the table's own slot, so the
        // name needs no freeing.
        EXPECT_EQ(token_name(i), slot);
    }
    EXPECT_EQ(seen.size(), 658u);
}

// A failed lookup gives 0, which is also the index of NOT_MAPPED, so a caller cannot tell the two
// apart by the number. A prefix, an added character, a space at either end and another letter case
// all fail.
TEST(KRTokens, IndexLookupIsExactAndCaseSensitive) {
    struct Case {
        const char* name;
        int index;
    };
    const Case cases[] = {
        {"NOT_MAPPED", 0}, {"MCP_HDG", 35}, {"mcp_hdg", 0},  {"MCP_HD", 0},    {"MCP_HDGX", 0},
        {"MCP_HDG ", 0},   {" MCP_HDG", 0}, {"", 0},         {"NO_SUCH_TOKEN", 0},
        {"ENG2_STARTVALVE", 657},
    };
    for (const Case& c : cases) EXPECT_EQ(token_index(c.name), c.index) << '"' << c.name << '"';
    // A null name is accepted and counts as not found.
    EXPECT_EQ(token_index(nullptr), 0);
    // A name far longer than a slot must fail as a whole and not match on a part that fits.
    const std::string tooLong(100, 'A');
    EXPECT_EQ(token_index(tooLong.c_str()), 0);
}

// Index 658 is the first past the end. Such indexes read as "UNKNOWN", which differs from index 0,
// whose name is "NOT_MAPPED".
TEST(KRTokens, IndexesOutsideTheTableReadAsUnknown) {
    for (long index : {658L, 659L, 65535L, 1000000L, -1L, -658L}) EXPECT_STREQ(token_name(index), "UNKNOWN") << index;
}

TEST(KRTokens, ElementTypeNames) {
    // The position in this list is the type's number. Type 0 and the numbers outside the list
    // share the name "unknown".
    const char* expected[] = {"unknown", "rotary", "switch", "led",   "display", "blight",
                              "axis",    "logic",  "servo",  "value", "data"};
    for (int type = 0; type <= 10; ++type) EXPECT_STREQ(element_type_name(type), expected[type]) << type;
    for (int type : {11, 12, 255, 1000, -1}) EXPECT_STREQ(element_type_name(type), "unknown") << type;
}

TEST(KRTokens, ElementTypesInBindingOrder) {
    ASSERT_EQ(output_type_count(), 7);
    // Maps a position in the binding order to a type number. The three types left out, 1, 2 and 6,
    // are inputs; 9, value, stands in both lists.
    const int outputs[] = {3, 4, 5, 7, 8, 9, 10};
    for (int p = 0; p < 7; ++p) EXPECT_EQ(output_type(p), outputs[p]) << p;
    EXPECT_STREQ(element_type_name(output_type(0)), "led");
    EXPECT_STREQ(element_type_name(output_type(6)), "data");
    // A position outside the list gives 0, the unknown type, so a loop that runs one too far gets
    // no real type.
    EXPECT_EQ(output_type(7), 0);
    EXPECT_EQ(output_type(-1), 0);

    const int inputs[] = {1, 2, 6, 9};
    for (int p = 0; p < kInputTypeCount; ++p) EXPECT_EQ(input_type(p), inputs[p]) << p;
    EXPECT_EQ(input_type(4), 0);
    EXPECT_EQ(input_type(-1), 0);
}

}  // namespace
