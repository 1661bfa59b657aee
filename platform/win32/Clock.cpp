/*
 * Reads the Windows tick counter and the UTC and local clocks.
 */
#include <windows.h>
#include <mmsystem.h>

#include "platform/Clock.h"

namespace platform {

// Wraps to 0 after about 49.7 days; unsigned subtraction still gives correct short intervals.
std::uint32_t tickCount() { return GetTickCount(); }
void sleepMs(std::uint32_t ms) { Sleep(ms); }

namespace {
DateTime fromSystemTime(const SYSTEMTIME& t) {
    return DateTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}
}  // namespace

DateTime utcNow() {
    SYSTEMTIME t;
    GetSystemTime(&t);
    return fromSystemTime(t);
}

DateTime localNow() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    return fromSystemTime(t);
}

// Windows expects each timeBeginPeriod to be matched by a timeEndPeriod.
void setFineTimerResolution(bool on) {
    if (on)
        timeBeginPeriod(1);
    else
        timeEndPeriod(1);
}

}  // namespace platform
