// The service's small parts on their own: settings from options and environment, the upload rate
// limit on a stepped clock, Accept-Encoding, the metrics text and local TLS material.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "server/http/ghost_service.h"
#include "server/http/metrics.h"
#include "server/http/rate_limiter.h"
#include "server/http/server_config.h"
#include "server/http/tls_setup.h"

namespace ghostd {
namespace {

EnvLookup Env(std::map<std::string, std::string> values) {
    return [values](const std::string& name) -> std::optional<std::string> {
        auto it = values.find(name);
        if (it == values.end())
            return std::nullopt;
        return it->second;
    };
}

TEST(ServerConfig, DefaultsThenEnvironmentThenOptions) {
    auto defaults = ParseServerConfig({}, Env({{"HOME", "/home/u"}}));
    ASSERT_TRUE(defaults.ok());
    EXPECT_EQ(defaults->host, "127.0.0.1");
    EXPECT_EQ(defaults->port, 4001);
    EXPECT_EQ(defaults->dataDir, "/home/u/.local/share/ghostd");
    EXPECT_EQ(defaults->SqlitePath(), "/home/u/.local/share/ghostd/ghosts.sqlite3");
    EXPECT_FALSE(defaults->UsesPostgres());
    EXPECT_EQ(defaults->bodyLimit, 1u << 20);
    EXPECT_EQ(defaults->uploadsPerMinute, 30);

    auto xdg = ParseServerConfig({}, Env({{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/x"}}));
    EXPECT_EQ(xdg->dataDir, "/x/ghostd");

    const auto env = Env({{"GHOSTD_LISTEN", "0.0.0.0:5000"},
                          {"GHOSTD_DB", "postgresql://u:secret@db/ghosts"},
                          {"GHOSTD_THREADS", "3"},
                          {"GHOSTD_UPLOADS_PER_MINUTE", "7"},
                          {"GHOSTD_DATA_DIR", "/data"}});
    auto fromEnv = ParseServerConfig({}, env);
    ASSERT_TRUE(fromEnv.ok());
    EXPECT_EQ(fromEnv->host, "0.0.0.0");
    EXPECT_EQ(fromEnv->port, 5000);
    EXPECT_TRUE(fromEnv->UsesPostgres());
    EXPECT_EQ(fromEnv->threads, 3);
    EXPECT_EQ(fromEnv->uploadsPerMinute, 7);

    auto both = ParseServerConfig(
        {"--listen", "127.0.0.1:0", "--threads=5", "--data-dir", "/d", "--access-log", "off"}, env);
    ASSERT_TRUE(both.ok());
    EXPECT_EQ(both->port, 0);
    EXPECT_EQ(both->threads, 5);
    EXPECT_EQ(both->dataDir, "/d");
    EXPECT_EQ(both->uploadsPerMinute, 7);
    EXPECT_FALSE(both->accessLog);
}

TEST(ServerConfig, RefusesBadOptions) {
    const std::vector<std::vector<std::string>> bad = {
        {"--nope"},
        {"--listen"},
        {"--listen", "4001"},
        {"--listen", "h:99999"},
        {"--threads", "x"},
        {"--threads", "-1"},
        {"--tls-cert", "c.pem"},
        {"--body-limit", "12"},
        {"--help=yes"},
        {"--access-log", "maybe"},
    };
    for (const auto& args : bad) {
        SCOPED_TRACE(args[0]);
        EXPECT_FALSE(ParseServerConfig(args, Env({})).ok());
    }
    EXPECT_FALSE(ParseServerConfig({}, Env({{"GHOSTD_THREADS", "many"}})).ok());
}

TEST(ServerConfig, HelpNamesEveryOptionAndItsVariable) {
    const std::string help = ServerHelpText();
    for (const char* word : {"--listen",
                             "GHOSTD_LISTEN",
                             "--data-dir",
                             "GHOSTD_DATA_DIR",
                             "--db",
                             "GHOSTD_DB",
                             "--tls-cert",
                             "GHOSTD_TLS_CERT",
                             "--tls-key",
                             "GHOSTD_TLS_KEY",
                             "--threads",
                             "GHOSTD_THREADS",
                             "--max-connections",
                             "--body-limit",
                             "--uploads-per-minute",
                             "--read-timeout",
                             "--idle-timeout",
                             "--import",
                             "--help",
                             "SIGTERM"}) {
        EXPECT_NE(help.find(word), std::string::npos) << word;
    }
}

TEST(ServerConfig, DatabaseAddressesLoseTheirPasswordInLogs) {
    EXPECT_EQ(RedactDatabaseUrl("postgresql://ghost:s3cret@db:5432/g"),
              "postgresql://ghost:***@db:5432/g");
    EXPECT_EQ(RedactDatabaseUrl("postgresql://db/g?user=a&password=s3cret&x=1"),
              "postgresql://db/g?user=a&password=***&x=1");
    EXPECT_EQ(RedactDatabaseUrl("postgresql://ghost@db/g"), "postgresql://ghost@db/g");
}

TEST(RateLimiter, AllowsTheLimitPerMinutePerAddressAndRefillsEvenly) {
    int64_t now = 0;
    RateLimiter limiter(30, [&] { return now; });
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(limiter.Allow("a")) << i;
    EXPECT_FALSE(limiter.Allow("a"));
    EXPECT_TRUE(limiter.Allow("b"));  // addresses are counted apart
    EXPECT_EQ(limiter.RetryAfterMs("a"), 2000);
    now += 1999;
    EXPECT_FALSE(limiter.Allow("a"));
    now += 1;
    EXPECT_TRUE(limiter.Allow("a"));
    EXPECT_FALSE(limiter.Allow("a"));
    now += 10 * 60'000;  // a long pause refills to the limit, not beyond
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(limiter.Allow("a"));
    EXPECT_FALSE(limiter.Allow("a"));
}

TEST(RateLimiter, ZeroTurnsItOffAndTheTableStaysBounded) {
    int64_t now = 0;
    RateLimiter off(0, [&] { return now; });
    for (int i = 0; i < 1000; ++i)
        EXPECT_TRUE(off.Allow("a"));

    RateLimiter small(
        1, [&] { return now; }, 2);
    EXPECT_TRUE(small.Allow("a"));
    EXPECT_TRUE(small.Allow("b"));
    EXPECT_FALSE(small.Allow("c"));  // table full of busy addresses
    now += 60'000;                   // both refilled: their entries can go
    EXPECT_TRUE(small.Allow("c"));
}

TEST(AcceptEncoding, FindsGzipUnlessRefused) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"", false},          {"gzip", true},
        {"GZIP", true},       {"deflate, gzip", true},
        {"gzip;q=0", false},  {"gzip; q=0.000", false},
        {"gzip;q=0.5", true}, {"br", false},
        {"*", true},          {"x-gzip", true},
        {"identity", false},  {"gzipper", false},
    };
    for (const auto& [header, expected] : cases)
        EXPECT_EQ(AcceptsGzip(header), expected) << header;
}

TEST(Metrics, RendersPrometheusText) {
    Metrics m;
    m.RecordRequest(Route::GhostList, 200, 0.0007);
    m.RecordRequest(Route::GhostList, 200, 3);
    m.RecordRequest(Route::Upload, 429, 0.0001);
    m.RecordRejection("rate_limited");
    const std::string text = m.Render(12, 3);
    for (const char* line :
         {"ghostd_requests_total{route=\"ghost_list\",status=\"200\"} 2\n",
          "ghostd_requests_total{route=\"upload\",status=\"429\"} 1\n",
          "ghostd_upload_rejections_total{reason=\"rate_limited\"} 1\n",
          "ghostd_request_duration_seconds_bucket{route=\"ghost_list\",le=\"0.0005\"} 0\n",
          "ghostd_request_duration_seconds_bucket{route=\"ghost_list\",le=\"0.001\"} 1\n",
          "ghostd_request_duration_seconds_bucket{route=\"ghost_list\",le=\"5\"} 2\n",
          "ghostd_request_duration_seconds_bucket{route=\"ghost_list\",le=\"+Inf\"} 2\n",
          "ghostd_request_duration_seconds_count{route=\"ghost_list\"} 2\n",
          "ghostd_stored_ghosts 12\n", "ghostd_open_connections 3\n",
          "# TYPE ghostd_request_duration_seconds histogram\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
}

TEST(LocalTls, GeneratesOnceWithPrivateKeys) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("ghostd_tls_test_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    auto first = EnsureLocalTls(dir.string());
    ASSERT_TRUE(first.ok()) << first.error().message;
    EXPECT_TRUE(first->generated);
    for (const char* key : {"ca-key.pem", "server-key.pem"}) {
        struct stat st {};
        ASSERT_EQ(::stat((dir / key).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << key;
    }
    EXPECT_EQ(first->caFile, (dir / "ca.pem").string());
    auto second = EnsureLocalTls(dir.string());
    ASSERT_TRUE(second.ok());
    EXPECT_FALSE(second->generated);  // the same CA stays trusted across restarts
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ghostd
