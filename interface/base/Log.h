#pragma once
// The program's one diagnostic log: dated text file plus debugger output,
// shared by every thread.
#include <cstdint>
#include <string>

#include "platform/Clock.h"

#if defined(__clang__)
#define KR_PRINTF_FORMAT(f, a) __attribute__((format(printf, f, a)))
#elif defined(__GNUC__)
#define KR_PRINTF_FORMAT(f, a) __attribute__((format(gnu_printf, f, a)))
#else
#define KR_PRINTF_FORMAT(f, a)
#endif

// Opens the log when the logging switch is on (see Settings.h). Called once at
// start-up before any worker thread exists.
void openLog();
// One line "dd/mm/yy hh:mm:ss (ms since open) - tag - message \r\n". Any thread.
// Does nothing while the log is not open. Messages longer than 511 characters are cut.
void writeLog(const char* tag, const char* format, ...) KR_PRINTF_FORMAT(2, 3);
// Writes "Closing" and closes; later lines go nowhere.
void closeLog();
bool logIsOpen();
// Why the log file could not be opened or written (empty while it can). The
// program runs on with the debugger output alone and says so there once.
std::string logFileTrouble();

namespace logformat {
constexpr std::size_t kMaxText = 511;
// The log file name for a start at `utc`: "./logs/kr-DDMMYYYYhhmmss.log".
std::string fileName(const platform::DateTime& utc);
// The complete line for `message` at `utc`, `elapsedMs` after the log was opened,
// cut at 511 characters.
std::string line(const platform::DateTime& utc, std::uint32_t elapsedMs, const char* tag,
                 const char* message);
}  // namespace logformat
