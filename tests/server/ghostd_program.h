#pragma once
// A ghostd executable run by a test: its stdout on a pipe, its stderr in a file, killed with
// SIGKILL when the test lets go of it while it still runs. Also the fixture such tests share: a
// fresh folder and database per backend.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/server/store/store_backend.h"

namespace ghostd::test {

/// One running ghostd process.
class GhostdProgram {
public:
    /// Starts executable with args; pid stays -1 when it could not be started.
    GhostdProgram(const std::string& executable, const std::vector<std::string>& args, const std::string& errPath);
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

/// A test run once per backend with a fresh temporary folder (dir_) and an empty database (db_),
/// both removed afterwards; skipped on PostgreSQL when none is configured.
class GhostdFolderTest : public testing::TestWithParam<Backend> {
protected:
    /// folderPrefix starts the temporary folder's name, e.g. "ghostd_e2e_test_".
    explicit GhostdFolderTest(std::string folderPrefix) : folderPrefix_(std::move(folderPrefix)) {}
    void SetUp() override;
    void TearDown() override;

    /// What ghostd's --db takes for db_: the SQLite file or the PostgreSQL URL.
    std::string Db() const;

    std::filesystem::path dir_;
    std::unique_ptr<TestDatabase> db_;

private:
    std::string folderPrefix_;
};

}  // namespace ghostd::test
