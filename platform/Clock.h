#pragma once
// Time services: millisecond ticks, sleeping and calendar time.
#include <cstdint>

namespace platform {

struct DateTime {
    int year = 0;    // four digits
    int month = 0;   // 1..12
    int day = 0;     // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// Milliseconds since an arbitrary start, wrapping at 2^32 like the Windows tick count.
std::uint32_t tickCount();
void sleepMs(std::uint32_t ms);
DateTime utcNow();
DateTime localNow();

// Asks the system for a 1 ms scheduler resolution while `on` (Windows sleeps one
// 15.6 ms tick otherwise); a no-op where sleeping is already that fine.
void setFineTimerResolution(bool on);

}  // namespace platform
