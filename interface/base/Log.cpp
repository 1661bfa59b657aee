/*
 * Formats each message into one dated line and sends it to the debugger output and, while there is
 * one, to the log file. openLog sets the start tick that elapsed times count from and raises
 * g_open, without which writeLog drops its lines. One mutex guards the file, the flag and the
 * trouble text. When the file fails, the log stays open on the debugger output alone.
 */
#include "interface/base/Log.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "interface/base/Settings.h"
#include "platform/Debug.h"

namespace {

std::mutex g_lock;            // one line at a time, from any thread
std::FILE* g_file = nullptr;
bool g_open = false;
std::uint32_t g_startTicks = 0;
std::string g_trouble;  // said once per open log

// Called with g_lock held.
void reportTrouble(const std::string& what, int error) {
    // The first trouble is kept until openLog tries a new file. Its line goes straight to
    // debugOutput, because writeLog would take g_lock a second time and the mutex is not
    // recursive.
    if (!g_trouble.empty()) return;
    g_trouble = what + ": " + std::strerror(error);
    std::string text = logformat::line(platform::utcNow(), platform::tickCount() - g_startTicks, "Log",
                                       (g_trouble + "; the log goes to the debugger output only").c_str());
    platform::debugOutput(text.c_str());
}

}  // namespace

namespace logformat {

std::string fileName(const platform::DateTime& t) {
    char name[64];
    // A precision of 2 pads with zeros: 5 March 2024, 07:08:09 gives "kr-05032024070809.log".
    std::snprintf(name, sizeof name, "./logs/kr-%.2d%.2d%.4d%.2d%.2d%.2d.log", t.day, t.month, t.year, t.hour,
                  t.minute, t.second);
    return name;
}

std::string line(const platform::DateTime& t, std::uint32_t elapsedMs, const char* tag, const char* message) {
    char buffer[kMaxText + 1];
    std::snprintf(buffer, sizeof buffer, "%.2d/%.2d/%.2d %.2d:%.2d:%.2d (%8u) - %s - %s \r\n", t.day, t.month,
                  t.year - 2000, t.hour, t.minute, t.second, static_cast<unsigned>(elapsedMs), tag, message);
    return buffer;
}

}  // namespace logformat

void openLog() {
    if (!settings().loggingSwitch) return;
    std::lock_guard<std::mutex> lock(g_lock);
    g_startTicks = platform::tickCount();
    if (!g_file) {
        g_trouble.clear();
        // Binary mode: the line already carries its own "\r\n".
        const std::string name = logformat::fileName(platform::utcNow());
        g_file = std::fopen(name.c_str(), "wb");
        if (!g_file) reportTrouble("Cannot create the log file " + name, errno);
    }
    // Set even when the file could not be created, so that lines still reach the debugger output.
    g_open = true;
}

std::string logFileTrouble() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_trouble;
}

bool logIsOpen() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_open;
}

void writeLog(const char* tag, const char* format, ...) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_open) return;
    char message[logformat::kMaxText + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    // The unsigned difference stays right when the 32-bit tick counter wraps once.
    std::string text = logformat::line(platform::utcNow(), platform::tickCount() - g_startTicks, tag, message);
    platform::debugOutput(text.c_str());
    // Flushing after each line keeps the lines already written if the process crashes later.
    if (g_file && (std::fwrite(text.data(), 1, text.size(), g_file) != text.size() || std::fflush(g_file) != 0)) {
        // A full disk: the program runs on without its file.
        reportTrouble("Cannot write the log file", errno);
        std::fclose(g_file);
        g_file = nullptr;
    }
}

void closeLog() {
    // logIsOpen and writeLog each take g_lock and release it, so the lock below may be taken only
    // after both; taken earlier it would deadlock.
    if (!logIsOpen()) return;
    writeLog("KRInterface", "Closing");
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_file) std::fclose(g_file);
    g_file = nullptr;
    g_open = false;
}
