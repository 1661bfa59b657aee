#pragma once
// The token vocabulary: one fixed table of 658 names that joins device elements,
// profile map rows and log lines. A token is an index into it; 0 (NOT_MAPPED)
// stands for no token. The table is constant data of the program: nothing is
// read from a file and nothing needs initialising at start-up.
#include <cstdint>

#include "interface/tokens/TokenList.h"

// Token ids by name, for tables written in code: `.token = tok::MCP_HDG`.
namespace tok {
#define KR_TOKEN_ID(name) name,
enum Id : std::uint32_t { KR_TOKEN_LIST(KR_TOKEN_ID) };
#undef KR_TOKEN_ID
}  // namespace tok

inline constexpr int kTokenCount = 658;
inline constexpr int kTokenNameSize = 32;  // stored field, zero-filled; at most 31 characters

// The vocabulary itself: slot i holds the name of token i.
extern const char KRTokens[kTokenCount][kTokenNameSize];

// Name of token `index`. An empty slot, an index of 658 or more and a negative
// index all read as "UNKNOWN", so a bad id in a device or a table never makes a
// log line read outside the table.
const char* token_name(long index);

// Index of the token called `name`: exact, case-sensitive, first match in index
// order; 0 (NOT_MAPPED) when no token has that name or `name` is null.
int token_index(const char* name);

// Element types of device elements, map bindings and log lines.
enum ElementType : std::uint8_t {
    kElementUnknown = 0,
    kElementRotary = 1,   // input: signed step count
    kElementSwitch = 2,   // input: position 0 or 1
    kElementLed = 3,      // output
    kElementDisplay = 4,  // output: numeric display
    kElementBacklight = 5,// output: panel lighting level
    kElementAxis = 6,     // input: analog value
    kElementLogic = 7,    // output
    kElementServo = 8,    // output
    kElementValue = 9,    // input and output
    kElementData = 10,    // output: text such as CDU screen lines
};

// Printable name of an element type for log lines; numbers outside 0..10 print
// as "unknown".
const char* element_type_name(int type);

// Input element types in the order a row is bound to them: 1, 2, 6, 9.
inline constexpr int kInputTypeCount = 4;
int input_type(int position);  // 0 for a position outside 0..3

// Output element types in binding order: 3, 4, 5, 7, 8, 9, 10.
int output_type_count();       // 7
int output_type(int position); // 0 for a position outside 0..6
