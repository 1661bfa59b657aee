#pragma once
// Crash dumps of the main thread's guarded steps.
#include "platform/CrashGuard.h"

// Logs the trace marks, writes the dump into <temp>/KRInterface/, tells the user
// and returns 1 (handled).
int writeCrashDump(const platform::CrashInfo& info);

// The handler that the main loop's guards use: dumps only while both the logging
// switch and the dump switch are on; otherwise the crash is not handled.
int coreCrashHandler(const platform::CrashInfo& info);

// Runs one main-thread step (start-up, a core cycle, shutdown) under the guard.
bool runCoreGuarded(const std::function<void()>& step);
