#pragma once
// A ghostd executable run by a test: its stdout on a pipe, its stderr in a file, killed with
// SIGKILL when the test lets go of it while it still runs.

#include <sys/types.h>

#include <string>
#include <vector>

namespace ghostd::test {

/// One running ghostd process.
class GhostdProgram {
public:
    /// Starts executable with args; pid stays -1 when it could not be started.
    GhostdProgram(const std::string& executable, const std::vector<std::string>& args,
                  const std::string& errPath);
    ~GhostdProgram();
    GhostdProgram(const GhostdProgram&) = delete;
    GhostdProgram& operator=(const GhostdProgram&) = delete;

    /// The next stdout line, or "" at the end of the stream.
    std::string Line();
    /// All remaining stdout.
    std::string Rest();
    /// Reads stdout up to the "listening" line and returns its port; 0 when the stream ends first.
    int ListenPort();
    /// Waits for the exit and returns the exit status (-1 when ended by a signal).
    int Wait();
    /// Sends SIGKILL and waits; true when the process was indeed ended by that signal.
    bool Kill9();
    /// Everything the process wrote to stderr so far.
    std::string Err() const;

    pid_t pid = -1;
    int out = -1;
    std::string errFile;
};

}  // namespace ghostd::test
