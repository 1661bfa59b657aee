/*
 * Reads the monotonic clock for tick counts, which setting the system time does not disturb, and
 * the real-time clock for UTC and local dates.
 */
#include <ctime>

#include "platform/Clock.h"

namespace platform {

std::uint32_t tickCount() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The cast keeps the low 32 bits, so the count wraps to 0 after about 49.7 days.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u);
}

void sleepMs(std::uint32_t ms) {
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // An interrupted nanosleep stores the time left in ts, so the loop sleeps only the rest.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

namespace {
DateTime fromTm(const tm& t, long nsec) {
    return DateTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                    t.tm_min,         t.tm_sec,     static_cast<int>(nsec / 1000000L)};
}
}  // namespace

DateTime utcNow() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm t{};
    gmtime_r(&ts.tv_sec, &t);
    return fromTm(t, ts.tv_nsec);
}

DateTime localNow() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm t{};
    localtime_r(&ts.tv_sec, &t);
    return fromTm(t, ts.tv_nsec);
}

void setFineTimerResolution(bool) {}

}  // namespace platform
