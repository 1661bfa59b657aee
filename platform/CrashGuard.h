#pragma once
// Crash guards around the main thread's steps. A processor exception (access
// violation, division by zero, illegal instruction, ...) raised inside a guarded
// call is offered to the guard's handler. When the handler returns 1 the call is
// abandoned and `runGuarded` returns false: the exception counts as handled and
// the program goes on after the guarded step. Otherwise the exception takes its
// ordinary course and ends the process.
//
// Windows: a vectored exception handler; the dump is a minidump written with
// dbghelp. POSIX: signal handlers on an alternate stack; the "dump" is a text
// file holding the caller's notes and a backtrace.
#include <cstdint>
#include <functional>

namespace platform {

struct CrashInfo {
    std::uint32_t code = 0;       // Windows exception code, or the POSIX signal number
    std::uintptr_t address = 0;   // where it happened
    std::uint32_t threadId = 0;
    const void* systemRecord = nullptr;  // EXCEPTION_POINTERS* on Windows
};

using CrashHandler = int (*)(const CrashInfo& info);

// Installs the process-wide catching once; cheap to call again.
void installCrashCatching();
// Runs `step`; false when a handled exception abandoned it.
bool runGuarded(const std::function<void()>& step, CrashHandler handler);

// Writes a dump of the own process for `info` into `path` (replacing the file).
// `notes` is extra text that the POSIX form includes (Windows puts it in the log).
bool writeProcessDump(const char* path, const CrashInfo& info, const char* notes);

}  // namespace platform
