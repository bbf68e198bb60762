/*
 * Sends each log line to stderr unless that is switched off, to the log file if one is open, and
 * to the captures alive at that moment. One mutex guards the shared state and is held for the
 * whole write, so lines from different threads stay whole and reach the outputs in the same order.
 * A capture adds itself to that state while it lives and guards its own lines with a second mutex.
 */
#include "platform/base/log.h"

#include <algorithm>
#include <cstdio>

namespace echo {
namespace {

struct LogState {
    std::mutex mutex;
    std::FILE* file = nullptr;
    bool toStderr = true;
    std::vector<LogCapture*> captures;
};

LogState& State() {
    // Built on first use, so logging works even during static initialisation elsewhere.
    static LogState state;
    return state;
}

}  // namespace

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "info";
}

void Log(LogLevel level, std::string_view text) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    const std::string_view name = LogLevelName(level);
    if (s.toStderr) {
        // The explicit lengths are needed because a string_view need not end in a null character.
        std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(name.size()), name.data(), static_cast<int>(text.size()),
                     text.data());
    }
    if (s.file) {
        std::fprintf(s.file, "[%.*s] %.*s\n", static_cast<int>(name.size()), name.data(), static_cast<int>(text.size()),
                     text.data());
        // Flushed per line so that the file keeps the last messages if the process crashes.
        std::fflush(s.file);
    }
    for (LogCapture* c : s.captures) {
        // Lock order is the shared mutex, then the capture's. Code holding a capture's mutex must
        // therefore not log.
        std::lock_guard clock(c->mutex_);
        c->lines_.push_back({level, std::string(text)});
    }
}

bool OpenLogFile(const std::string& path) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // The old file is closed before the new one is tried, so a failed open leaves no log file at
    // all.
    if (s.file) std::fclose(s.file);
    s.file = std::fopen(path.c_str(), "a");
    return s.file != nullptr;
}

void CloseLogFile() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
}

void SetLogToStderr(bool on) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.toStderr = on;
}

LogCapture::LogCapture() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.captures.push_back(this);
}

LogCapture::~LogCapture() {
    LogState& s = State();
    // Waits for a Log call in progress, so no thread is still appending to this capture when its
    // members are destroyed.
    std::lock_guard lock(s.mutex);
    std::erase(s.captures, this);
}

std::vector<LogLine> LogCapture::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

bool LogCapture::Has(std::string_view text) const {
    return Count(text) > 0;
}

bool LogCapture::HasSubstring(std::string_view part) const {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const LogLine& l) { return l.text.find(part) != std::string::npos; });
}

int LogCapture::Count(std::string_view text) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(
        std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.text == text; }));
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace echo
