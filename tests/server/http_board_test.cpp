// The boards end to end over HTTPS on both databases: order, ties, "around", one country's board,
// the record route, a level version change, a resent run, the ghost list's level filter, the
// unverified counts of /metrics, and two instances on one PostgreSQL database under concurrent
// uploads giving one board.

#include <gtest/gtest.h>

#include <thread>

#include "game/record/ghost_messages.h"
#include "game/record/ghost_pack.h"
#include "platform/base/log.h"
#include "platform/json/record.h"
#include "platform/json/value.h"
#include "server/store/ghost_store.h"
#include "server/validate/level_facts.h"
#include "tests/server/http_test_client.h"
#include "tests/server/http_test_server.h"
#include "tests/server/store/store_backend.h"

namespace ghostd::test {
namespace {

// A straight course along x: start at the origin, the finish 5 m on; runs walk 0.5 m a sample.
constexpr const char* kTinyFacts = R"({"limits":{"runSpeed":7,"jumpSpeed":10,"maxFallSpeed":60},
 "levels":[{"mapid":"Tiny","version":"v1","start":[0,0,0],"finish":{"min":[4,-1,-1],"max":[6,3,1]},
  "checkpoints":[],"portals":[],"bounds":{"min":[-1,-1,-1],"max":[6,3,1]},
  "map":{"picture":"tiny.png","min":[-4,0,-4],"max":[8,0,4]}}]})";
constexpr int kSamples = 11;

std::shared_ptr<const LevelCatalog> TinyLevels() {
    auto parsed = ParseLevelCatalog(kTinyFacts);
    EXPECT_TRUE(parsed.ok()) << parsed.error().message;
    return std::make_shared<LevelCatalog>(std::move(parsed.value()));
}

std::string Key(char c) {
    return std::string(32, c);
}

struct BoardRun {
    std::string player, nick, flag = "de";
    int time = 1100;
    std::string runId, version = "v1", type = "success";
    double step = 0.5;  // metres a sample
};

std::string Body(const BoardRun& run) {
    echo::game::GhostData record = MakeRecord("Tiny", run.nick, run.type, kSamples);
    for (int i = 0; i < kSamples; ++i) {
        record.moves[static_cast<size_t>(i)].x = static_cast<int32_t>(i * run.step * 1000);
        record.moves[static_cast<size_t>(i)].y = 0;
        record.moves[static_cast<size_t>(i)].z = 0;
    }
    record.flag = run.flag;
    record.time = run.time;
    echo::game::UploadPayload p = echo::game::UploadPayload::From(record, "1.0", echo::json::ToJson(record));
    p.player = run.player;
    p.level_version = run.version;
    p.run_id = run.runId;
    return echo::json::ToJson(p);
}

echo::json::Value Json(const TestResponse& r) {
    auto doc = echo::json::Parse(r.body);
    EXPECT_TRUE(doc.ok()) << r.body;
    return doc.ok() ? doc.value() : echo::json::Value();
}

// "nick:time" of each entry, in order.
std::vector<std::string> Lines(const echo::json::Value& board) {
    std::vector<std::string> lines;
    const echo::json::Value* entries = board.Find("entries");
    if (!entries) return lines;
    for (const echo::json::Value& e : entries->Items()) {
        lines.push_back(std::to_string(e.Find("rank")->AsInt64()) + "." + e.Find("nick")->AsString() + ":" +
                        std::to_string(e.Find("time")->AsInt64()));
    }
    return lines;
}

class BoardTest : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        GHOSTD_SKIP_WITHOUT_BACKEND(GetParam());
        echo::SetLogToStderr(false);
    }
    void TearDown() override { echo::SetLogToStderr(true); }

    TestServerSettings Settings() {
        TestServerSettings settings;
        settings.service.levels = TinyLevels();
        settings.service.uploadsPerMinute = 0;
        settings.service.accessLog = false;
        return settings;
    }
    void Start() {
        server_ = std::make_unique<TestGhostd>(GetParam(), Settings());
        client_ = std::make_unique<TestClient>(server_->BaseUrl(), server_->CaFile());
    }
    TestResponse Upload(const BoardRun& run) {
        TestResponse r = client_->Post("/ghostupload", Body(run));
        EXPECT_EQ(r.status, 200) << r.body << r.error;
        return r;
    }

    std::unique_ptr<TestGhostd> server_;
    std::unique_ptr<TestClient> client_;
};

TEST_P(BoardTest, RanksBestVerifiedTimesWithTiesAroundAndCountries) {
    Start();
    Upload({Key('a'), "Ann", "de", 1200});
    Upload({Key('b'), "Bob", "de", 1000});
    Upload({Key('c'), "Cem", "tr", 1000});  // the same time later: ranks after Bob
    Upload({Key('d'), "Dan", "tr", 1300});
    Upload({Key('a'), "Ann2", "de", 900});                           // Ann improves; her newest nickname shows
    Upload({Key('b'), "Bob", "de", 1400});                           // a slower run never replaces a best
    Upload({Key('e'), "Eve", "de", 800, "", "v1", "fail"});          // a fall is no time
    Upload({Key('f'), "Fay", "de", 700, "", "v1", "success", 1.5});  // 15 m/s: unverified
    Upload({"", "Nob", "de", 950});                                  // no player key: listed, never ranked

    echo::json::Value all = Json(client_->Get("/leaderboard/Tiny"));
    EXPECT_EQ(Lines(all), (std::vector<std::string>{"1.Ann2:900", "2.Bob:1000", "3.Cem:1000", "4.Dan:1300"}));
    EXPECT_EQ(all.Find("total")->AsInt64(), 4);
    EXPECT_TRUE(all.Find("you")->IsNull());
    EXPECT_EQ(all.Find("mapid")->AsString(), "Tiny");

    // The top one plus the entries around Dan, and Dan's own line.
    echo::json::Value around = Json(client_->Get("/leaderboard/Tiny?limit=1&around=" + Key('d')));
    EXPECT_EQ(Lines(around), (std::vector<std::string>{"1.Ann2:900", "2.Bob:1000", "3.Cem:1000", "4.Dan:1300"}));
    EXPECT_EQ(Json(client_->Get("/leaderboard/Tiny?limit=1&around=" + Key('a'))).Find("entries")->Size(), 3u);
    const echo::json::Value* you = around.Find("you");
    ASSERT_TRUE(you && you->IsObject());
    EXPECT_EQ(you->Find("rank")->AsInt64(), 4);
    EXPECT_EQ(you->Find("time")->AsInt64(), 1300);
    // A player who never finished is no one on the board.
    EXPECT_TRUE(Json(client_->Get("/leaderboard/Tiny?around=" + Key('e'))).Find("you")->IsNull());

    echo::json::Value turkey = Json(client_->Get("/leaderboard/Tiny?flag=tr&around=" + Key('d')));
    EXPECT_EQ(Lines(turkey), (std::vector<std::string>{"1.Cem:1000", "2.Dan:1300"}));
    EXPECT_EQ(turkey.Find("total")->AsInt64(), 2);
    EXPECT_EQ(turkey.Find("you")->Find("rank")->AsInt64(), 2);

    // The limit is bounded; a bad one falls back to the default.
    EXPECT_EQ(Lines(Json(client_->Get("/leaderboard/Tiny?limit=2"))).size(), 2u);
    EXPECT_EQ(Lines(Json(client_->Get("/leaderboard/Tiny?limit=0"))).size(), 1u);
    EXPECT_EQ(Lines(Json(client_->Get("/leaderboard/Tiny?limit=x"))).size(), 4u);

    // The record holder's ghost, in the list's entry shape; its file is the run itself.
    TestResponse record = client_->Get("/record/Tiny");
    ASSERT_EQ(record.status, 200) << record.body;
    auto doc = echo::json::FromJson<echo::game::GhostDoc>(record.body);
    ASSERT_TRUE(doc.ok()) << record.body;
    EXPECT_EQ(doc->nick, "Ann2");
    EXPECT_EQ(doc->time, "900");
    EXPECT_EQ(doc->ip, "");
    EXPECT_EQ(all.Find("entries")->Items()[0].Find("filename")->AsString(), doc->filename);
    TestResponse file = client_->Get("/ghost/" + doc->filename);
    EXPECT_NE(file.body.find("\"nick\":\"Ann2\""), std::string::npos);

    // The key never leaves the service, nor does its hash.
    const std::string list = client_->Get("/ghost-api/get_ghosts/").body;
    for (const std::string& page : {list, client_->Get("/leaderboard/Tiny?around=" + Key('a')).body, record.body}) {
        EXPECT_EQ(page.find(Key('a')), std::string::npos);
        EXPECT_EQ(page.find(PlayerHash(Key('a'))), std::string::npos);
    }
    const std::string metrics = client_->Get("/metrics").body;
    EXPECT_NE(metrics.find("ghostd_unverified_runs_total{reason=\"too_fast\"} 1"), std::string::npos) << metrics;
}

TEST_P(BoardTest, NoRecordAndUnknownLevelsAnswer404OrEmpty) {
    Start();
    EXPECT_EQ(client_->Get("/record/Tiny").status, 404);
    EXPECT_EQ(client_->Get("/record/..%2Fetc").status, 404);
    echo::json::Value empty = Json(client_->Get("/leaderboard/Nowhere"));
    EXPECT_EQ(empty.Find("total")->AsInt64(), 0);
    EXPECT_EQ(empty.Find("entries")->Size(), 0u);
    EXPECT_EQ(client_->Post("/leaderboard/Tiny", "{}").status, 405);
}

TEST_P(BoardTest, AnotherLevelVersionNeverReachesTheBoard) {
    Start();
    Upload({Key('a'), "Ann", "de", 1000, "", "v0"});
    Upload({Key('b'), "Bob", "de", 1100});
    Upload({Key('c'), "Cem", "de", 1000, "", ""});  // an old game that names no version
    EXPECT_EQ(Lines(Json(client_->Get("/leaderboard/Tiny"))), (std::vector<std::string>{"1.Bob:1100"}));
    // The old version's board holds nothing verified: a changed level starts an empty board.
    EXPECT_EQ(Json(client_->Get("/leaderboard/Tiny?level_version=v0")).Find("total")->AsInt64(), 0);
    EXPECT_EQ(client_->Get("/record/Tiny?level_version=v0").status, 404);
    const std::string metrics = client_->Get("/metrics").body;
    EXPECT_NE(metrics.find("ghostd_unverified_runs_total{reason=\"level_version\"} 1"), std::string::npos);
    EXPECT_NE(metrics.find("ghostd_unverified_runs_total{reason=\"no_level_version\"} 1"), std::string::npos);
    // Both are still listed as ever.
    EXPECT_EQ(server_->Store().Count(), 3);
}

TEST_P(BoardTest, AResentRunIsStoredOnceAndAnsweredAsTheFirstTime) {
    Start();
    const TestResponse first = Upload({Key('a'), "Ann", "de", 1000, "run-1"});
    BoardRun again{Key('a'), "Changed", "de", 900, "run-1"};
    const TestResponse second = Upload(again);
    EXPECT_EQ(second.body, first.body);
    EXPECT_EQ(server_->Store().Count(), 1);
    EXPECT_EQ(Lines(Json(client_->Get("/leaderboard/Tiny"))), (std::vector<std::string>{"1.Ann:1000"}));
    // Sent at once from many connections, still one.
    std::vector<std::thread> senders;
    for (int i = 0; i < 6; ++i) {
        senders.emplace_back([&] {
            TestClient client(server_->BaseUrl(), server_->CaFile());
            EXPECT_EQ(client.Post("/ghostupload", Body({Key('b'), "Bob", "de", 1100, "run-2"})).status, 200);
        });
    }
    for (std::thread& t : senders) t.join();
    EXPECT_EQ(server_->Store().Count(), 2);
}

TEST_P(BoardTest, TheListAnswersOneLevelWhenAsked) {
    Start();
    Upload({Key('a'), "Ann", "de", 1000});
    Upload({Key('b'), "Bob", "de", 1100, "", "v0"});
    TestResponse other = client_->Post("/ghostupload", UploadBody(MakeRecord("Level1", "Lev", "success"),
                                                                  RecordText(MakeRecord("Level1", "Lev", "success"))));
    ASSERT_EQ(other.status, 200);
    auto all = echo::json::FromJson<echo::game::ResultGetGhosts>(client_->Get("/ghost-api/get_ghosts/").body);
    ASSERT_TRUE(all.ok());
    EXPECT_EQ(all->ghosts.size(), 3u);
    auto tiny = echo::json::FromJson<echo::game::ResultGetGhosts>(
        client_->Get("/ghost-api/get_ghosts/?mapid=Tiny&limit=8").body);
    ASSERT_TRUE(tiny.ok());
    ASSERT_EQ(tiny->ghosts.size(), 2u);
    for (const auto& g : tiny->ghosts) EXPECT_EQ(g.mapid, "Tiny");
    auto one = echo::json::FromJson<echo::game::ResultGetGhosts>(
        client_->Get("/ghost-api/get_ghosts/?mapid=Tiny&limit=1").body);
    ASSERT_TRUE(one.ok());
    EXPECT_EQ(one->ghosts.size(), 1u);
    // Its own version's ghosts only, when the game names it, and those of no known version.
    Upload({Key('c'), "Cem", "de", 1100, "", ""});
    auto v1 = echo::json::FromJson<echo::game::ResultGetGhosts>(
        client_->Get("/ghost-api/get_ghosts/?mapid=Tiny&limit=8&level_version=v1").body);
    ASSERT_TRUE(v1.ok());
    ASSERT_EQ(v1->ghosts.size(), 2u);
    EXPECT_EQ(v1->ghosts[0].nick, "Cem");
    EXPECT_EQ(v1->ghosts[1].nick, "Ann");
    // A brief list: the same entries with only what the game reads; the whole list stays whole.
    const std::string briefText =
        client_->Get("/ghost-api/get_ghosts/?mapid=Tiny&limit=8&level_version=v1&brief=1").body;
    auto brief = echo::json::FromJson<echo::game::ResultGetGhosts>(briefText);
    ASSERT_TRUE(brief.ok()) << briefText;
    ASSERT_EQ(brief->ghosts.size(), v1->ghosts.size());
    EXPECT_EQ(brief->nicks, v1->nicks);
    for (size_t i = 0; i < brief->ghosts.size(); ++i) {
        echo::game::GhostDoc full = v1->ghosts[i];
        EXPECT_EQ(brief->ghosts[i],
                  (echo::game::GhostDoc{
                      .nick = full.nick, .mapid = full.mapid, .time = full.time, .filename = full.filename}));
    }
    EXPECT_EQ(briefText.find("\"dt\""), std::string::npos) << briefText;
    auto wholeAgain = echo::json::FromJson<echo::game::ResultGetGhosts>(
        client_->Get("/ghost-api/get_ghosts/?mapid=Tiny&limit=8&level_version=v1").body);
    ASSERT_TRUE(wholeAgain.ok());
    EXPECT_EQ(*wholeAgain, *v1);
}

INSTANTIATE_TEST_SUITE_P(Backends, BoardTest, testing::Values(Backend::Sqlite, Backend::Postgres), BackendLabel);

// Two services on one PostgreSQL database take uploads at once, resent runs among them, and both
// then answer the very same board.
TEST(TwoInstanceBoard, ConcurrentUploadsGiveOneBoard) {
    GHOSTD_SKIP_WITHOUT_BACKEND(Backend::Postgres);
    echo::SetLogToStderr(false);
    TestDatabase db(Backend::Postgres);
    std::vector<std::unique_ptr<TestGhostd>> servers;
    for (int i = 0; i < 2; ++i) {
        TestServerSettings settings;
        settings.service.levels = TinyLevels();
        settings.service.uploadsPerMinute = 0;
        settings.service.accessLog = false;
        settings.store = db.Options();
        servers.push_back(std::make_unique<TestGhostd>(Backend::Postgres, std::move(settings)));
    }
    constexpr int kPlayers = 12, kRunsEach = 4;
    std::vector<std::thread> senders;
    for (int p = 0; p < kPlayers; ++p) {
        senders.emplace_back([&, p] {
            std::vector<std::unique_ptr<TestClient>> clients;
            for (auto& server : servers)
                clients.push_back(std::make_unique<TestClient>(server->BaseUrl(), server->CaFile()));
            for (int r = 0; r < kRunsEach; ++r) {
                BoardRun run{std::string(31, 'a') + "0123456789ab"[p], "P" + std::to_string(p), p % 2 ? "tr" : "de",
                             900 + 10 * ((p * 7 + r * 3) % 20), "p" + std::to_string(p) + "r" + std::to_string(r)};
                // Every run goes to one instance and again (the outbox resending) to the other.
                EXPECT_EQ(clients[static_cast<size_t>(r % 2)]->Post("/ghostupload", Body(run)).status, 200);
                EXPECT_EQ(clients[static_cast<size_t>(1 - r % 2)]->Post("/ghostupload", Body(run)).status, 200);
            }
        });
    }
    for (std::thread& t : senders) t.join();
    for (auto& server : servers) ASSERT_TRUE(server->Store().Refresh().ok());
    std::string boards[2];
    for (int i = 0; i < 2; ++i) {
        TestClient client(servers[static_cast<size_t>(i)]->BaseUrl(), servers[static_cast<size_t>(i)]->CaFile());
        boards[i] = client.Get("/leaderboard/Tiny?limit=100").body;
        EXPECT_EQ(servers[static_cast<size_t>(i)]->Store().Count(), kPlayers * kRunsEach);
    }
    EXPECT_EQ(boards[0], boards[1]);
    auto board = echo::json::Parse(boards[0]);
    ASSERT_TRUE(board.ok());
    EXPECT_EQ(board->Find("total")->AsInt64(), kPlayers);
    // Ordered by time, then by the earlier run.
    int64_t last = 0;
    for (const echo::json::Value& e : board->Find("entries")->Items()) {
        EXPECT_GE(e.Find("time")->AsInt64(), last);
        last = e.Find("time")->AsInt64();
    }
    servers.clear();
    echo::SetLogToStderr(true);
}

}  // namespace
}  // namespace ghostd::test

namespace ghostd::test {
namespace {

// A fall: the run walks on and drops off the course's far side.
BoardRun Fall(const std::string& player, double step) {
    BoardRun run{player, "Faller", "de", 1100};
    run.type = "fail";
    run.step = step;
    return run;
}

TEST_P(BoardTest, FailedRunsCountOnTheDeathGridAndThePagesShowTheBoard) {
    Start();
    Upload(Fall(Key('a'), 0.5));  // ends at x 5.0: cell 2 (4..6 m)
    Upload(Fall(Key('b'), 0.5));
    Upload(Fall(Key('c'), 0.3));  // ends at x 3.0: cell 1 (2..4 m)
    Upload(Fall(Key('d'), 1.5));  // too fast: never on the map
    Upload({Key('e'), "<b>Eve</b>", "de", 1000});
    echo::json::Value deaths = Json(client_->Get("/deaths/Tiny"));
    EXPECT_EQ(deaths.Find("cell")->AsInt64(), 2);
    EXPECT_EQ(deaths.Find("runs")->AsInt64(), 3);
    std::vector<std::string> cells;
    for (const echo::json::Value& c : deaths.Find("cells")->Items()) {
        cells.push_back(std::to_string(c.Find("x")->AsInt64()) + "," + std::to_string(c.Find("z")->AsInt64()) + ":" +
                        std::to_string(c.Find("n")->AsInt64()));
    }
    EXPECT_EQ(cells, (std::vector<std::string>{"2,0:1", "4,0:2"}));
    EXPECT_EQ(Json(client_->Get("/deaths/Tiny?level_version=v0")).Find("runs")->AsInt64(), 0);

    TestResponse png = client_->Get("/deaths/Tiny.png");
    ASSERT_EQ(png.status, 200);
    EXPECT_EQ(png.Header("content-type"), "image/png");
    EXPECT_EQ(png.body.substr(1, 3), "PNG");
    EXPECT_EQ(client_->Get("/deaths/Nowhere.png").status, 404);

    TestResponse home = client_->Get("/");
    ASSERT_EQ(home.status, 200);
    EXPECT_EQ(home.Header("content-type"), "text/html; charset=utf-8");
    EXPECT_NE(home.body.find("href=\"/level/Tiny\""), std::string::npos) << home.body;
    TestResponse page = client_->Get("/level/Tiny");
    ASSERT_EQ(page.status, 200);
    // A nickname is text, never markup.
    EXPECT_EQ(page.body.find("<b>Eve</b>"), std::string::npos);
    EXPECT_NE(page.body.find("&lt;b&gt;Eve&lt;/b&gt;"), std::string::npos);
    EXPECT_NE(page.body.find("0:01.000"), std::string::npos);
    EXPECT_NE(page.body.find("src=\"/deaths/Tiny.png\""), std::string::npos);
    EXPECT_EQ(client_->Get("/level/Nowhere").status, 404);
}

}  // namespace
}  // namespace ghostd::test

namespace ghostd::test {
namespace {

TEST_P(BoardTest, AGhostFileIsPackedWhenAskedAndUnpacksToTheStoredText) {
    Start();
    const BoardRun run{Key('a'), "Ann", "de", 1100};
    Upload(run);
    const std::string body = Body(run);
    auto payload = echo::json::FromJson<echo::game::UploadPayload>(body);
    ASSERT_TRUE(payload.ok());
    // A file asked for packed comes packed (gzip on the wire) and unpacks to the stored text.
    TestResponse packed = client_->Get("/ghost/1.json?pack=1", {"Accept-Encoding: gzip"});
    ASSERT_EQ(packed.status, 200);
    EXPECT_EQ(packed.Header("content-type"), std::string(echo::game::kGhostPackType));
    EXPECT_EQ(packed.Header("content-encoding"), "gzip");
    auto unzipped = GzipDecompress(packed.body);
    ASSERT_TRUE(unzipped.ok());
    std::optional<echo::game::GhostData> record = echo::game::UnpackGhost(*unzipped);
    ASSERT_TRUE(record);
    EXPECT_EQ(echo::json::ToJson(*record), payload->ghost);
    // Without the query, or to a client without gzip, the file goes as stored.
    EXPECT_EQ(GzipDecompress(client_->Get("/ghost/1.json", {"Accept-Encoding: gzip"}).body).value(), payload->ghost);
    EXPECT_EQ(client_->Get("/ghost/1.json?pack=1", {"Accept-Encoding: identity"}).body, payload->ghost);

    // A stored text that is not the game's own writing (spaces here) is never packed.
    echo::game::UploadPayload spaced = *payload;
    spaced.ghost = " " + payload->ghost;
    spaced.run_id = "spaced";
    ASSERT_EQ(client_->Post("/ghostupload", echo::json::ToJson(spaced)).status, 200);
    TestResponse plain = client_->Get("/ghost/2.json?pack=1", {"Accept-Encoding: gzip"});
    EXPECT_EQ(plain.Header("content-type"), "application/json");
    EXPECT_EQ(GzipDecompress(plain.body).value(), spaced.ghost);
}

TEST_P(BoardTest, SeveralGhostFilesComePackedInOneAnswer) {
    Start();
    std::vector<std::string> texts;
    for (const auto& [key, nick, time] : {std::tuple{'a', "Ann", 1100}, {'b', "Bo", 1200}, {'c', "Cy", 1300}}) {
        const BoardRun run{Key(key), nick, "de", time};
        Upload(run);
        texts.push_back(echo::json::FromJson<echo::game::UploadPayload>(Body(run)).value().ghost);
    }
    echo::game::UploadPayload spaced = echo::json::FromJson<echo::game::UploadPayload>(Body({Key('d'), "Di"})).value();
    spaced.ghost = " " + spaced.ghost;  // not the game's own writing: never packed
    ASSERT_EQ(client_->Post("/ghostupload", echo::json::ToJson(spaced)).status, 200);

    // Files stored and packable come, each once, in the order asked; the rest are left out.
    TestResponse several =
        client_->Get("/ghost/3.json?pack=1&with=1.json,4.json,99.json,1.json,..%2Fx,3.json", {"Accept-Encoding: gzip"});
    ASSERT_EQ(several.status, 200);
    EXPECT_EQ(several.Header("content-type"), std::string(echo::game::kGhostPacksType));
    EXPECT_EQ(several.Header("content-encoding"), "gzip");
    auto files = echo::game::UnpackGhostFiles(GzipDecompress(several.body).value());
    ASSERT_TRUE(files);
    ASSERT_EQ(files->size(), 2u);
    const std::pair<std::string, std::string> expected[] = {{"3.json", texts[2]}, {"1.json", texts[0]}};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ((*files)[i].name, expected[i].first);
        std::optional<echo::game::GhostData> record = echo::game::UnpackGhost((*files)[i].packed);
        ASSERT_TRUE(record);
        EXPECT_EQ(echo::json::ToJson(*record), expected[i].second);
    }
    // When none can go packed, or the client takes no gzip, the first file goes alone as stored.
    TestResponse alone = client_->Get("/ghost/4.json?pack=1&with=99.json", {"Accept-Encoding: gzip"});
    EXPECT_EQ(alone.Header("content-type"), "application/json");
    EXPECT_EQ(GzipDecompress(alone.body).value(), spaced.ghost);
    EXPECT_EQ(client_->Get("/ghost/2.json?pack=1&with=1.json", {"Accept-Encoding: identity"}).body, texts[1]);
    // A long list is cut at the most one answer holds.
    std::string many;
    for (int i = 0; i < 40; ++i) many += (i ? ",1.json,2.json," : "") + std::to_string(100 + i) + ".json";
    TestResponse cut = client_->Get("/ghost/3.json?pack=1&with=" + many, {"Accept-Encoding: gzip"});
    ASSERT_EQ(cut.status, 200);
    EXPECT_EQ(echo::game::UnpackGhostFiles(GzipDecompress(cut.body).value())->size(), 3u);
}

}  // namespace
}  // namespace ghostd::test
