// The process-wide log: lines reach every capture alive (nested ones too), the log file gets them
// in order with their level, and writers on several threads lose no line.

#include "platform/base/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace echo {
namespace {

TEST(Log, CapturesSeeTheLinesWrittenWhileTheyLive) {
    // Written before outer exists, so that its absence can be checked below.
    LogInfo("before any capture");
    LogCapture outer;
    LogWarning("both see this");
    {
        LogCapture inner;
        LogError("both see this too");
        // Only one line, because the warning written before inner began is not replayed into it.
        EXPECT_EQ(inner.Lines().size(), 1u);
        EXPECT_EQ(inner.Lines()[0].level, LogLevel::Error);
    }
    LogInfo("only the outer one");
    EXPECT_FALSE(outer.Has("before any capture"));
    EXPECT_TRUE(outer.Has("both see this"));
    EXPECT_FALSE(outer.Has("both see"));  // Has is the whole line
    EXPECT_TRUE(outer.HasSubstring("see this too"));
    EXPECT_EQ(outer.Count("only the outer one"), 1);
    // The warning, the error and the last info line; the assert guards the index that follows.
    ASSERT_EQ(outer.Lines().size(), 3u);
    EXPECT_EQ(outer.Lines()[0].level, LogLevel::Warning);
    outer.Clear();
    EXPECT_TRUE(outer.Lines().empty());
}

TEST(Log, LevelsHaveTheirNames) {
    EXPECT_EQ(LogLevelName(LogLevel::Info), "info");
    EXPECT_EQ(LogLevelName(LogLevel::Warning), "warning");
    EXPECT_EQ(LogLevelName(LogLevel::Error), "error");
}

TEST(Log, TheFileGetsEachLineWithItsLevelUntilClosed) {
    const auto path = std::filesystem::temp_directory_path() / "echo_log_test.log";
    // A file left by an earlier run could otherwise add lines to the exact comparison below.
    std::filesystem::remove(path);
    SetLogToStderr(false);
    ASSERT_TRUE(OpenLogFile(path.string()));
    LogInfo("first");
    LogError("second");
    // Closed before reading, so that both lines have reached the file. The line logged next must
    // not appear in it.
    CloseLogFile();
    LogInfo("after closing");
    SetLogToStderr(true);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "[info] first\n[error] second\n");
    std::filesystem::remove(path);
    // The parent folder does not exist, so opening has to report false.
    EXPECT_FALSE(OpenLogFile("/nonexistent-folder/echo.log"));
}

TEST(Log, LinesFromManyThreadsAreAllKept) {
    LogCapture log;
    SetLogToStderr(false);
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([t] {
            // Each thread repeats its own text, so a loss shows up both in the total, 4 * 250 =
            // 1000, and in that thread's count.
            for (int i = 0; i < 250; ++i) LogInfo("thread " + std::to_string(t));
        });
    // All writers must have ended before the lines are counted.
    for (std::thread& writer : writers) writer.join();
    SetLogToStderr(true);
    EXPECT_EQ(log.Lines().size(), 1000u);
    for (int t = 0; t < 4; ++t) EXPECT_EQ(log.Count("thread " + std::to_string(t)), 250);
}

}  // namespace
}  // namespace echo
