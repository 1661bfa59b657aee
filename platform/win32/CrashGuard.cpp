// Crash guards over a vectored exception handler: see platform/CrashGuard.h.
// GCC has no __try/__except; a handled exception resumes at the guard through
// __builtin_longjmp, which restores the guard's frame without unwinding. The
// handler runs on the faulting thread's stack, below that frame.
#include <windows.h>
#include <dbghelp.h>

#include "platform/CrashGuard.h"

namespace platform {

namespace {

// Lives in the frame of runGuarded. The outer links form a chain for each thread, with the
// innermost guard first.
struct Guard {
    void* resume[5];
    CrashHandler handler;
    Guard* outer;
};

// Per thread, because a jump can only go back to a frame on the faulting thread's own stack.
thread_local Guard* t_guard = nullptr;

// Other codes, such as breakpoints and C++ exceptions, are left to their usual handlers.
bool isProcessorFault(DWORD code) {
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_STACK_CHECK:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_STACK_OVERFLOW:
        return true;
    default:
        return false;
    }
}

// Vectored handlers run before frame-based ones, so everything not meant for a guard must be
// passed on. Only a return of 1 from the guard's handler ends the search.
LONG CALLBACK onException(EXCEPTION_POINTERS* pointers) {
    Guard* guard = t_guard;
    DWORD code = pointers->ExceptionRecord->ExceptionCode;
    if (!guard || !guard->handler || !isProcessorFault(code)) return EXCEPTION_CONTINUE_SEARCH;
    CrashInfo info;
    info.code = code;
    info.address = reinterpret_cast<std::uintptr_t>(pointers->ExceptionRecord->ExceptionAddress);
    info.threadId = GetCurrentThreadId();
    info.systemRecord = pointers;
    if (guard->handler(info) != 1) return EXCEPTION_CONTINUE_SEARCH;
    // Destructors of the interrupted step do not run, so locks and memory it held stay held.
    __builtin_longjmp(guard->resume, 1);
}

}  // namespace

void installCrashCatching() {
    static PVOID installed = nullptr;
    // The 1 puts this handler ahead of those already registered; the static keeps later calls from
    // registering it again.
    if (!installed) installed = AddVectoredExceptionHandler(1, onException);
}

// False means that a fault occurred and the handler accepted it.
bool runGuarded(const std::function<void()>& step, CrashHandler handler) {
    installCrashCatching();
    Guard guard{};
    guard.handler = handler;
    guard.outer = t_guard;
    // Gives 0 when the guard is set up, and nonzero when onException jumps back here.
    if (__builtin_setjmp(guard.resume) != 0) {
        // The guard is about to leave scope, so the outer one must take over.
        t_guard = guard.outer;
        return false;
    }
    t_guard = &guard;
    step();
    t_guard = guard.outer;
    return true;
}

// The system record is valid only while the exception is being handled, so call this from within
// the crash handler. An existing file at path is overwritten.
bool writeProcessDump(const char* path, const CrashInfo& info, const char*) {
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    MINIDUMP_EXCEPTION_INFORMATION exception{};
    exception.ThreadId = info.threadId;
    exception.ExceptionPointers = static_cast<EXCEPTION_POINTERS*>(const_cast<void*>(info.systemRecord));
    exception.ClientPointers = TRUE;
    BOOL ok = MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file,
                                static_cast<MINIDUMP_TYPE>(MiniDumpWithDataSegs | MiniDumpWithFullMemoryInfo),
                                info.systemRecord ? &exception : nullptr, nullptr, nullptr);
    CloseHandle(file);
    return ok != 0;
}

}  // namespace platform
