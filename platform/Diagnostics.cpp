/*
 * Forwards diagnostic reports, on the caller's thread, to one process-wide sink; without one they
 * are dropped.
 */
#include <atomic>
#include <cstdio>

#include "platform/Dialogs.h"

namespace platform {

namespace {
std::atomic<DiagnosticSink> g_sink{nullptr};
}

void setDiagnosticSink(DiagnosticSink sink) { g_sink = sink; }

void reportDiagnostic(const char* tag, const char* text) {
    // Loaded once, so a concurrent reset to null cannot slip between test and call.
    if (DiagnosticSink sink = g_sink.load()) sink(tag, text);
}

}  // namespace platform
