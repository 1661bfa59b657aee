#pragma once
// The iFly 737's SDK as the add-on publishes it: three named shared memories.
//
//   state    "iFly737NG_SDK_FileMappingObject"   3945 bytes, read: an 8-byte header,
//            then the state fields (a state offset d is byte d + 8 of the block)
//   command  "iFly737NG_SDK1_FileMappingObject"  13 bytes, read and write:
//            0 u32 command number, 4 f64 value (1.0 posted, the add-on sets 0
//            when it has taken the command)
//   CDU      "iFly737NG_SDK2_FileMappingObject"  6773 bytes, read: the two screens
//            0     UTF-16 text, screen s line i at 672 s + 48 i (24 characters)
//            1344  (not used by us)
//            4032  u32 attribute of screen s, line i, column c at 4032 + 1344 s + 96 i + 4 c
//            6728  u32 annunciators MSG, then EXEC, DSPY, OFST at +8 each; screen 2 at +4
//
// Attribute codes: 0 plain; 1, 2, 3, 4 coloured; 5 the cell shows '#', 6 '*';
// any other value plain. Everything is little-endian.
//
// Shared by the profile (IFLY737) and the emulator's stand-in of the add-on.
#include <cstddef>
#include <cstdint>

namespace ifly {

inline constexpr const char* kStateName = "iFly737NG_SDK_FileMappingObject";
inline constexpr std::size_t kStateMapped = 3945;
inline constexpr std::size_t kStateHeader = 8;
inline constexpr std::size_t kStateSize = 3944;  // what the profile keeps of it

inline constexpr const char* kCommandName = "iFly737NG_SDK1_FileMappingObject";
inline constexpr std::size_t kCommandMapped = 13;
inline constexpr std::size_t kCommandNumber = 0;  // u32
inline constexpr std::size_t kCommandValue = 4;   // f64

inline constexpr const char* kCduName = "iFly737NG_SDK2_FileMappingObject";
inline constexpr std::size_t kCduMapped = 6773;
inline constexpr std::size_t kCduSize = 6772;  // what the profile keeps of it

inline constexpr int kScreens = 2;
inline constexpr int kLines = 14;
inline constexpr int kColumns = 24;
inline constexpr std::size_t kCduText = 0;
inline constexpr std::size_t kCduAttributes = 4032;
inline constexpr std::size_t kCduAnnunciators = 6728;

// Where the text character and the attribute of a cell are.
constexpr std::size_t textAt(int screen, int line, int column) {
    return kCduText + 672 * static_cast<std::size_t>(screen) + 48 * static_cast<std::size_t>(line) +
           2 * static_cast<std::size_t>(column);
}
constexpr std::size_t attributeAt(int screen, int line, int column) {
    return kCduAttributes + 1344 * static_cast<std::size_t>(screen) + 96 * static_cast<std::size_t>(line) +
           4 * static_cast<std::size_t>(column);
}

// The annunciators in the order of their blocks.
enum class Annunciator { Msg = 0, Exec = 1, Dspy = 2, Ofst = 3 };
constexpr std::size_t annunciatorAt(Annunciator which, int screen) {
    return kCduAnnunciators + 8 * static_cast<std::size_t>(which) + 4 * static_cast<std::size_t>(screen);
}

// Attribute codes.
inline constexpr std::uint32_t kAttributePlain = 0;
inline constexpr std::uint32_t kAttributeBox = 5;   // shows '#'
inline constexpr std::uint32_t kAttributeStar = 6;  // shows '*'

static_assert(attributeAt(1, 13, 23) + 4 <= kCduAnnunciators);
static_assert(annunciatorAt(Annunciator::Ofst, 1) + 4 <= kCduSize);

}  // namespace ifly
