#pragma once
// Whether the tests run under a user-mode emulator (the 32-bit build under
// qemu-i386-static): the emulator runs the program, but /proc shows the emulator
// and not the program, another process's memory is the emulator's and not the
// program's, and a process cannot start the program again by itself.
#include <cstdlib>

inline const char* underEmulator() { return std::getenv("KR_UNDER_EMULATOR"); }
