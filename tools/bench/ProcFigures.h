#pragma once
// What /proc tells about a process and the machine, for the tools that measure
// KRInterface: processor time, private memory, open descriptors, threads, and
// the wineserver that serves a Wine prefix. Every reading is -1 when unknown.
#include <string>
#include <vector>

namespace bench {

std::string loadAverage();
// Processor time (user + system) in ms.
long long cpuMs(int pid);
// Private (unshared) memory in kB.
long long privateKb(int pid);
// Resident memory now in kB.
long long residentKb(int pid);
long long openDescriptors(int pid);
// What each open descriptor refers to ("socket:[123]", a path), sorted.
std::vector<std::string> descriptorTargets(int pid);
long long threadCount(int pid);
// How often its threads have gone to sleep and been woken: the sum of their
// voluntary context switches (a thread that has ended no longer counts).
long long wakeUps(int pid);
// The wineserver process that serves `prefix`.
int wineserverOf(const std::string& prefix);

}  // namespace bench
