// The ghostd program itself: its help, its first start (local CA, verified HTTPS), the access log,
// SIGTERM with a clean store, and seeding from record files.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "game/record/ghost_messages.h"
#include "platform/json/record.h"
#include "server/http/tls_setup.h"
#include "tests/server/ghostd_program.h"
#include "tests/server/http_test_client.h"
#include "tests/server/http_test_server.h"

namespace ghostd::test {
namespace {

namespace fs = std::filesystem;

// The ghostd built beside this test.
struct Program : GhostdProgram {
    Program(const std::vector<std::string>& args, const std::string& errPath)
        : GhostdProgram(GHOSTD_PROGRAM, args, errPath) {}
};

// Each test here runs once per store backend. The program is given the database through --db, and
// the test opens that same database itself after the program has exited, so the stored result is
// judged from outside the process that wrote it.
class GhostdProgramTest : public GhostdFolderTest {
protected:
    GhostdProgramTest() : GhostdFolderTest("ghostd_program_test_") {}

    std::vector<std::string> DbArgs() const { return {"--db", Db()}; }
    // A failed open is recorded as a test failure and yields null, so callers must ASSERT the
    // pointer before using it.
    std::unique_ptr<GhostStore> OpenStore() const {
        auto store = GhostStore::Open(db_->Options());
        EXPECT_TRUE(store.ok()) << store.error().message;
        return store.ok() ? std::move(store.value()) : nullptr;
    }
};

TEST(GhostdProgram, HelpDocumentsTheOptions) {
    const std::string err = (fs::temp_directory_path() / ("ghostd_help_" + std::to_string(getpid()))).string();
    Program p({"--help"}, err);
    const std::string text = p.Rest();
    EXPECT_EQ(p.Wait(), 0);
    EXPECT_NE(text.find("--listen HOST:PORT"), std::string::npos) << text;
    EXPECT_NE(text.find("GHOSTD_DB"), std::string::npos);
    Program bad({"--no-such-option"}, err);
    EXPECT_EQ(bad.Wait(), 2);
    // A time-out that is not a finite number stops the start with the option named.
    for (const char* value : {"nan", "inf", "5x"}) {
        Program notNumber({"--handshake-timeout", value}, err);
        EXPECT_EQ(notNumber.Wait(), 2) << value;
        EXPECT_NE(notNumber.Err().find("--handshake-timeout"), std::string::npos) << notNumber.Err();
    }
    fs::remove(err);
}

TEST_P(GhostdProgramTest, FirstStartServesVerifiedHttpsAndStopsCleanlyOnSigterm) {
    const fs::path data = dir_ / "data";
    // Port 0 lets the system pick a free port; the real number is read back from the line the
    // program prints.
    std::vector<std::string> args = {"--data-dir", data.string(), "--listen", "127.0.0.1:0", "--threads", "2"};
    for (auto& a : DbArgs()) args.push_back(a);
    Program p(args, (dir_ / "stderr.txt").string());
    // The two reads depend on the program naming its CA file before it announces its address.
    const std::string caLine = p.Line();
    const std::string listenLine = p.Line();
    EXPECT_NE(caLine.find((data / "ca.pem").string()), std::string::npos) << caLine << p.Err();
    const std::string prefix = "ghostd: listening on https://127.0.0.1:";
    // rfind with position 0 matches at the very start or not at all. It is an ASSERT because stoi
    // on the rest makes no sense without the prefix.
    ASSERT_EQ(listenLine.rfind(prefix, 0), 0u) << listenLine << p.Err();
    const int port = std::stoi(listenLine.substr(prefix.size()));
    struct stat st {};
    // The mask drops the file type bits, leaving the permissions: the private key may be read and
    // written by its owner and nobody else.
    ASSERT_EQ(::stat((data / "server-key.pem").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    TestClient client("https://localhost:" + std::to_string(port), (data / "ca.pem").string());
    const echo::game::GhostData record = MakeRecord("Level1", "Ann", "success");
    const std::string text = RecordText(record);
    TestResponse up = client.Post("/ghostupload", UploadBody(record, text));
    EXPECT_EQ(up.status, 200) << up.body << up.error;
    auto list = echo::json::FromJson<echo::game::ResultGetGhosts>(client.Get("/ghost-api/get_ghosts/").body);
    ASSERT_TRUE(list.ok());
    ASSERT_EQ(list->ghosts.size(), 1u);
    EXPECT_EQ(client.Get("/ghost/" + list->ghosts[0].filename).body, text);
    // A client that does not trust the generated CA is refused by its own verification.
    TestClient untrusting("https://localhost:" + std::to_string(port), "/nonexistent-ca.pem");
    // Status 0 means that no HTTP answer arrived at all, unlike an error status sent by the
    // server.
    EXPECT_EQ(untrusting.Get("/healthz").status, 0);
    // A second ghostd on the same port fails to start instead of sharing this one's clients.
    Program second(
        {"--data-dir", (dir_ / "second").string(), "--listen", "127.0.0.1:" + std::to_string(port), "--threads", "1"},
        (dir_ / "second-stderr.txt").string());
    EXPECT_EQ(second.Wait(), 1);
    EXPECT_NE(second.Err().find("cannot listen on 127.0.0.1:" + std::to_string(port)), std::string::npos)
        << second.Err();
    // The failed second start must leave the first program serving.
    EXPECT_EQ(client.Get("/healthz").status, 200);

    ASSERT_EQ(::kill(p.pid, SIGTERM), 0);
    EXPECT_EQ(p.Wait(), 0);
    // The log is read after Wait, so it already holds the lines written during shutdown.
    const std::string log = p.Err();
    EXPECT_NE(log.find("access POST upload 200"), std::string::npos) << log;
    EXPECT_NE(log.find("access GET ghost_list 200"), std::string::npos);
    EXPECT_NE(log.find("ghostd: stopped"), std::string::npos);
    // The record went through both the upload and the download above, and "moves" is one of its
    // keys.
    EXPECT_EQ(log.find("moves"), std::string::npos) << "bodies never reach the log";
    // The one accepted upload must be in the database once the process is gone.
    auto store = OpenStore();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->Count(), 1);
    store->Close();
}

TEST_P(GhostdProgramTest, ImportSeedsGhostsFromRecordFilesThroughTheUploadCheck) {
    const fs::path records = dir_ / "records";
    fs::create_directories(records);
    // The temporary stream is destroyed at the end of the statement, so each file is flushed and
    // closed before the program starts.
    auto write = [&](const std::string& name, const std::string& text) { std::ofstream(records / name) << text; };
    write("Level1.json", RecordText(MakeRecord("Level1", "Ann", "success")));
    write("DevCourse.json", RecordText(MakeRecord("DevCourse", "Bob", "fail", 5)));
    write("Broken.json", "{\"nick\":");
    write("Running.json", RecordText(MakeRecord("Level2", "Cy", "-")));
    write("notes.txt", "not a record");
    std::vector<std::string> args = {"--data-dir", (dir_ / "data").string(), "--import", records.string()};
    for (auto& a : DbArgs()) args.push_back(a);
    Program p(args, (dir_ / "stderr.txt").string());
    const std::string out = p.Rest();
    EXPECT_EQ(p.Wait(), 0) << p.Err();
    // Four of the five files are counted. Level1 and DevCourse go in; Broken is cut-off JSON and
    // Running has the type "-", so both are skipped. notes.txt appears in neither number.
    EXPECT_NE(out.find("imported 2 ghosts, skipped 2 files"), std::string::npos) << out << p.Err();
    auto store = OpenStore();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->Count(), 2);
    auto snapshot = store->List();
    std::vector<std::string> maps;
    for (const GhostMeta& m : snapshot->ghosts) maps.push_back(m.mapid);
    // Sorting keeps the check independent of the order in which the files were imported.
    std::sort(maps.begin(), maps.end());
    EXPECT_EQ(maps, (std::vector<std::string>{"DevCourse", "Level1"}));
    store->Close();
}

TEST_P(GhostdProgramTest, UsesAGivenCertificateInsteadOfMakingOne) {
    // The certificate is made in a folder outside the data folder, so it plays the part of one
    // supplied by the operator.
    auto tls = EnsureLocalTls((dir_ / "own-tls").string());
    ASSERT_TRUE(tls.ok());
    std::vector<std::string> args = {"--data-dir", (dir_ / "data").string(),
                                     "--listen",   "127.0.0.1:0",
                                     "--tls-cert", tls->certFile,
                                     "--tls-key",  tls->keyFile,
                                     "--threads",  "1"};
    for (auto& a : DbArgs()) args.push_back(a);
    Program own(args, (dir_ / "stderr.txt").string());
    // With a given certificate the address is the first line printed; no CA line comes before it
    // as on a first start.
    const std::string line = own.Line();
    const std::string prefix = "ghostd: listening on https://127.0.0.1:";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line << own.Err();
    EXPECT_FALSE(fs::exists(dir_ / "data" / "ca.pem"));
    TestClient client("https://localhost:" + line.substr(prefix.size()), tls->caFile);
    EXPECT_EQ(client.Get("/healthz").status, 200);
    // SIGINT must end the program as cleanly as SIGTERM does in the first test.
    ASSERT_EQ(::kill(own.pid, SIGINT), 0);
    EXPECT_EQ(own.Wait(), 0);
}

// Log rotation moves the log file away and sends SIGHUP: ghostd opens the file by its name again
// and goes on serving.
TEST_P(GhostdProgramTest, SighupReopensTheLogFileAndGoesOn) {
    const fs::path log = dir_ / "ghostd.log";
    std::vector<std::string> args = {
        "--data-dir", (dir_ / "data").string(), "--listen", "127.0.0.1:0", "--threads", "1", "--log-file",
        log.string()};
    for (auto& a : DbArgs()) args.push_back(a);
    Program p(args, (dir_ / "stderr.txt").string());
    p.Line();  // the CA line
    const std::string line = p.Line();
    const std::string prefix = "ghostd: listening on https://127.0.0.1:";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line << p.Err();
    TestClient client("https://localhost:" + line.substr(prefix.size()), (dir_ / "data" / "ca.pem").string());
    EXPECT_EQ(client.Get("/healthz").status, 200);
    fs::rename(log, dir_ / "ghostd.log.1");
    ASSERT_EQ(::kill(p.pid, SIGHUP), 0);
    auto text = [](const fs::path& path) {
        std::ifstream in(path);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    ASSERT_TRUE(WaitFor([&] { return text(log).find("SIGHUP, log file reopened") != std::string::npos; })) << p.Err();
    EXPECT_EQ(client.Get("/healthz").status, 200);
    EXPECT_NE(text(log).find("access GET healthz 200"), std::string::npos);
    EXPECT_NE(text(dir_ / "ghostd.log.1").find("listening on"), std::string::npos);
    ASSERT_EQ(::kill(p.pid, SIGTERM), 0);
    EXPECT_EQ(p.Wait(), 0);
    EXPECT_NE(text(log).find("ghostd: stopped"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Backends, GhostdProgramTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendLabel);

}  // namespace
}  // namespace ghostd::test
