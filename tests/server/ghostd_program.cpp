/*
 * Runs a server program as a child process for tests, and gives each store test its own folder and
 * database. The constructor sends the child's standard output into a pipe and its error output
 * into a file. Line, Rest and ListenPort consume the same pipe, so text read by one is gone for
 * the others. Wait and Kill9 collect the exit status and set pid to -1, which tells the destructor
 * that no child is left to kill.
 */
#include "tests/server/ghostd_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/server/http_test_server.h"

extern char** environ;

namespace ghostd::test {

GhostdProgram::GhostdProgram(const std::string& executable, const std::vector<std::string>& args,
                             const std::string& errPath)
    : errFile(errPath) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> all = {executable};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // The parent's copy of the write end is closed by now. If it stayed open, reads would never
    // see the end of the output after the child exits.
    out = fds[0];
}

GhostdProgram::~GhostdProgram() {
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    if (out >= 0) ::close(out);
}

std::string GhostdProgram::Line() {
    std::string line;
    char c;
    while (::read(out, &c, 1) == 1) {
        if (c == '\n') return line;
        line += c;
    }
    return line;
}

std::string GhostdProgram::Rest() {
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(out, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    return text;
}

// Skips other lines until the marker and takes the number after the last colon, so a line ending
// in :8443 gives 8443. An empty line or the end of the output gives 0.
int GhostdProgram::ListenPort() {
    const std::string marker = "ghostd: listening on https://";
    for (;;) {
        const std::string line = Line();
        if (line.empty()) return 0;
        if (line.rfind(marker, 0) != 0) continue;
        const size_t colon = line.rfind(':');
        return colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
    }
}

int GhostdProgram::Wait() {
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// True only if the signal really ended the child: one that had already exited by itself gives
// false.
bool GhostdProgram::Kill9() {
    if (pid <= 0 || ::kill(pid, SIGKILL) != 0) return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

std::string GhostdProgram::Err() const {
    std::ifstream in(errFile);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void GhostdFolderTest::SetUp() {
    GHOSTD_SKIP_WITHOUT_BACKEND(GetParam());
    static int counter = 0;
    dir_ = std::filesystem::temp_directory_path() /
           (folderPrefix_ + std::to_string(getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    db_ = std::make_unique<TestDatabase>(GetParam());
}

void GhostdFolderTest::TearDown() {
    // The database goes before the folder that may hold its files.
    db_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::string GhostdFolderTest::Db() const {
    StoreOptions o = db_->Options();
    return o.postgresUrl.empty() ? o.sqlitePath : o.postgresUrl;
}

}  // namespace ghostd::test
