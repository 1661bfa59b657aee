// crash_probe MODE: a guarded access violation with the core's crash handler.
//   on   logging and dumps on: the dump is written, the box shown, the step
//        abandoned; prints "handled" and ends with 0.
//   off  logging off: the guard does not catch it; the process dies.
// The dump goes to the user's temporary folder as KRInterface\*.dmp.
#include <cstdio>
#include <cstring>

#include "interface/base/CrashDump.h"
#include "interface/base/Log.h"
#include "interface/base/Settings.h"
#include "interface/base/TraceMarks.h"

namespace {
volatile int* g_nowhere = nullptr;
}

int main(int argc, char** argv) {
    const bool on = argc > 1 && std::strcmp(argv[1], "on") == 0;
    settings().loggingSwitch = on ? 1 : 0;
    settings().dumpSwitch = 1;
    openLog();
    traceMark(12);
    int after = 0;
    bool completed = runCoreGuarded([&after] {
        *g_nowhere = 1;
        after = 1;
    });
    closeLog();
    std::printf("%s after=%d\n", completed ? "completed" : "handled", after);
    std::fflush(stdout);
    return 0;
}
