#pragma once
// Process-wide log: every line goes to stderr and, when opened, to the log file; tests capture
// lines because several behaviours are observable only as log output.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace echo {

enum class LogLevel { Info, Warning, Error };

/// One captured log line.
struct LogLine {
    LogLevel level;
    std::string text;
};

/// Returns "info", "warning" or "error".
std::string_view LogLevelName(LogLevel level);

/// Writes one line at the given level; thread-safe.
void Log(LogLevel level, std::string_view text);
/// Writes one line at info level.
inline void LogInfo(std::string_view text) {
    Log(LogLevel::Info, text);
}
/// Writes one line at warning level.
inline void LogWarning(std::string_view text) {
    Log(LogLevel::Warning, text);
}
/// Writes one line at error level.
inline void LogError(std::string_view text) {
    Log(LogLevel::Error, text);
}

/// Opens (appends to) the log file at path; returns false when it cannot be opened.
bool OpenLogFile(const std::string& path);
/// Closes the log file, if one is open.
void CloseLogFile();
/// Turns the stderr copy on or off (on by default); captures and the file are unaffected.
void SetLogToStderr(bool on);

/// Records every line written while it lives (nested captures each see all lines); for tests.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    /// The lines captured so far, in order.
    std::vector<LogLine> Lines() const;
    /// True when some captured line's text equals text exactly.
    bool Has(std::string_view text) const;
    /// True when some captured line's text contains part.
    bool HasSubstring(std::string_view part) const;
    /// Number of captured lines whose text equals text exactly.
    int Count(std::string_view text) const;
    /// Forgets the lines captured so far.
    void Clear();

private:
    friend void Log(LogLevel, std::string_view);
    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
};

}  // namespace echo
