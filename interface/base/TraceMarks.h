#pragma once
// A ring of the last 16 step numbers that the main thread passed; a crash dump
// lists them. Marks are recorded only while the logging switch is on, and cost a
// byte store, so they stand where a log line would be too slow.
#include <array>
#include <cstdint>

void traceMark(std::uint8_t n);

struct TraceRing {
    std::array<std::uint8_t, 16> marks{};
    std::uint8_t position = 0;  // next entry to write
};
const TraceRing& traceRing();
void resetTraceRing();  // for a fresh start in tests
