#pragma once
// The iFly 737's CDU area (IflySdk.h) turned into screen lines: the text of each
// line and its colour runs, which the add-on gives as one attribute a cell.
#include <cstddef>
#include <cstdint>

#include "interface/aircraft/CduScreen.h"

// Terminal colour of an attribute code: 1 -> 2, 2 -> 1, 3 -> 3, 4 -> 9; 0 for
// any code that is not a colour.
int iflyAttributeColour(std::uint32_t code);

// Composes screen `screen` (0 or 1) of `area` (`size` bytes, a copy of the
// add-on's CDU area) into `out`: every line's text, the '#' and '*' cells and
// the colour runs. A line's text ends at its first NUL character or at the first
// character above code point 255 (which has no 8-bit form); the '#' and '*'
// cells are shown wherever they stand. Consecutive coloured cells make one run
// in the colour of its first cell. False, with `out` untouched, when `area` is
// too small or the screen number is not 0 or 1.
bool composeIflyScreen(const std::uint8_t* area, std::size_t size, int screen, CduScreen& out);
