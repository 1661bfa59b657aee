/*
 * Builds the token table and the element type lists at compile time and answers range-checked
 * lookups over them. KR_TOKEN_LIST produces both the enum in the header and the strings here, so a
 * token's id is its slot. The static asserts stop the build when the last token is not in the last
 * slot or a name occurs twice.
 */
#include "interface/tokens/KRTokens.h"

#include <cstring>

namespace {
// Written out because std::strcmp cannot be relied on in a constant expression.
constexpr bool sameName(const char* a, const char* b) {
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// A duplicate name would make token_index answer for the wrong token.
constexpr bool namesAreUnique(const char (&names)[kTokenCount][kTokenNameSize]) {
    for (int i = 0; i < kTokenCount; ++i)
        for (int j = i + 1; j < kTokenCount; ++j)
            if (sameName(names[i], names[j])) return false;
    return true;
}

constexpr const char* kUnknownName = "UNKNOWN";

// Indexed by ElementType, so the order must follow that enum.
constexpr const char* kElementTypeNames[] = {"unknown", "rotary", "switch", "led",   "display", "blight",
                                             "axis",    "logic",  "servo",  "value", "data"};

constexpr int kInputTypes[kInputTypeCount] = {kElementRotary, kElementSwitch, kElementAxis, kElementValue};
constexpr int kOutputTypes[] = {kElementLed,   kElementDisplay, kElementBacklight, kElementLogic,
                                kElementServo, kElementValue,   kElementData};
}  // namespace

#define KR_TOKEN_NAME(name) #name,
// A name of 32 characters or more does not fit its field and fails to compile.
constexpr char KRTokens[kTokenCount][kTokenNameSize] = {KR_TOKEN_LIST(KR_TOKEN_NAME)};
#undef KR_TOKEN_NAME

static_assert(tok::ENG2_STARTVALVE == kTokenCount - 1, "the list must hold exactly 658 tokens");
static_assert(namesAreUnique(KRTokens));

const char* token_name(long index) {
    if (index < 0 || index >= kTokenCount || KRTokens[index][0] == 0) return kUnknownName;
    return KRTokens[index];
}

int token_index(const char* name) {
    if (!name) return 0;
    // A linear search over the table; the comparison stops at the field size, so a longer `name`
    // is not read further.
    for (int i = 0; i < kTokenCount; ++i)
        if (std::strncmp(KRTokens[i], name, kTokenNameSize) == 0) return i;
    return 0;
}

const char* element_type_name(int type) {
    if (type < 0 || type > kElementData) return kElementTypeNames[kElementUnknown];
    return kElementTypeNames[type];
}

int input_type(int position) {
    if (position < 0 || position >= kInputTypeCount) return 0;
    return kInputTypes[position];
}

// Counted from the array, so a type added there is included.
int output_type_count() { return static_cast<int>(sizeof(kOutputTypes) / sizeof(kOutputTypes[0])); }

int output_type(int position) {
    if (position < 0 || position >= output_type_count()) return 0;
    return kOutputTypes[position];
}
