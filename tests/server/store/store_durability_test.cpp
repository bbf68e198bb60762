// kill -9 in the middle of a stream of concurrent uploads: every ghost whose Insert returned
// (and so whose id reached the pipe) is there after reopening, byte for byte.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <utility>
#include <vector>

#include "tests/server/store/durability_ghost.h"
#include "tests/server/store/store_backend.h"

extern char** environ;

namespace ghostd::test {
namespace {

struct Acknowledged {
    int64_t id;
    long serial;
};

// Runs the child until it has acknowledged at least `wanted` uploads, kills it with SIGKILL and
// returns every acknowledgement it wrote, including those that raced with the kill.
std::vector<Acknowledged> RunAndKill(const std::string& target, int threads, long firstSerial, size_t wanted) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::string threadText = std::to_string(threads), firstText = std::to_string(firstSerial);
    char* argv[] = {const_cast<char*>(UPLOAD_STREAM_CHILD), const_cast<char*>(target.c_str()), threadText.data(),
                    firstText.data(), nullptr};
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, UPLOAD_STREAM_CHILD, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    EXPECT_EQ(spawned, 0);
    std::string received;
    size_t lines = 0;
    bool killed = spawned != 0;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;  // end of file: the child is gone and the pipe drained
        received.append(buffer, static_cast<size_t>(n));
        for (ssize_t i = 0; i < n; ++i) lines += buffer[i] == '\n';
        if (!killed && lines >= wanted) {
            kill(pid, SIGKILL);
            killed = true;
        }
    }
    close(fds[0]);
    if (!killed) kill(pid, SIGKILL);
    int status = 0;
    if (spawned == 0) waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended by itself: " << status;
    std::vector<Acknowledged> acks;
    std::istringstream in(received);
    std::string line;
    while (std::getline(in, line)) {
        if (in.eof()) break;  // a line cut by the kill has no newline and was never complete
        Acknowledged ack{};
        std::istringstream fields(line);
        if (fields >> ack.id >> ack.serial) acks.push_back(ack);
    }
    return acks;
}

class DurabilityTest : public ::testing::TestWithParam<Backend> {};

TEST_P(DurabilityTest, AcknowledgedUploadsSurviveKill9) {
    if (GetParam() == Backend::Postgres) ECHO_SKIP_WITHOUT_PG();
    TestDatabase db(GetParam());
    {
        // Creates the schema before the first child starts, as a running service would have.
        auto store = GhostStore::Open(db.Options());
        ASSERT_TRUE(store.ok());
    }
    std::vector<Acknowledged> all;
    // Kill soon after start, early, and well into the stream (with checkpoints running beside it).
    const size_t moments[] = {1, 20, 120, 600};
    for (size_t run = 0; run < std::size(moments); ++run) {
        auto acks = RunAndKill(db.ChildTarget(), 6, static_cast<long>(run + 1) * 100000000L, moments[run]);
        ASSERT_GE(acks.size(), moments[run]);
        all.insert(all.end(), acks.begin(), acks.end());

        auto store = GhostStore::Open(db.Options());
        ASSERT_TRUE(store.ok()) << store.error().message;
        EXPECT_GE((*store)->Count(), static_cast<int64_t>(all.size()));
        for (const Acknowledged& ack : all) {
            auto file = (*store)->File(ack.id);
            ASSERT_TRUE(file.ok() && file->has_value()) << "acknowledged ghost " << ack.id << " is lost";
            NewGhost expected = DurabilityGhost(ack.serial);
            EXPECT_EQ((*file)->meta.mapid, expected.mapid);
            EXPECT_EQ((*file)->meta.nick, expected.nick);
            EXPECT_EQ((*file)->meta.len, expected.len);
            auto text = GzipDecompress(*(*file)->gzip);
            ASSERT_TRUE(text.ok());
            EXPECT_EQ(*text, expected.ghostText) << "ghost " << ack.id;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, DurabilityTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& p) { return std::string(BackendName(p.param)); });

}  // namespace
}  // namespace ghostd::test
