// The ghost service end to end over HTTPS on 127.0.0.1: every exchange with its exact bytes, bad
// uploads, hostile paths and names, the upload rate limit, limits of the transport and shutdown.

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "game/record/ghost_messages.h"
#include "game/record/upload_pack.h"
#include "platform/base/log.h"
#include "platform/json/record.h"
#include "platform/json/value.h"
#include "platform/json/writer.h"
#include "server/store/ghost_store.h"
#include "tests/server/http_test_client.h"
#include "tests/server/http_test_server.h"

namespace ghostd::test {
namespace {

// Gives the text as a JSON string literal, quotes and escapes included. It is needed where a whole
// record file is embedded as a string value inside another JSON answer.
std::string Quoted(const std::string& text) {
    echo::json::Writer w;
    w.String(text);
    return w.Take();
}

// Every error answer is a JSON object carrying an `error` text.
void ExpectJsonError(const TestResponse& r) {
    // A failed ASSERT in this helper leaves the helper and not the calling test, which carries on
    // with its next check.
    auto doc = echo::json::Parse(r.body);
    ASSERT_TRUE(doc.ok()) << r.body;
    ASSERT_TRUE(doc->IsObject()) << r.body;
    const echo::json::Value* error = doc->Find("error");
    ASSERT_NE(error, nullptr) << r.body;
    ASSERT_TRUE(error->IsString());
    EXPECT_FALSE(error->AsString().empty()) << r.body;
    EXPECT_EQ(r.Header("content-type"), "application/json");
}

// SetUp does not start a server, so that a test can first fill in its own settings. Every test
// must call Start before it touches server_ or client_.
class GhostServiceTest : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        GHOSTD_SKIP_WITHOUT_BACKEND(GetParam());
        echo::SetLogToStderr(false);
    }
    // The log switch is shared by the whole process, so it is turned back on for whatever test
    // runs next.
    void TearDown() override { echo::SetLogToStderr(true); }

    // The order matters: the client needs the address and the CA file of a server that already
    // exists.
    void Start(TestServerSettings settings = {}) {
        server_ = std::make_unique<TestGhostd>(GetParam(), std::move(settings));
        client_ = std::make_unique<TestClient>(server_->BaseUrl(), server_->CaFile());
    }

    // Uploads a fresh record and returns its file text.
    std::string Upload(const std::string& mapid, const std::string& nick, const std::string& type = "success") {
        const std::string text = RecordText(MakeRecord(mapid, nick, type));
        // The record travels twice in one body, as separate fields and as the file text, and the
        // service refuses the upload when the two disagree.
        TestResponse r = client_->Post("/ghostupload", UploadBody(MakeRecord(mapid, nick, type), text));
        EXPECT_EQ(r.status, 200) << r.body << r.error;
        return text;
    }

    // Members are destroyed in reverse order, so the client and its kept-alive connection go
    // before the server.
    std::unique_ptr<TestGhostd> server_;
    std::unique_ptr<TestClient> client_;
};

TEST_P(GhostServiceTest, EveryExchangeAnswersWithItsKeysInOrder) {
    Start();
    // An empty service still answers the list.
    TestResponse empty = client_->Get("/ghost-api/get_ghosts/");
    ASSERT_EQ(empty.status, 200) << empty.error;
    // Whole bodies are compared as text, so a changed key order, a missing empty array or added
    // spacing fails the test.
    EXPECT_EQ(empty.body, R"({"res":"ok","ghosts":[],"nicks":[]})");

    const echo::game::GhostData record = MakeRecord("Level1", "Ann", "success");
    const std::string text = RecordText(record);
    TestResponse up = client_->Post("/ghostupload", UploadBody(record, text));
    ASSERT_EQ(up.status, 200) << up.body;
    // The uploader is told its own address here, while the public list below leaves "ip" empty for
    // the same ghost.
    EXPECT_EQ(up.body, R"({"ip":"127.0.0.1","res":"ok","map":"Level1","nick":"Ann","error":""})");
    EXPECT_EQ(server_->Store().Count(), 1);

    TestResponse list = client_->Get("/ghost-api/get_ghosts/");
    ASSERT_EQ(list.status, 200);
    EXPECT_EQ(list.Header("content-type"), "application/json");
    auto parsed = echo::json::FromJson<echo::game::ResultGetGhosts>(list.body);
    ASSERT_TRUE(parsed.ok()) << list.body;
    ASSERT_EQ(parsed->ghosts.size(), 1u);
    const echo::game::GhostDoc& doc = parsed->ghosts[0];
    // The ids and the date differ from run to run, so they are taken from the parsed answer;
    // everything else is fixed. In this answer the numbers are strings ("time":"0", "len":"3"),
    // and the file name is the _id followed by .json.
    const std::string expected = R"({"res":"ok","ghosts":[{"_id":")" + doc._id + R"(","id":")" + doc.id +
                                 R"(","ip":"","dt":")" + doc.dt +
                                 R"(","nick":"Ann","mapname":"Level1","mapid":"Level1","type":"success",)"
                                 R"("time":"0","len":"3","version":"1.2.3","filename":")" +
                                 doc._id + R"(.json"}],"nicks":["Ann"]})";
    EXPECT_EQ(list.body, expected);
    // The date must have the 24 characters of the sample, milliseconds included, and end in Z.
    EXPECT_EQ(doc.dt.size(), std::string("2026-01-01T00:00:00.000Z").size()) << doc.dt;
    EXPECT_EQ(doc.dt.back(), 'Z');

    // The file comes back byte for byte, plain and through gzip.
    TestResponse file = client_->Get("/ghost/" + doc.filename);
    ASSERT_EQ(file.status, 200);
    EXPECT_EQ(file.body, text);
    EXPECT_EQ(file.Header("content-encoding"), "");
    TestResponse zipped = client_->Get("/ghost/" + doc.filename, {"Accept-Encoding: gzip"});
    ASSERT_EQ(zipped.status, 200);
    EXPECT_EQ(zipped.Header("content-encoding"), "gzip");
    // The compressed body is unpacked and compared with the uploaded text, so both ways of
    // fetching the file must give the same bytes.
    auto unzipped = GzipDecompress(zipped.body);
    ASSERT_TRUE(unzipped.ok());
    EXPECT_EQ(unzipped.value(), text);

    TestResponse random = client_->Get("/ghosts/Level1");
    ASSERT_EQ(random.status, 200);
    // Level1 has a single ghost, so the random pick is certain. Unlike the list, this answer gives
    // id, time, len and distance as bare numbers and carries the record file as one JSON string.
    EXPECT_EQ(random.body, R"({"id":)" + doc._id +
                               R"(,"nick":"Ann","mapname":"Level1","mapid":"Level1","type":"success","time":0,)"
                               R"("len":3,"distance":250,"version":"1.2.3","ghost":)" +
                               Quoted(text) + "}");

    TestResponse none = client_->Get("/ghosts/Level2");
    EXPECT_EQ(none.status, 404);
    ExpectJsonError(none);

    TestResponse health = client_->Get("/healthz");
    EXPECT_EQ(health.status, 200);
    TestResponse metrics = client_->Get("/metrics");
    ASSERT_EQ(metrics.status, 200);
    // The counters follow from the requests made above: one upload, one random ghost answered with
    // 404, and two lists, the empty one and the one after the upload. An extra request added
    // earlier in this test changes these numbers.
    EXPECT_NE(metrics.body.find("ghostd_requests_total{route=\"upload\",status=\"200\"} 1\n"), std::string::npos)
        << metrics.body;
    EXPECT_NE(metrics.body.find("ghostd_requests_total{route=\"random_ghost\",status=\"404\"} 1\n"), std::string::npos);
    EXPECT_NE(metrics.body.find("ghostd_request_duration_seconds_count{route=\"ghost_list\"} 2\n"), std::string::npos);
    EXPECT_NE(metrics.body.find("ghostd_stored_ghosts 1\n"), std::string::npos);
}

TEST_P(GhostServiceTest, ListIsTheSameThroughGzipAndFollowsNewUploads) {
    Start();
    Upload("Level1", "Ann");
    TestResponse plain = client_->Get("/ghost-api/get_ghosts/");
    // br has the higher weight, yet the answer must be gzip at 0.5: the server has to go on to a
    // coding it can produce and not give up on the first choice. Vary then tells caches that the
    // body depends on this header.
    TestResponse zipped = client_->Get("/ghost-api/get_ghosts/", {"Accept-Encoding: br;q=1, gzip;q=0.5"});
    ASSERT_EQ(zipped.Header("content-encoding"), "gzip");
    EXPECT_EQ(zipped.Header("vary"), "Accept-Encoding");
    auto unzipped = GzipDecompress(zipped.body);
    ASSERT_TRUE(unzipped.ok());
    EXPECT_EQ(unzipped.value(), plain.body);
    // A weight of 0 means the client refuses that coding, so merely finding the word gzip in the
    // header is not enough to compress.
    TestResponse refused = client_->Get("/ghost-api/get_ghosts/", {"Accept-Encoding: gzip;q=0"});
    EXPECT_EQ(refused.Header("content-encoding"), "");
    EXPECT_EQ(refused.body, plain.body);

    // The list has already been served several times, so an answer kept from before this upload
    // would show one ghost instead of two.
    Upload("Level2", "Bob", "fail");
    auto after = echo::json::FromJson<echo::game::ResultGetGhosts>(client_->Get("/ghost-api/get_ghosts/").body);
    ASSERT_TRUE(after.ok());
    ASSERT_EQ(after->ghosts.size(), 2u);
    EXPECT_EQ(after->ghosts[0].nick, "Bob");  // newest first
}

TEST_P(GhostServiceTest, UploadedTextIsServedUnchangedEvenWhenNotCompact) {
    Start();
    // The separate fields are built from this record and must agree with the hand-written text
    // below: same nick, level and type, and a len of 2 for its two moves.
    echo::game::GhostData record = MakeRecord("Level3", "Émile ☃", "fail", 2);
    // A record file with spacing, an unknown key and escapes is still the record the game sent.
    const std::string text =
        std::string("{ \"nick\": \"Émile ☃\", \"extra\": [1, {\"a\": \"\\u00e9\\n\"}],\n") +
        " \"mapname\": \"Level3\", \"mapid\": \"Level3\", \"flag\": \"goFlag\", \"time\": 0,"
        " \"len\": 2, \"distance\": 250, \"type\": \"fail\", \"moves\": [" +
        R"({"x":0,"y":1500,"z":0,"ry":707,"rw":-707},{"x":100,"y":1500,"z":-7,"ry":707,"rw":-707}] })";
    TestResponse up = client_->Post("/ghostupload", UploadBody(record, text));
    ASSERT_EQ(up.status, 200) << up.body;
    auto list = echo::json::FromJson<echo::game::ResultGetGhosts>(client_->Get("/ghost-api/get_ghosts/").body);
    ASSERT_TRUE(list.ok());
    ASSERT_EQ(list->ghosts.size(), 1u);
    EXPECT_EQ(list->ghosts[0].nick, "Émile ☃");
    EXPECT_EQ(client_->Get("/ghost/" + list->ghosts[0].filename).body, text);
    // Here the text comes wrapped in a JSON string; decoding that string must give back the same
    // bytes.
    auto random = echo::json::FromJson<echo::game::GetGhostPayload>(client_->Get("/ghosts/Level3").body);
    ASSERT_TRUE(random.ok());
    EXPECT_EQ(random->ghost, text);
}

// One refused upload with the status it must get. headers has a default, so a case names it only
// when it needs something other than the client's usual headers.
struct BadUpload {
    const char* name;
    std::string body;
    int status;
    std::vector<std::string> headers = {};
};

TEST_P(GhostServiceTest, BadUploadsAreRefusedWithAJsonErrorAndNothingStored) {
    Start();
    const echo::game::GhostData good = MakeRecord("Level1", "Ann", "success");
    const std::string text = RecordText(good);
    auto with = [&](auto change) {
        echo::game::UploadPayload p = echo::game::UploadPayload::From(good, "1.2.3", text);
        change(p);
        return echo::json::ToJson(p);
    };
    auto otherRecord = [&](auto change) {
        echo::game::GhostData r = good;
        change(r);
        return UploadBody(good, RecordText(r));
    };
    const std::vector<BadUpload> cases = {
        {"empty", "", 400},
        {"not json", "nick=Ann", 400},
        {"truncated", UploadBody(good, text).substr(0, 40), 400},
        {"array", "[1,2]", 400},
        {"no ghost",
         R"({"nick":"Ann","flag":"goFlag","mapname":"Level1","mapid":"Level1","type":"success",)"
         R"("time":0,"len":3,"distance":250,"version":"1.2.3"})",
         422},
        {"nick a number",
         R"({"nick":5,"flag":"goFlag","mapname":"Level1","mapid":"Level1","type":"success",)"
         R"("time":0,"len":3,"distance":250,"version":"1.2.3","ghost":"{}"})",
         422},
        {"time with fraction",
         R"({"nick":"Ann","flag":"goFlag","mapname":"Level1","mapid":"Level1",)"
         R"("type":"success","time":0.5,"len":3,"distance":250,"version":"1.2.3","ghost":"{}"})",
         422},
        {"bad type", with([](auto& p) { p.type = "win"; }), 422},
        {"long nick", with([](auto& p) { p.nick = std::string(17, 'n'); }), 422},
        {"control in nick", with([](auto& p) { p.nick = "An\x01n"; }), 400},
        {"right-to-left override in nick", with([](auto& p) { p.nick = "An\u202en"; }), 400},
        {"long version", with([](auto& p) { p.version = std::string(33, '1'); }), 422},
        {"traversal mapid", with([](auto& p) { p.mapid = p.mapname = "../../etc"; }), 422},
        {"sql mapid", with([](auto& p) { p.mapid = p.mapname = "Level1'; DROP TABLE ghosts;--"; }), 422},
        {"mapname differs", with([](auto& p) { p.mapname = "Level2"; }), 422},
        {"ghost not json", with([](auto& p) { p.ghost = "{\"nick\":"; }), 422},
        {"ghost of another level", otherRecord([](auto& r) { r.mapid = r.mapname = "Level9"; }), 422},
        {"moves fewer than len", otherRecord([](auto& r) { r.moves.pop_back(); }), 422},
        {"wrong content type", UploadBody(good, text), 415, {"Content-Type: text/plain"}},
        {"too large", std::string((1 << 20) + 1, ' '), 413},
    };
    for (const BadUpload& c : cases) {
        SCOPED_TRACE(c.name);
        TestResponse r = client_->Post("/ghostupload", c.body, c.headers);
        EXPECT_EQ(r.status, c.status) << r.body << r.error;
        ExpectJsonError(r);
    }
    EXPECT_EQ(server_->Store().Count(), 0);
    EXPECT_EQ(server_->Service().metrics().Rejections("bad_nick"), 3u);
    EXPECT_EQ(server_->Service().metrics().Rejections("body_too_large"), 1u);

    for (const char* method : {"GET", "PUT", "DELETE"}) {
        TestResponse r = client_->Send(method, "/ghostupload", nullptr, {});
        EXPECT_EQ(r.status, 405) << method;
        EXPECT_EQ(r.Header("allow"), "POST");
        ExpectJsonError(r);
    }
    TestResponse unknown = client_->Get("/ghost-api/other");
    EXPECT_EQ(unknown.status, 404);
    ExpectJsonError(unknown);
}

TEST_P(GhostServiceTest, GzipUploadsAreInflatedNoFurtherThanTheBodyLimit) {
    Start();
    const echo::game::GhostData record = MakeRecord("Level1", "Ann", "success");
    const std::string text = RecordText(record);
    const std::string body = UploadBody(record, text);
    const std::string packed = GzipCompress(body).value();
    // Valid JSON once inflated, but 2 MiB of it behind a few KB on the wire.
    const std::string bomb = GzipCompress(body + std::string(2 << 20, ' ')).value();
    // Members one after another (as a streaming compressor may flush them) make one body.
    const std::string two =
        GzipCompress(body.substr(0, body.size() / 2)).value() + GzipCompress(body.substr(body.size() / 2)).value();
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::string> headers;
        int status;
    };
    const Case cases[] = {
        {"plain", body, {}, 200},
        {"gzip", packed, {"Content-Encoding: gzip"}, 200},
        {"gzip, any letter case", packed, {"Content-Encoding: GZip"}, 200},
        {"identity", body, {"Content-Encoding: identity"}, 200},
        {"compression bomb", bomb, {"Content-Encoding: gzip"}, 413},
        {"not gzip", body, {"Content-Encoding: gzip"}, 400},
        {"truncated gzip", packed.substr(0, packed.size() / 2), {"Content-Encoding: gzip"}, 400},
        {"two gzip members", two, {"Content-Encoding: gzip"}, 200},
        {"gzip, then bytes that are not", packed + "junk", {"Content-Encoding: gzip"}, 400},
        {"unknown encoding", packed, {"Content-Encoding: br"}, 415},
    };
    int stored = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> headers = c.headers;
        headers.push_back("Content-Type: application/json");
        TestResponse r = client_->Post("/ghostupload", c.body, headers);
        EXPECT_EQ(r.status, c.status) << r.body << r.error;
        if (c.status == 200)
            ++stored;
        else
            ExpectJsonError(r);
    }
    EXPECT_LT(bomb.size(), 16u << 10);
    EXPECT_EQ(server_->Store().Count(), stored);
    EXPECT_EQ(server_->Service().metrics().Rejections("body_too_large"), 1u);
    auto list = echo::json::FromJson<echo::game::ResultGetGhosts>(client_->Get("/ghost-api/get_ghosts/").body);
    ASSERT_TRUE(list.ok());
    ASSERT_EQ(list->ghosts.size(), static_cast<size_t>(stored));
    for (const echo::game::GhostDoc& doc : list->ghosts) EXPECT_EQ(client_->Get("/ghost/" + doc.filename).body, text);
}

TEST_P(GhostServiceTest, APackedUploadIsStoredAsItsJsonWouldBeAndABrokenOneIsRefused) {
    Start();
    const echo::game::GhostData record = MakeRecord("Level1", "Ann", "success");
    const std::string text = RecordText(record);
    const std::string json = UploadBody(record, text);
    const std::string packed =
        echo::game::PackUpload(echo::json::FromJson<echo::game::UploadPayload>(json).value()).value();
    const std::string type = "Content-Type: " + std::string(echo::game::kUploadPackType);
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::string> headers;
        int status;
    };
    const Case cases[] = {
        {"packed", packed, {type}, 200},
        {"packed, gzip", GzipCompress(packed).value(), {type, "Content-Encoding: gzip"}, 200},
        {"packed, cut short", packed.substr(0, packed.size() - 3), {type}, 400},
        {"JSON sent as packed", json, {type}, 400},
    };
    int stored = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestResponse r = client_->Post("/ghostupload", c.body, c.headers);
        EXPECT_EQ(r.status, c.status) << r.body << r.error;
        if (c.status == 200)
            ++stored;
        else
            ExpectJsonError(r);
    }
    EXPECT_EQ(server_->Store().Count(), stored);
    EXPECT_EQ(server_->Service().metrics().Rejections("bad_pack"), 2u);
    auto list = echo::json::FromJson<echo::game::ResultGetGhosts>(client_->Get("/ghost-api/get_ghosts/").body);
    ASSERT_TRUE(list.ok());
    ASSERT_EQ(list->ghosts.size(), static_cast<size_t>(stored));
    for (const echo::game::GhostDoc& doc : list->ghosts) EXPECT_EQ(client_->Get("/ghost/" + doc.filename).body, text);
}

TEST_P(GhostServiceTest, HostilePathsNeverReachAFile) {
    Start();
    const std::string text = Upload("Level1", "Ann");
    auto list = echo::json::FromJson<echo::game::ResultGetGhosts>(client_->Get("/ghost-api/get_ghosts/").body);
    ASSERT_TRUE(list.ok());
    ASSERT_EQ(list->ghosts.size(), 1u);
    const std::string filename = list->ghosts[0].filename;
    EXPECT_EQ(client_->Get("/ghost/" + filename + "?v=2#x").body,
              text);  // query and fragment are not the name

    // The list mixes dot segments written plainly and percent-encoded, encoded NUL bytes, names of
    // a database and a key file, and numbers that are not plain ids. -1 and 1e3 are there because
    // a lenient number parser would accept them.
    const std::vector<std::string> paths = {
        "/ghost/../etc/passwd",
        "/ghost/..%2f..%2fetc%2fpasswd",
        "/ghost/%2e%2e/%2e%2e/etc/passwd",
        "/ghost/%2e%2e%2f" + filename,
        "/ghost//etc/passwd",
        "/ghost/" + filename + "%00",
        "/ghost/" + filename + "%00.png",
        "/ghost/./" + filename,
        "/ghost/" + filename + "/..",
        "/ghost/ghosts.sqlite3",
        "/ghost/ca-key.pem",
        "/ghost/-1.json",
        "/ghost/1e3.json",
        "/ghost/99999999999999999999.json",  // 20 digits
        "/ghost/9223372036854775808.json",   // one above the largest id
        "/ghost/",
        "/ghost/.json",
        "/ghosts/../ghost/" + filename,
        "/ghosts/Level1%27%20OR%20%271%27%3D%271",
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        TestResponse r = client_->Get(path);
        EXPECT_GE(r.status, 400) << r.error;
        EXPECT_LT(r.status, 500);
        // A 400 without a body passes as it is; any other refusal must carry the JSON error.
        if (r.status != 400 || !r.body.empty()) ExpectJsonError(r);
        // A key file would show the first text and a record file the second, so neither may turn
        // up in a refusal.
        EXPECT_EQ(r.body.find("PRIVATE KEY"), std::string::npos);
        EXPECT_EQ(r.body.find("moves"), std::string::npos);
    }
    // A NUL byte in the request line itself is a malformed request.
    using namespace std::string_literals;
    // The s suffix keeps the full length of the literal. Without it the string would end at the
    // NUL, and the server would be sent an unfinished request instead of a malformed one.
    const std::string raw =
        RawTlsExchange(server_->Port(), server_->CaFile(),
                       "GET /ghost/1.json\0/../x HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n"s);
    EXPECT_EQ(raw.rfind("HTTP/1.1 400", 0), 0u) << raw;
    EXPECT_EQ(server_->Store().Count(), 1);
}

TEST_P(GhostServiceTest, InjectionLookingNicksAreStoredAsPlainText) {
    Start();
    // The first and third nicks are exactly 16 characters long, the longest length shown to be
    // accepted; 17 is refused in the bad uploads test.
    const std::vector<std::string> nicks = {"R');DROP TABLE g", "' OR '1'='1", "\"; DELETE FROM x", "%s%s%n",
                                            "<script>"};
    for (const std::string& nick : nicks) Upload("Level1", nick);
    EXPECT_EQ(server_->Store().Count(), static_cast<int64_t>(nicks.size()));
    auto list = echo::json::FromJson<echo::game::ResultGetGhosts>(client_->Get("/ghost-api/get_ghosts/").body);
    ASSERT_TRUE(list.ok());
    ASSERT_EQ(list->ghosts.size(), nicks.size());
    // With five nicks, entry 0 of the list must be nicks[4], the last one uploaded, and entry 4
    // must be nicks[0].
    for (size_t i = 0; i < nicks.size(); ++i) {
        EXPECT_EQ(list->ghosts[i].nick,
                  nicks[nicks.size() - 1 - i]);  // newest first, text unchanged
    }
    EXPECT_EQ(client_->Get("/ghosts/Level1").status, 200);
}

TEST_P(GhostServiceTest, UploadsBeyondTheRateLimitGet429UntilTheMinuteRefills) {
    // Time stands still until the test advances it, so the limits can be checked to the
    // millisecond without waiting.
    ManualClock clock;
    TestServerSettings settings;
    settings.service.uploadsPerMinute = 3;
    settings.clock = clock.Fn();
    Start(settings);
    // The whole allowance of three can be spent at once; uploads need not be spread over the
    // minute.
    for (int i = 0; i < 3; ++i) Upload("Level1", "Ann" + std::to_string(i));
    const echo::game::GhostData record = MakeRecord("Level1", "Ann", "success");
    TestResponse limited = client_->Post("/ghostupload", UploadBody(record, RecordText(record)));
    EXPECT_EQ(limited.status, 429);
    ExpectJsonError(limited);
    // Three uploads a minute means one more every 60 / 3 = 20 seconds, and no time has passed
    // since the allowance was used up.
    EXPECT_EQ(limited.Header("retry-after"), "20");
    EXPECT_EQ(server_->Store().Count(), 3);

    // One millisecond short of 20 seconds is still refused. The next one completes 20,000 ms and
    // is accepted, so the refused attempts in between did not push the wait back.
    clock.Advance(19'999);
    EXPECT_EQ(client_->Post("/ghostupload", UploadBody(record, RecordText(record))).status, 429);
    clock.Advance(1);
    EXPECT_EQ(client_->Post("/ghostupload", UploadBody(record, RecordText(record))).status, 200);
    // The two refusals are the one straight after the burst and the one at 19,999 ms.
    EXPECT_EQ(server_->Service().metrics().Rejections("rate_limited"), 2u);
    // Reading is never limited.
    EXPECT_EQ(client_->Get("/ghost-api/get_ghosts/").status, 200);
}

TEST_P(GhostServiceTest, KeepsConnectionsAliveAndClosesIdleOnesAtTheCap) {
    TestServerSettings settings;
    // With room for a single connection, the first client fills the server by itself.
    settings.http.maxConnections = 1;
    Start(settings);
    TestResponse first = client_->Get("/healthz");
    TestResponse second = client_->Get("/healthz");
    ASSERT_EQ(second.status, 200);
    // The first request has to open a connection and the second must reuse it, which shows that
    // the server kept it open after answering.
    EXPECT_EQ(first.newConnections, 1);
    EXPECT_EQ(second.newConnections, 0);  // the same connection
    // The single allowed connection is held by client_: another client is turned away.
    TestClient other(server_->BaseUrl(), server_->CaFile());
    EXPECT_EQ(other.Get("/healthz").status, 0);
}

TEST_P(GhostServiceTest, ClosesWhenTheClientAsksAndAnswersPipelinedRequestsInOrder) {
    TestServerSettings settings;
    settings.http.idleTimeoutSeconds = 60;  // a connection left open would stall this test, not pass it
    Start(settings);
    const std::string closing = RawTlsExchange(server_->Port(), server_->CaFile(),
                                               "GET /healthz HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(closing.rfind("HTTP/1.1 200", 0), 0u) << closing;
    EXPECT_NE(closing.find("Connection: close"), std::string::npos) << closing;
    const std::string old = RawTlsExchange(server_->Port(), server_->CaFile(), "GET /healthz HTTP/1.0\r\n\r\n");
    EXPECT_EQ(old.rfind("HTTP/1.1 200", 0), 0u) << old;  // answered, then closed: 1.0 has no keep-alive by default
    EXPECT_NE(old.find("Connection: close"), std::string::npos) << old;
    // HTTP/1.1 must name its host, once; 1.0 need not.
    for (const char* request : {"GET /healthz HTTP/1.1\r\nConnection: close\r\n\r\n",
                                "GET /healthz HTTP/1.1\r\nHost: a\r\nHost: b\r\nConnection: close\r\n\r\n",
                                "POST /ghostupload HTTP/1.1\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}"}) {
        const std::string hostless = RawTlsExchange(server_->Port(), server_->CaFile(), request);
        EXPECT_EQ(hostless.rfind("HTTP/1.1 400", 0), 0u) << request << hostless;
    }
    const std::string pipelined = RawTlsExchange(server_->Port(), server_->CaFile(),
                                                 "GET /ghosts/Level1 HTTP/1.1\r\nHost: x\r\n\r\nGET /healthz "
                                                 "HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    const size_t first = pipelined.find("HTTP/1.1 404");
    const size_t second = pipelined.find("HTTP/1.1 200");
    EXPECT_EQ(first, 0u) << pipelined;
    EXPECT_NE(second, std::string::npos) << pipelined;
}

TEST_P(GhostServiceTest, SlowReadersGetWholeAnswersAndHangingUpMidAnswerLeavesTheServerRunning) {
    Start();
    // Megabytes of pipelined answers behind a small window: the server's writes keep waiting for
    // the socket to drain, and a client that hangs up does so while the server is still writing.
    const auto record = MakeRecord("Level1", "Ann", "success", 5000);
    ASSERT_EQ(client_->Post("/ghostupload", UploadBody(record, RecordText(record))).status, 200);
    auto list = echo::json::FromJson<echo::game::ResultGetGhosts>(client_->Get("/ghost-api/get_ghosts/").body);
    ASSERT_TRUE(list.ok());
    ASSERT_EQ(list->ghosts.size(), 1u);
    const std::string path = "/ghost/" + list->ghosts[0].filename;
    std::string requests;
    // Forty requests for a record of 5,000 moves are sent without waiting for any answer.
    for (int i = 0; i < 40; ++i) requests += "GET " + path + " HTTP/1.1\r\nHost: localhost\r\n\r\n";
    // Read through the small window, every answer arrives whole and in order.
    const std::string all = SmallWindowTlsExchange(server_->Port(), server_->CaFile(), requests, WindowedEnd::ReadAll);
    const std::string body = RecordText(record);
    size_t at = 0;
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        // 15 is the length of "HTTP/1.1 200 OK". The check comes first in each round because the
        // later steps rely on an answer starting exactly here.
        ASSERT_EQ(all.compare(at, 15, "HTTP/1.1 200 OK"), 0);
        const size_t start = all.find("\r\n\r\n", at);
        ASSERT_NE(start, std::string::npos);
        ASSERT_EQ(all.compare(start + 4, body.size(), body), 0);
        // Skips the four bytes of the blank line and the body. One missing or extra byte in any
        // answer makes the next round fail at its status line.
        at = start + 4 + body.size();
    }
    // Nothing may follow the fortieth answer.
    EXPECT_EQ(at, all.size());
    // Each attempt leaves after the first byte, the H of HTTP, with nearly all the output still to
    // be sent; the request after the loop shows that the server survived.
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_EQ(
            SmallWindowTlsExchange(server_->Port(), server_->CaFile(), requests, WindowedEnd::HangUpAfterFirstByte),
            "H");
    }
    TestResponse after = client_->Get(path);
    EXPECT_EQ(after.status, 200) << after.error;
    EXPECT_EQ(after.body, body);
}

TEST_P(GhostServiceTest, SilentConnectionsAreClosedByTheReadTimeout) {
    TestServerSettings settings;
    // Short enough to keep the test quick. The request sent below stops after its first line,
    // without the blank line that ends the headers, so it stays incomplete and the timeout has to
    // end it.
    settings.http.readTimeoutSeconds = 0.2;
    Start(settings);
    // Handshake done, then nothing: the server must hang up (this returns once it does).
    const std::string answer = RawTlsExchange(server_->Port(), server_->CaFile(), "GET /healthz HTTP/1.1\r\n");
    // The server closes without sending any HTTP answer to a request it did not fully receive.
    EXPECT_EQ(answer, "");
}

TEST_P(GhostServiceTest, StopLetsTheRunningUploadFinishThenRefusesConnections) {
    Start();
    // entered tells the test that the upload has reached the store, and release lets it go on.
    // Together they hold the upload in progress for as long as the test needs, without sleeping.
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> once{false};
    // Runs on the server's side just before the record is stored. Only the first insert waits, as
    // setting the same promise twice would throw.
    server_->Store().beforeInsert = [&] {
        if (!once.exchange(true)) {
            entered.set_value();
            released.wait();
        }
    };
    TestResponse idle = client_->Get("/healthz");  // a kept-alive connection that will be idle
    ASSERT_EQ(idle.status, 200);
    const echo::game::GhostData record = MakeRecord("Level1", "Ann", "success");
    // The upload blocks until it is released, so it runs on its own thread, with its own client,
    // leaving the connection of client_ idle.
    auto upload = std::async(std::launch::async, [&] {
        TestClient client(server_->BaseUrl(), server_->CaFile());
        return client.Post("/ghostupload", UploadBody(record, RecordText(record)));
    });
    // Stopping begins only once the upload is known to be inside the store; otherwise it might be
    // refused before it started.
    entered.get_future().wait();
    // Stop is expected to wait for the held upload, so calling it on this thread would block
    // before the release below.
    auto stopping = std::async(std::launch::async, [&] { server_->Stop(); });
    while (!server_->Server().Stopping()) std::this_thread::yield();
    // Released only after the server reports that it is stopping. Any earlier, the upload could
    // finish before the stop began and the test would prove nothing.
    release.set_value();
    stopping.wait();
    TestResponse answer = upload.get();
    EXPECT_EQ(answer.status, 200) << answer.error;
    // The last answer tells the client not to reuse a connection that is about to go away.
    EXPECT_EQ(answer.Header("connection"), "close");
    EXPECT_EQ(server_->Store().Count(), 1);
    EXPECT_EQ(client_->Get("/healthz").status,
              0);  // neither the idle connection nor a new one answers
    EXPECT_EQ(server_->Server().OpenConnections(), 0);
}

TEST_P(GhostServiceTest, AnUploadTheStoreCannotKeepIsNotReportedAsStored) {
    Start();
    Upload("Level1", "Ann");
    // The first upload worked, so the failure that follows can be put down to the closed store.
    server_->Store().Close();  // the database is gone from under the service
    const echo::game::GhostData record = MakeRecord("Level1", "Bob", "success");
    TestResponse r = client_->Post("/ghostupload", UploadBody(record, RecordText(record)));
    // A 200 here would tell the player that a lost record was kept; 503 reports the failure as the
    // server's and not as a fault in the upload.
    EXPECT_EQ(r.status, 503) << r.body;
    ExpectJsonError(r);
    EXPECT_EQ(server_->Service().metrics().Rejections("store_failed"), 1u);
    EXPECT_EQ(client_->Get("/healthz").status, 200);  // the service itself still answers
}

// Runs every test above once for each backend; SetUp skips those whose backend is not available.
INSTANTIATE_TEST_SUITE_P(Backends, GhostServiceTest, testing::Values(Backend::Sqlite, Backend::Postgres), BackendLabel);

}  // namespace
}  // namespace ghostd::test
