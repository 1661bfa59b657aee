/*
 * Keeps the marks in one static ring; masking with 15 takes the position from 15 back to 0, over
 * the oldest mark.
 */
#include "interface/base/TraceMarks.h"

#include "interface/base/Settings.h"

namespace {
TraceRing g_ring;
}

void traceMark(std::uint8_t n) {
    if (!settings().loggingSwitch) return;
    g_ring.marks[g_ring.position] = n;
    g_ring.position = static_cast<std::uint8_t>((g_ring.position + 1) & 15);
}

const TraceRing& traceRing() { return g_ring; }

void resetTraceRing() { g_ring = TraceRing{}; }
