/*
 * Turns a crash inside a guarded main-thread step into log lines, a dump file and a message box.
 * runCoreGuarded gives the platform guard the step and coreCrashHandler; the handler returns 0,
 * not handled, unless both switches are on, and otherwise returns what writeCrashDump returns.
 */
#include "interface/base/CrashDump.h"

#include <cstdio>
#include <string>

#include "interface/base/Log.h"
#include "interface/base/Settings.h"
#include "interface/base/TraceMarks.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/Threading.h"

int writeCrashDump(const platform::CrashInfo& info) {
    const TraceRing& ring = traceRing();
    std::string notes;
    char text[1200];
    // Marks are listed by slot, not by age. The position logged after the loop gives the order:
    // with position 5, slot 4 holds the newest mark and, once the ring has wrapped, slot 5 the
    // oldest.
    for (int i = 0; i < 16; ++i) {
        writeLog("KRInterface", "Trace mark %d = %d", i, ring.marks[i]);
        std::snprintf(text, sizeof text, "Trace mark %d = %d\n", i, ring.marks[i]);
        notes += text;
    }
    writeLog("KRInterface", "Trace mark ptr = %d", ring.position);
    std::snprintf(text, sizeof text, "Trace mark ptr = %d\n", ring.position);
    notes += text;

    platform::DateTime t = platform::localNow();
    std::string folder = platform::tempFolder() + "KRInterface";
    platform::createFolder(folder.c_str());
    char path[1024];
    // The process and thread ids keep two dumps of the same second apart.
    std::snprintf(path, sizeof path, "%s%s%c%04d%02d%02d-%02d%02d%02d-%ld-%ld.dmp",
                  platform::tempFolder().c_str(), "KRInterface", platform::pathSeparator(), t.year, t.month,
                  t.day, t.hour, t.minute, t.second, static_cast<long>(platform::currentProcessId()),
                  static_cast<long>(info.threadId));
    platform::writeProcessDump(path, info, notes.c_str());

    std::snprintf(text, sizeof text, "Ooops, core process crashed, dump file created at %s", path);
    writeLog("KRInterface", "%s", text);
    platform::messageBox(text, "KRInterface Mini Dump", platform::MbOk);
    platform::sleepMs(100);
    return 1;
}

int coreCrashHandler(const platform::CrashInfo& info) {
    if (!settings().loggingSwitch || !settings().dumpSwitch) return 0;
    return writeCrashDump(info);
}

bool runCoreGuarded(const std::function<void()>& step) { return platform::runGuarded(step, coreCrashHandler); }
