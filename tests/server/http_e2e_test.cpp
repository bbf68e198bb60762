// The real ghostd end to end: kill -9 in the middle of a stream of concurrent uploads and every
// upload answered 200 is listed and served byte for byte after the restart; two instances on one
// PostgreSQL serve each other's ghosts.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "game/record/ghost_messages.h"
#include "platform/json/record.h"
#include "server/store/ghost_store.h"
#include "tests/server/ghostd_program.h"
#include "tests/server/http_test_client.h"
#include "tests/server/http_test_server.h"

namespace ghostd::test {
namespace {

namespace fs = std::filesystem;
using echo::game::GetGhostPayload;
using echo::game::GhostDoc;
using echo::game::ResultGetGhosts;
using echo::game::ResultGhostUpload;

// One ghostd built beside this test, on a given data folder and database.
struct Instance {
    std::unique_ptr<GhostdProgram> program;
    int port = 0;
    std::string caFile;

    Instance(const fs::path& dataDir, const std::string& db, const fs::path& errFile) {
        // Lists large enough to hold every upload, and no upload limit for one busy address.
        const std::vector<std::string> args = {
            "--data-dir", dataDir.string(), "--db",  db,           "--listen", "127.0.0.1:0",          "--threads",
            "2",          "--per-map",      "10000", "--list-cap", "100000",   "--uploads-per-minute", "0"};
        program = std::make_unique<GhostdProgram>(GHOSTD_PROGRAM, args, errFile.string());
        port = program->ListenPort();
        caFile = (dataDir / "ca.pem").string();
    }
    std::string BaseUrl() const { return "https://localhost:" + std::to_string(port); }
};

// An upload the service answered 200, with what identifies it again in the list.
struct Answered {
    std::string nick;
    std::string mapid;
    int len = 0;
    std::string text;
};

// The ghost list as served, by nick; nullopt when it could not be read.
std::optional<std::map<std::string, GhostDoc>> ListByNick(TestClient& client) {
    TestResponse got = client.Get("/ghost-api/get_ghosts/", {"Accept-Encoding: identity"});
    if (got.status != 200) return std::nullopt;
    auto list = echo::json::FromJson<ResultGetGhosts>(got.body);
    if (!list.ok()) return std::nullopt;
    std::map<std::string, GhostDoc> byNick;
    for (const GhostDoc& doc : list->ghosts) byNick[doc.nick] = doc;
    return byNick;
}

// Checks that filename is served as text, both plain and gzip-encoded.
void ExpectFileServed(TestClient& client, const std::string& filename, const std::string& text) {
    TestResponse plain = client.Get("/ghost/" + filename, {"Accept-Encoding: identity"});
    ASSERT_EQ(plain.status, 200) << filename << " " << plain.body << plain.error;
    EXPECT_EQ(plain.Header("content-encoding"), "");
    EXPECT_EQ(plain.body, text) << filename;
    TestResponse packed = client.Get("/ghost/" + filename, {"Accept-Encoding: gzip"});
    ASSERT_EQ(packed.status, 200) << filename << " " << packed.error;
    EXPECT_EQ(packed.Header("content-encoding"), "gzip");
    auto unpacked = GzipDecompress(packed.body);
    ASSERT_TRUE(unpacked.ok()) << filename << ": " << unpacked.error().message;
    EXPECT_EQ(unpacked.value(), text) << filename;
}

class GhostdEndToEndTest : public GhostdFolderTest {
protected:
    GhostdEndToEndTest() : GhostdFolderTest("ghostd_e2e_test_") {}
};

TEST_P(GhostdEndToEndTest, EveryUploadAnswered200SurvivesKill9) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 75;     // the stream never ends by itself before the kill...
    constexpr size_t kKillAfter = 60;  // ...which comes once this many uploads were answered
    const fs::path data = dir_ / "data";
    auto server = std::make_unique<Instance>(data, Db(), dir_ / "first.stderr");
    ASSERT_NE(server->port, 0) << server->program->Err();

    std::mutex mutex;
    std::condition_variable progress;
    std::vector<Answered> answered;
    std::vector<std::string> unexpected;  // answers other than 200 while the server ran
    int finished = 0;                     // senders that stopped
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([&, t] {
            TestClient client(server->BaseUrl(), server->caFile);
            for (int i = 0; i < kPerThread; ++i) {
                // A distinct nick and shape per upload, so that each is recognisable in the list.
                const std::string nick = "w" + std::to_string(t) + "u" + std::to_string(i);
                const std::string mapid = "Level" + std::to_string(i % 3);
                const auto record = MakeRecord(mapid, nick, i % 5 ? "success" : "fail", 3 + i % 11);
                const std::string text = RecordText(record);
                TestResponse up = client.Post("/ghostupload", UploadBody(record, text));
                if (up.status == 0) break;  // the server is gone
                std::lock_guard<std::mutex> lock(mutex);
                if (up.status == 200) {
                    auto answer = echo::json::FromJson<ResultGhostUpload>(up.body);
                    if (!answer.ok() || answer->res != "ok" || answer->nick != nick)
                        unexpected.push_back("200 with " + up.body);
                    answered.push_back({nick, mapid, record.len, text});
                } else {
                    unexpected.push_back(std::to_string(up.status) + " " + up.body);
                }
                progress.notify_all();
            }
            std::lock_guard<std::mutex> lock(mutex);
            ++finished;
            progress.notify_all();
        });
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The deadline only keeps a broken server from hanging the test.
        progress.wait_for(lock, std::chrono::seconds(60),
                          [&] { return answered.size() >= kKillAfter || finished == kThreads; });
    }
    const int stillSending = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return kThreads - finished;
    }();
    EXPECT_TRUE(server->program->Kill9());
    for (std::thread& s : senders) s.join();
    EXPECT_GT(stillSending, 0) << "the stream ended before the kill";
    EXPECT_TRUE(unexpected.empty()) << unexpected.size() << " answers, first: " << unexpected[0];
    ASSERT_GE(answered.size(), kKillAfter) << server->program->Err();
    server.reset();

    Instance restarted(data, Db(), dir_ / "second.stderr");
    ASSERT_NE(restarted.port, 0) << restarted.program->Err();
    TestClient client(restarted.BaseUrl(), restarted.caFile);
    auto listed = ListByNick(client);
    ASSERT_TRUE(listed.has_value());
    std::vector<std::string> lost;
    for (const Answered& a : answered) {
        auto doc = listed->find(a.nick);
        if (doc == listed->end()) {
            lost.push_back(a.nick);
            continue;
        }
        EXPECT_EQ(doc->second.mapid, a.mapid);
        EXPECT_EQ(doc->second.len, std::to_string(a.len));
        ExpectFileServed(client, doc->second.filename, a.text);
    }
    EXPECT_TRUE(lost.empty()) << lost.size() << " of " << answered.size() << " uploads answered 200 are lost, e.g. "
                              << lost.front();
}

TEST_P(GhostdEndToEndTest, TwoInstancesOnOnePostgresServeEachOthersGhosts) {
    if (GetParam() != Backend::Postgres) GTEST_SKIP() << "several instances share a PostgreSQL database only";
    Instance a(dir_ / "a", Db(), dir_ / "a.stderr");
    Instance b(dir_ / "b", Db(), dir_ / "b.stderr");
    ASSERT_NE(a.port, 0) << a.program->Err();
    ASSERT_NE(b.port, 0) << b.program->Err();
    ASSERT_NE(a.port, b.port);
    TestClient clientA(a.BaseUrl(), a.caFile);
    TestClient clientB(b.BaseUrl(), b.caFile);

    struct Direction {
        const char* name;
        TestClient& to;    // receives the upload
        TestClient& from;  // serves it afterwards
        const char* mapid;
        const char* nick;
    };
    const Direction directions[] = {
        {"A to B", clientA, clientB, "LevelAB", "Ann"},
        {"B to A", clientB, clientA, "LevelBA", "Bob"},
    };
    for (const Direction& d : directions) {
        SCOPED_TRACE(d.name);
        const auto record = MakeRecord(d.mapid, d.nick, "success", 7);
        const std::string text = RecordText(record);
        TestResponse up = d.to.Post("/ghostupload", UploadBody(record, text));
        ASSERT_EQ(up.status, 200) << up.body << up.error;

        // The other instance learns of it by itself; wait for that with a generous deadline.
        std::optional<GhostDoc> seen;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!seen && std::chrono::steady_clock::now() < deadline) {
            auto listed = ListByNick(d.from);
            if (listed && listed->count(d.nick))
                seen = listed->at(d.nick);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(seen.has_value()) << "the other instance never listed the ghost";
        EXPECT_EQ(seen->mapid, d.mapid);
        ExpectFileServed(d.from, seen->filename, text);

        TestResponse random = d.from.Get(std::string("/ghosts/") + d.mapid);
        ASSERT_EQ(random.status, 200) << random.body << random.error;
        auto payload = echo::json::FromJson<GetGhostPayload>(random.body);
        ASSERT_TRUE(payload.ok()) << random.body;
        EXPECT_EQ(std::to_string(payload->id), seen->id);
        EXPECT_EQ(payload->nick, d.nick);
        EXPECT_EQ(payload->ghost, text);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, GhostdEndToEndTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendLabel);

}  // namespace
}  // namespace ghostd::test
