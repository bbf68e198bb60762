// The ghostd program itself: its help, its first start (local CA, verified HTTPS), the access log,
// SIGTERM with a clean store, and seeding from record files.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/ghost/ghost_messages.h"
#include "platform/json/record.h"
#include "tests/server/http_test_client.h"
#include "tests/server/http_test_server.h"

extern char** environ;

namespace ghostd::test {
namespace {

namespace fs = std::filesystem;

// A running ghostd with its stdout on a pipe and its stderr in a file.
struct Program {
    pid_t pid = -1;
    int out = -1;
    std::string errFile;

    Program(const std::vector<std::string>& args, const std::string& errPath) : errFile(errPath) {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        std::vector<std::string> all = {GHOSTD_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, GHOSTD_PROGRAM, &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out = fds[0];
    }
    ~Program() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (out >= 0)
            ::close(out);
    }

    // The next stdout line, or "" at the end of the stream.
    std::string Line() {
        std::string line;
        char c;
        while (::read(out, &c, 1) == 1) {
            if (c == '\n')
                return line;
            line += c;
        }
        return line;
    }
    // All remaining stdout.
    std::string Rest() {
        std::string text;
        char buffer[512];
        ssize_t n;
        while ((n = ::read(out, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(n));
        return text;
    }
    // Waits for the exit and returns the exit status (-1 when killed by a signal).
    int Wait() {
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Err() const {
        std::ifstream in(errFile);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

class GhostdProgramTest : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        GHOSTD_SKIP_WITHOUT_BACKEND(GetParam());
        static int counter = 0;
        dir_ = fs::temp_directory_path() / ("ghostd_program_test_" + std::to_string(getpid()) +
                                            "_" + std::to_string(counter++));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        db_ = std::make_unique<TestDatabase>(GetParam());
    }
    void TearDown() override {
        db_.reset();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    std::vector<std::string> DbArgs() const {
        StoreOptions o = db_->Options();
        return {"--db", o.postgresUrl.empty() ? o.sqlitePath : o.postgresUrl};
    }
    std::unique_ptr<GhostStore> OpenStore() const {
        auto store = GhostStore::Open(db_->Options());
        EXPECT_TRUE(store.ok()) << store.error().message;
        return store.ok() ? std::move(store.value()) : nullptr;
    }

    fs::path dir_;
    std::unique_ptr<TestDatabase> db_;
};

TEST(GhostdProgram, HelpDocumentsTheOptions) {
    const std::string err =
        (fs::temp_directory_path() / ("ghostd_help_" + std::to_string(getpid()))).string();
    Program p({"--help"}, err);
    const std::string text = p.Rest();
    EXPECT_EQ(p.Wait(), 0);
    EXPECT_NE(text.find("--listen HOST:PORT"), std::string::npos) << text;
    EXPECT_NE(text.find("GHOSTD_DB"), std::string::npos);
    Program bad({"--no-such-option"}, err);
    EXPECT_EQ(bad.Wait(), 2);
    fs::remove(err);
}

TEST_P(GhostdProgramTest, FirstStartServesVerifiedHttpsAndStopsCleanlyOnSigterm) {
    const fs::path data = dir_ / "data";
    std::vector<std::string> args = {"--data-dir",  data.string(), "--listen",
                                     "127.0.0.1:0", "--threads",   "2"};
    for (auto& a : DbArgs())
        args.push_back(a);
    Program p(args, (dir_ / "stderr.txt").string());
    const std::string caLine = p.Line();
    const std::string listenLine = p.Line();
    EXPECT_NE(caLine.find((data / "ca.pem").string()), std::string::npos) << caLine << p.Err();
    const std::string prefix = "ghostd: listening on https://127.0.0.1:";
    ASSERT_EQ(listenLine.rfind(prefix, 0), 0u) << listenLine << p.Err();
    const int port = std::stoi(listenLine.substr(prefix.size()));
    struct stat st {};
    ASSERT_EQ(::stat((data / "server-key.pem").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    TestClient client("https://localhost:" + std::to_string(port), (data / "ca.pem").string());
    const echo::game::GhostData record = MakeRecord("Level1", "Ann", "success");
    const std::string text = RecordText(record);
    TestResponse up = client.Post("/ghostupload", UploadBody(record, text));
    EXPECT_EQ(up.status, 200) << up.body << up.error;
    auto list = echo::json::FromJson<echo::game::ResultGetGhosts>(
        client.Get("/ghost-api/get_ghosts/").body);
    ASSERT_TRUE(list.ok());
    ASSERT_EQ(list->ghosts.size(), 1u);
    EXPECT_EQ(client.Get("/ghost/" + list->ghosts[0].filename).body, text);
    // A client that does not trust the generated CA is refused by its own verification.
    TestClient untrusting("https://localhost:" + std::to_string(port), "/nonexistent-ca.pem");
    EXPECT_EQ(untrusting.Get("/healthz").status, 0);

    ASSERT_EQ(::kill(p.pid, SIGTERM), 0);
    EXPECT_EQ(p.Wait(), 0);
    const std::string log = p.Err();
    EXPECT_NE(log.find("access POST upload 200"), std::string::npos) << log;
    EXPECT_NE(log.find("access GET ghost_list 200"), std::string::npos);
    EXPECT_NE(log.find("ghostd: stopped"), std::string::npos);
    EXPECT_EQ(log.find("moves"), std::string::npos) << "bodies never reach the log";
    auto store = OpenStore();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->Count(), 1);
    store->Close();
}

TEST_P(GhostdProgramTest, ImportSeedsGhostsFromRecordFilesThroughTheUploadCheck) {
    const fs::path records = dir_ / "records";
    fs::create_directories(records);
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(records / name) << text;
    };
    write("Level1.json", RecordText(MakeRecord("Level1", "Ann", "success")));
    write("DevCourse.json", RecordText(MakeRecord("DevCourse", "Bob", "fail", 5)));
    write("Broken.json", "{\"nick\":");
    write("Running.json", RecordText(MakeRecord("Level2", "Cy", "-")));
    write("notes.txt", "not a record");
    std::vector<std::string> args = {"--data-dir", (dir_ / "data").string(), "--import",
                                     records.string()};
    for (auto& a : DbArgs())
        args.push_back(a);
    Program p(args, (dir_ / "stderr.txt").string());
    const std::string out = p.Rest();
    EXPECT_EQ(p.Wait(), 0) << p.Err();
    EXPECT_NE(out.find("imported 2 ghosts, skipped 2 files"), std::string::npos) << out << p.Err();
    auto store = OpenStore();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->Count(), 2);
    auto snapshot = store->List();
    std::vector<std::string> maps;
    for (const GhostMeta& m : snapshot->ghosts)
        maps.push_back(m.mapid);
    std::sort(maps.begin(), maps.end());
    EXPECT_EQ(maps, (std::vector<std::string>{"DevCourse", "Level1"}));
    store->Close();
}

INSTANTIATE_TEST_SUITE_P(Backends, GhostdProgramTest,
                         testing::Values(Backend::Sqlite, Backend::Postgres), BackendLabel);

}  // namespace
}  // namespace ghostd::test
