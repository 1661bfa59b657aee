/*
 * Reads process and machine figures from /proc, opening the files anew on each call and keeping no
 * state between calls. Counters such as processor time and context switches are running totals, so
 * a caller reads them twice and takes the difference. A process may end while it is being read;
 * most readers then report -1 or leave the entry out.
 */
#include "tools/bench/ProcFigures.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

namespace bench {

namespace {

std::string procPath(int pid, const char* what) { return "/proc/" + std::to_string(pid) + "/" + what; }

// How many entries a /proc folder has.
long long entries(const std::string& folder) {
    std::error_code e;
    long long n = 0;
    // A failed open or step sets e and ends the loop, and the partial count is then dropped for
    // -1.
    for (auto it = fs::directory_iterator(folder, e); !e && it != fs::directory_iterator(); it.increment(e)) ++n;
    return e ? -1 : n;
}

}  // namespace

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

long long cpuMs(int pid) {
    std::ifstream in(procPath(pid, "stat"));
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The program name stands in parentheses and may itself hold spaces or a ')', so fields are
    // counted from the last one.
    const std::size_t close = all.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(all.substr(close + 2));
    std::string f;
    unsigned long long user = 0, system = 0;
    // The text now starts at field 3, the state; 14 and 15 are user and system time in clock
    // ticks. With 100 ticks a second, 250 + 50 ticks give 3000 ms.
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14) user = std::stoull(f);
        if (i == 15) system = std::stoull(f);
    }
    const long ticks = sysconf(_SC_CLK_TCK);
    return ticks > 0 ? static_cast<long long>((user + system) * 1000 / static_cast<unsigned long long>(ticks)) : -1;
}

long long privateKb(int pid) {
    std::ifstream in(procPath(pid, "smaps_rollup"));
    std::string line;
    // Stays -1 until a matching line is found, which keeps an unreadable file apart from a true 0.
    long long total = -1;
    while (std::getline(in, line)) {
        long long kb = 0;
        if (std::sscanf(line.c_str(), "Private_Clean: %lld kB", &kb) == 1 ||
            std::sscanf(line.c_str(), "Private_Dirty: %lld kB", &kb) == 1)
            total = (total < 0 ? 0 : total) + kb;
    }
    return total;
}

long long residentKb(int pid) {
    std::ifstream in(procPath(pid, "status"));
    std::string line;
    while (std::getline(in, line)) {
        long long kb = 0;
        if (std::sscanf(line.c_str(), "VmRSS: %lld kB", &kb) == 1) return kb;
    }
    return -1;
}

long long openDescriptors(int pid) { return entries(procPath(pid, "fd")); }

std::vector<std::string> descriptorTargets(int pid) {
    std::vector<std::string> targets;
    std::error_code e;
    for (auto it = fs::directory_iterator(procPath(pid, "fd"), e); !e && it != fs::directory_iterator();
         it.increment(e)) {
        std::error_code ignored;
        // A descriptor closed since the listing leaves an empty string here, so the count of
        // entries still matches the listing.
        targets.push_back(fs::read_symlink(it->path(), ignored).string());
    }
    std::sort(targets.begin(), targets.end());
    return targets;
}

long long threadCount(int pid) { return entries(procPath(pid, "task")); }

long long wakeUps(int pid) {
    std::error_code e;
    long long total = -1;
    for (auto it = fs::directory_iterator(procPath(pid, "task"), e); !e && it != fs::directory_iterator();
         it.increment(e)) {
        std::ifstream in(it->path() / "status");
        std::string line;
        while (std::getline(in, line)) {
            long long n = 0;
            // Matching starts at the line's beginning, so the nonvoluntary count is not taken. A
            // thread that has just ended adds nothing.
            if (std::sscanf(line.c_str(), "voluntary_ctxt_switches: %lld", &n) == 1) {
                total = (total < 0 ? 0 : total) + n;
                break;
            }
        }
    }
    return total;
}

int wineserverOf(const std::string& prefix) {
    std::error_code e;
    for (const auto& entry : fs::directory_iterator("/proc", e)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream comm(entry.path() / "comm");
        std::string command;
        std::getline(comm, command);
        if (command.rfind("wineserver", 0) != 0) continue;
        std::ifstream environ(entry.path() / "environ", std::ios::binary);
        std::string env((std::istreambuf_iterator<char>(environ)), std::istreambuf_iterator<char>());
        // Entries in environ end with a NUL; including it stops /tmp/a from matching /tmp/ab. The
        // prefix must be spelled exactly as in the server's environment.
        if (env.find(std::string("WINEPREFIX=") + prefix + '\0') != std::string::npos) return std::stoi(name);
    }
    return -1;
}

}  // namespace bench
