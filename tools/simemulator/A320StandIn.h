#pragma once
// The Aerosoft A320's "fmgs.dll" as a module of the emulator's process
// (AddonModule), laid out like one of the four builds KRInterface knows: the
// build's file version, its pointer (or, build 1, its display picture's path)
// leading to the MCDU manager, the MCDU with its page index and page table, and
// the page's 64 display items of 44 bytes (text[28], column, line, colour,
// size), the list ended by an item on line 14.
//
// Commands (after "a320"):
//   load BUILD                          1: 1.2.6.20, 2: 1.2.6.5, 3: 1.2.3.76, 4: 1.2.3.10
//   unload
//   item K LINE COLUMN COLOUR SIZE TEXT sets item K (0..62); TEXT is the rest of the
//                                       line, leading spaces kept
//   clear                               no items
#include <cstdint>
#include <string>

#include "tools/simemulator/AddonModule.h"

class A320StandIn {
public:
    // The module's file goes into `folder` (the simulator's own folder).
    explicit A320StandIn(std::string folder) : folder_(std::move(folder)) {}

    // One command (the words after "a320"); prints what it did or "error: ...".
    void run(const std::string& arguments);

    bool load(int build);
    void unload() { module_.unload(); }
    bool setItem(int index, std::int32_t line, std::int32_t column, std::int32_t colour, std::uint8_t size,
                 const std::string& text);
    void clear();
    const AddonModule& module() const { return module_; }

    // Where the stand-in keeps the add-on's objects in its image.
    static constexpr std::uint32_t kManager = 0x100000, kMcdu = 0x101000, kItems = 0x110000;
    static constexpr std::uint32_t kImageSize = 0x120000;

private:
    std::string folder_;
    AddonModule module_;
    int items_ = 0;  // items set, the list's end after them
};
