#pragma once
// What KRInterface and KRPanel agree on: the shared blocks' names, the windows
// each looks the other up by, and the four messages between them.
#include <cstdint>

inline constexpr const char* kPanelMemoryName = "KRCPFILEMAP";
// The profiles read from files and the last notice about them (ProfileListBlock.h).
inline constexpr const char* kProfileListMemoryName = "KRPROFILELIST";
inline constexpr const char* kPanelClass = "TForm1";
// The panel's caption, which both programs also look it up by.
inline constexpr const char* kPanelTitle = "Kestrova - Control Panel";
inline constexpr const char* kInterfaceClass = "KRINTERFACE";
inline constexpr const char* kInterfaceTitle = "KRInterface";

enum : std::uint32_t {
    MsgPanelRefresh = 0x8100,   // KRInterface -> panel: the shared block changed; answer 1
    MsgProfileChoice = 0x8101,  // panel -> KRInterface: wParam profile id (-1 none)
    MsgPanelShow = 0x8102,      // -> panel: show and repaint; answer 1
    MsgSideChoice = 0x8103,     // panel -> KRInterface: wParam slot, lParam side
};
