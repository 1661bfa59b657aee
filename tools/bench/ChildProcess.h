#pragma once
// A program that a tool starts and watches: its working folder, extra environment
// variables, standard input from a pipe the tool writes, standard output and error
// either into a pipe the tool reads line by line or into a file; its processor
// time and resident memory; stopped on request, and killed when the object goes
// or the tool ends without stopping it.
//
// POSIX only (fork/exec, /proc): the native benchmark is its user; the Windows
// build does not have it.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bench {

class ChildProcess {
public:
    struct Options {
        std::string path;                 // the program file
        std::vector<std::string> args;    // after the program's name
        std::string folder;               // working folder; empty: ours
        std::vector<std::pair<std::string, std::string>> environment;  // set (empty value: removed)
        bool pipeInput = true;            // else /dev/null
        std::string outputFile;           // empty: a pipe that readLine reads
    };
    struct Usage {
        std::uint64_t userMs = 0, systemMs = 0;
        std::uint64_t residentKb = 0, peakResidentKb = 0;
    };

    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // False when the program could not be started (the reason on standard error).
    bool start(const Options& options);
    int id() const { return pid_; }
    // Still running (not yet reaped).
    bool running();
    // Once it has ended and was reaped (running() false): its exit code, 128 +
    // the signal that ended it (127: it could not be run); -1 before.
    int exitCode() const { return pid_ > 0 ? -1 : exitCode_; }

    // Writes `line` and a line feed to its standard input; false when it cannot.
    bool writeLine(const std::string& line);
    // The next line of its output without the line end. False when none came
    // within `timeoutMs` or the output ended (see outputEnded).
    bool readLine(std::string& line, std::uint32_t timeoutMs);
    bool outputEnded() const { return outputEnded_; }

    // Processor time used so far and resident memory now; false when unknown.
    bool usage(Usage& out) const;

    // Asks it to stop (SIGTERM), waits up to `timeoutMs`, then kills it. Its exit
    // code, 128 + the signal that ended it, or -1 when it was not running.
    int stop(std::uint32_t timeoutMs);

private:
    int reap(bool wait);

    int pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    bool outputEnded_ = false;
    int exitCode_ = -1;
    std::string pending_;
};

}  // namespace bench
