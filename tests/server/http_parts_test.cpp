// The service's small parts on their own: settings from options and environment, the upload rate
// limit on a stepped clock, Accept-Encoding, the metrics text, local TLS material and its renewal,
// the start-up checks, throttled error lines, the database watch and the store queue.

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <thread>

#include "platform/base/log.h"
#include "server/http/answer_head.h"
#include "server/http/ghost_service.h"
#include "server/http/metrics.h"
#include "server/http/rate_limiter.h"
#include "server/http/server_config.h"
#include "server/http/startup_checks.h"
#include "server/http/store_queue.h"
#include "server/http/tls_setup.h"
#include "server/store/log_throttle.h"

namespace ghostd {
namespace {

// Exercises the parts one at a time, with no server running, mostly by feeding tables of inputs
// and comparing results or message texts. Settings are parsed from an argument list and a lookup
// that Env builds over its own copy of a map; a name not in the map yields nullopt, as an unset
// variable would, so the machine's real environment plays no part. The rate limiter and the log
// throttle read a clock that the test steps by hand, while the database watch and the store queue
// run in real time and are polled for up to 20 seconds. Tests that write files do so in temporary
// directories named after the process id.
EnvLookup Env(std::map<std::string, std::string> values) {
    return [values](const std::string& name) -> std::optional<std::string> {
        auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

// Pins the precedence: an option beats its variable, which beats the default. With
// GHOSTD_THREADS=3 and --threads=5 the result is 5, while the upload rate, given by the variable
// alone, stays at 7.
TEST(ServerConfig, DefaultsThenEnvironmentThenOptions) {
    // HOME has to be given because the default data directory is derived from it: "/home/u"
    // becomes "/home/u/.local/share/ghostd", and the SQLite path follows from that.
    auto defaults = ParseServerConfig({}, Env({{"HOME", "/home/u"}}));
    ASSERT_TRUE(defaults.ok());
    EXPECT_EQ(defaults->host, "127.0.0.1");
    EXPECT_EQ(defaults->port, 4001);
    EXPECT_EQ(defaults->dataDir, "/home/u/.local/share/ghostd");
    EXPECT_EQ(defaults->SqlitePath(), "/home/u/.local/share/ghostd/ghosts.sqlite3");
    EXPECT_FALSE(defaults->UsesPostgres());
    EXPECT_EQ(defaults->bodyLimit, 1u << 20);
    EXPECT_EQ(defaults->uploadsPerMinute, 30);

    // XDG_DATA_HOME stands in for the whole "$HOME/.local/share" part, so just "/ghostd" is added
    // to it.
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

    // Mixes the two spellings, "--name value" and "--name=value", which must mean the same. Port 0
    // has to get through the range check: it asks the system for a free port when bound.
    auto both =
        ParseServerConfig({"--listen", "127.0.0.1:0", "--threads=5", "--data-dir", "/d", "--access-log", "off"}, env);
    ASSERT_TRUE(both.ok());
    EXPECT_EQ(both->port, 0);
    EXPECT_EQ(both->threads, 5);
    EXPECT_EQ(both->dataDir, "/d");
    EXPECT_EQ(both->uploadsPerMinute, 7);
    EXPECT_FALSE(both->accessLog);
}

TEST(ServerConfig, LimitsAgainstHostileClientsHaveDefaultsAndOptions) {
    auto defaults = ParseServerConfig({}, Env({{"HOME", "/home/u"}}));
    ASSERT_TRUE(defaults.ok());
    EXPECT_EQ(defaults->maxConnections, 4096);
    EXPECT_EQ(defaults->maxConnectionsPerAddress, 64);
    EXPECT_EQ(defaults->maxHandshakes, 512);
    EXPECT_EQ(defaults->headerLimit, 16u << 10);
    EXPECT_EQ(defaults->bodyMemory, 64u << 20);
    EXPECT_EQ(defaults->headerMemory, 32u << 20);
    EXPECT_EQ(defaults->handshakeTimeout, 5);
    EXPECT_EQ(defaults->shutdownTimeout, 10);
    EXPECT_EQ(defaults->storeThreads, 4);
    EXPECT_EQ(defaults->storeQueue, 256);
    EXPECT_FALSE(defaults->init);
    // Each value here differs from the default checked above, so an option that was parsed but not
    // stored would show. --init stands last and takes no value.
    auto set =
        ParseServerConfig({"--max-connections-per-address", "8", "--max-handshakes", "16", "--header-limit", "4096",
                           "--body-memory=2097152", "--header-memory", "1048576", "--handshake-timeout", "1.5",
                           "--shutdown-timeout", "3", "--store-threads", "2", "--store-queue", "9", "--init"},
                          Env({{"HOME", "/home/u"}}));
    ASSERT_TRUE(set.ok()) << set.error().message;
    EXPECT_EQ(set->maxConnectionsPerAddress, 8);
    EXPECT_EQ(set->maxHandshakes, 16);
    EXPECT_EQ(set->headerLimit, 4096u);
    EXPECT_EQ(set->bodyMemory, 2097152u);
    EXPECT_EQ(set->headerMemory, 1048576u);
    // 1.5 has an exact binary form, so comparing the double for equality is sound; a value such as
    // 0.1 would depend on how it was parsed.
    EXPECT_EQ(set->handshakeTimeout, 1.5);
    EXPECT_EQ(set->shutdownTimeout, 3);
    EXPECT_EQ(set->storeThreads, 2);
    EXPECT_EQ(set->storeQueue, 9);
    EXPECT_TRUE(set->init);
    // A header line longer than 64 KB could not be held as one field.
    EXPECT_FALSE(ParseServerConfig({"--header-limit", "70000"}, Env({})).ok());
}

TEST(ServerConfig, RefusesBadOptions) {
    // Each entry is one whole argument list. Besides unknown names and unreadable numbers it has a
    // missing value ("--listen" alone), an address without a host, a port above 65535, a
    // certificate without its key, a body limit refused for its size and a value given to a flag
    // that takes none.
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
        // Not a finite number, or more after it: each would pass a range check made of < and >.
        {"--handshake-timeout", "nan"},
        {"--read-timeout", "NaN"},
        {"--shutdown-timeout", "-nan"},
        {"--idle-timeout", "inf"},
        {"--read-timeout", "infinity"},
        {"--read-timeout", "1e400"},
        {"--read-timeout", "5s"},
        {"--max-connections", "10x"},
        {"--body-limit", "2048 "},
        {"--threads", " 2"},
        {"--threads", "+2"},
        {"--threads", "2.5"},
    };
    for (const auto& args : bad) {
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
        auto parsed = ParseServerConfig(args, Env({}));
        ASSERT_FALSE(parsed.ok());
        // A refusal must name the option at fault. The name is cut at '=', so "--help=yes" is
        // looked up as "--help"; without a '=' find returns npos and substr keeps the whole word.
        EXPECT_NE(parsed.error().message.find(args[0].substr(0, args[0].find('='))), std::string::npos)
            << parsed.error().message;
    }
    // Variables go through the same strict number checks, but the message must name the variable,
    // since that is what the operator set.
    for (const auto& [name, value] :
         std::vector<std::pair<std::string, std::string>>{{"GHOSTD_THREADS", "many"},
                                                          {"GHOSTD_HANDSHAKE_TIMEOUT", "nan"},
                                                          {"GHOSTD_SHUTDOWN_TIMEOUT", "inf"},
                                                          {"GHOSTD_READ_TIMEOUT", "10 "},
                                                          {"GHOSTD_BODY_MEMORY", "64M"}}) {
        auto parsed = ParseServerConfig({}, Env({{name, value}}));
        ASSERT_FALSE(parsed.ok()) << name;
        EXPECT_NE(parsed.error().message.find(name), std::string::npos) << parsed.error().message;
    }
    // The counterpart to the refusals: with the same empty environment good values parse, so a
    // missing HOME alone is no error. Fractions and exponents are accepted for times, 2e0 being 2
    // seconds.
    EXPECT_TRUE(ParseServerConfig({"--read-timeout", "0.5", "--handshake-timeout=2e0"}, Env({})).ok());
}

TEST(ServerConfig, HelpNamesEveryOptionAndItsVariable) {
    const std::string help = ServerHelpText();
    // A plain substring search, so the layout and order of the help text are free. A new option is
    // covered here once its words are added to this list.
    for (const char* word :
         {"--listen",       "GHOSTD_LISTEN",  "--data-dir",        "GHOSTD_DATA_DIR", "--db",
          "GHOSTD_DB",      "--tls-cert",     "GHOSTD_TLS_CERT",   "--tls-key",       "GHOSTD_TLS_KEY",
          "--threads",      "GHOSTD_THREADS", "--max-connections", "--body-limit",    "--uploads-per-minute",
          "--read-timeout", "--idle-timeout", "--import",          "--help",          "SIGTERM"}) {
        EXPECT_NE(help.find(word), std::string::npos) << word;
    }
}

TEST(ServerConfig, TheReadmeLimitsTableIsTheSettingsTable) {
    std::ifstream in(std::string(ECHO_SOURCE_DIR) + "/README.md");
    const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The line break belongs to the marker, so the compared text starts at the table's first
    // character. The markers must stay in the README exactly as written here.
    const std::string begin = "<!-- limits: ghostd --settings-markdown -->\n";
    const std::string end = "<!-- end of limits -->";
    const size_t from = readme.find(begin);
    const size_t to = readme.find(end);
    // Both markers must be found before the text is cut out: with npos the offsets below would
    // wrap around or make substr throw. A README that cannot be opened reads as empty and also
    // stops here.
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    // Compared byte for byte, the last line break included, so any change to a setting's row fails
    // until the table in the README is replaced.
    EXPECT_EQ(readme.substr(from + begin.size(), to - from - begin.size()), SettingsMarkdown())
        << "regenerate it with ghostd --settings-markdown";
}

TEST(ServerConfig, DatabaseAddressesLoseTheirPasswordInLogs) {
    // A password can stand in two places, after the user name or as a query parameter, and both
    // are masked with the rest of the address kept. An address with a user but no password comes
    // back unchanged.
    EXPECT_EQ(RedactDatabaseUrl("postgresql://ghost:s3cret@db:5432/g"), "postgresql://ghost:***@db:5432/g");
    EXPECT_EQ(RedactDatabaseUrl("postgresql://db/g?user=a&password=s3cret&x=1"),
              "postgresql://db/g?user=a&password=***&x=1");
    EXPECT_EQ(RedactDatabaseUrl("postgresql://ghost@db/g"), "postgresql://ghost@db/g");
}

TEST(RateLimiter, AllowsTheLimitPerMinutePerAddressAndRefillsEvenly) {
    int64_t now = 0;
    // The limiter reads time through this lambda, which refers to the local variable, so adding to
    // now is all it takes to move its clock.
    RateLimiter limiter(30, [&] { return now; });
    for (int i = 0; i < 30; ++i) EXPECT_TRUE(limiter.Allow("a")) << i;
    EXPECT_FALSE(limiter.Allow("a"));
    EXPECT_TRUE(limiter.Allow("b"));  // addresses are counted apart
    // 30 a minute means one more every 60000 / 30 = 2000 ms. At 1999 ms the address is still
    // refused and at 2000 ms exactly one request passes. The refused tries in between cost
    // nothing, or the one at 1999 would have pushed that moment back.
    EXPECT_EQ(limiter.RetryAfterMs("a"), 2000);
    now += 1999;
    EXPECT_FALSE(limiter.Allow("a"));
    now += 1;
    EXPECT_TRUE(limiter.Allow("a"));
    EXPECT_FALSE(limiter.Allow("a"));
    // Ten minutes would earn 300 requests at this rate, but the balance stops at 30, so the 31st
    // is refused again.
    now += 10 * 60'000;  // a long pause refills to the limit, not beyond
    for (int i = 0; i < 30; ++i) EXPECT_TRUE(limiter.Allow("a"));
    EXPECT_FALSE(limiter.Allow("a"));
}

TEST(RateLimiter, ZeroTurnsItOffAndTheTableStaysBounded) {
    int64_t now = 0;
    RateLimiter off(0, [&] { return now; });
    for (int i = 0; i < 1000; ++i) EXPECT_TRUE(off.Allow("a"));

    // One request a minute, and a table of at most two addresses. Once "a" and "b" have used their
    // allowance, dropping either entry would forget that, so "c" is refused although it has sent
    // nothing yet. After 60000 ms both are back at the full limit and an entry can be dropped
    // without loss.
    RateLimiter small(
        1, [&] { return now; }, 2);
    EXPECT_TRUE(small.Allow("a"));
    EXPECT_TRUE(small.Allow("b"));
    EXPECT_FALSE(small.Allow("c"));  // table full of busy addresses
    now += 60'000;                   // both refilled: their entries can go
    EXPECT_TRUE(small.Allow("c"));
}

TEST(AcceptEncoding, FindsGzipUnlessRefused) {
    // Names match without regard to case and as whole words, so "gzipper" does not count. A weight
    // of zero in any spelling refuses gzip, a wildcard accepts it, and an empty header means no.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"", false},         {"gzip", true},           {"GZIP", true},       {"deflate, gzip", true},
        {"gzip;q=0", false}, {"gzip; q=0.000", false}, {"gzip;q=0.5", true}, {"br", false},
        {"*", true},         {"x-gzip", true},         {"identity", false},  {"gzipper", false},
    };
    for (const auto& [header, expected] : cases) EXPECT_EQ(AcceptsGzip(header), expected) << header;
}

TEST(Metrics, RendersPrometheusText) {
    // A route name given twice must share one slot, or its requests would be split over two
    // series. A name not in this list is counted under "other", as the 404 below shows.
    Metrics m({"ghost_list", "upload", "ghost_list"});
    m.RecordRequest(m.Slot("ghost_list"), 200, 0.0007);
    m.RecordRequest(m.Slot("ghost_list"), 200, 3);
    m.RecordRequest(m.Slot("upload"), 429, 0.0001);
    m.RecordRequest(m.Slot("no_such_route"), 404, 0.0001);
    EXPECT_EQ(m.Requests("ghost_list", 200), 2u);
    EXPECT_EQ(m.Requests("other", 404), 1u);
    m.RecordRejection("rate_limited");
    // 12 is the number of stored ghosts; the braces hold open connections, handshakes in progress,
    // body pool bytes and header pool bytes, in that order.
    const std::string text = m.Render(12, {3, 2, 1024, 4096});
    // Buckets are cumulative. The 0.0007 s request is above 0.0005 and within 0.001, so those read
    // 0 and 1; the 3 s request joins it from the bucket of 5 on, which makes 2 there and in +Inf.
    for (const char* line :
         {"ghostd_requests_total{route=\"ghost_list\",status=\"200\"} 2\n",
          "ghostd_requests_total{route=\"upload\",status=\"429\"} 1\n",
          "ghostd_upload_rejections_total{reason=\"rate_limited\"} 1\n",
          "ghostd_request_duration_seconds_bucket{route=\"ghost_list\",le=\"0.0005\"} 0\n",
          "ghostd_request_duration_seconds_bucket{route=\"ghost_list\",le=\"0.001\"} 1\n",
          "ghostd_request_duration_seconds_bucket{route=\"ghost_list\",le=\"5\"} 2\n",
          "ghostd_request_duration_seconds_bucket{route=\"ghost_list\",le=\"+Inf\"} 2\n",
          "ghostd_request_duration_seconds_count{route=\"ghost_list\"} 2\n", "ghostd_stored_ghosts 12\n",
          "ghostd_open_connections 3\n", "ghostd_handshakes_in_progress 2\n", "ghostd_body_pool_bytes 1024\n",
          "ghostd_header_pool_bytes 4096\n", "# TYPE ghostd_request_duration_seconds histogram\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
}

TEST(LocalTls, GeneratesOnceWithPrivateKeys) {
    const auto dir = std::filesystem::temp_directory_path() / ("ghostd_tls_test_" + std::to_string(getpid()));
    // Files left by an earlier process with the same id would be taken as existing material, and
    // the first call would then report that it generated nothing.
    std::filesystem::remove_all(dir);
    auto first = EnsureLocalTls(dir.string());
    ASSERT_TRUE(first.ok()) << first.error().message;
    EXPECT_TRUE(first->generated);
    for (const char* key : {"ca-key.pem", "server-key.pem"}) {
        struct stat st {};
        ASSERT_EQ(::stat((dir / key).c_str(), &st), 0);
        // Exactly owner read and write: the private keys must not be readable by the group or by
        // others.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << key;
    }
    EXPECT_EQ(first->caFile, (dir / "ca.pem").string());
    auto second = EnsureLocalTls(dir.string());
    ASSERT_TRUE(second.ok());
    EXPECT_FALSE(second->generated);  // the same CA stays trusted across restarts
    std::filesystem::remove_all(dir);
}

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string, not an
// error.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether the first certificate of certFile verifies under the CA certificate caFile alone, and
// how many days it stays valid.
struct Verified {
    // The defaults stand for failure: they are what VerifyUnder returns when either file is absent
    // or holds no readable certificate.
    bool ok = false;
    int daysLeft = 0;
};
Verified VerifyUnder(const std::filesystem::path& certFile, const std::filesystem::path& caFile) {
    Verified result;
    FILE* certIn = std::fopen(certFile.c_str(), "r");
    FILE* caIn = std::fopen(caFile.c_str(), "r");
    // PEM_read_X509 takes one certificate per call, so anything after the first in the file is not
    // looked at.
    X509* cert = certIn ? PEM_read_X509(certIn, nullptr, nullptr, nullptr) : nullptr;
    X509* ca = caIn ? PEM_read_X509(caIn, nullptr, nullptr, nullptr) : nullptr;
    if (certIn) std::fclose(certIn);
    if (caIn) std::fclose(caIn);
    if (cert && ca) {
        // A new store holds no system roots, so a certificate verifies here only if it leads to
        // this one CA.
        X509_STORE* store = X509_STORE_new();
        // The store takes its own reference to the CA, which is why ca is still freed separately
        // at the end.
        X509_STORE_add_cert(store, ca);
        X509_STORE_CTX* ctx = X509_STORE_CTX_new();
        // The last argument would be extra certificates for building the chain; with none, the
        // server certificate must be signed by the CA directly.
        X509_STORE_CTX_init(ctx, store, cert, nullptr);
        // The call can also return a negative number on an error, so the test is for 1 and not for
        // non-zero.
        result.ok = X509_verify_cert(ctx) == 1;
        int days = 0, seconds = 0;
        // A null start time means now. The difference is cut to whole days, so a certificate just
        // issued for 10 days may read as 9.
        ASN1_TIME_diff(&days, &seconds, nullptr, X509_get0_notAfter(cert));
        result.daysLeft = days;
        X509_STORE_CTX_free(ctx);
        X509_STORE_free(store);
    }
    X509_free(cert);
    X509_free(ca);
    return result;
}

// Clears its path on entry and again on exit, also when an ASSERT leaves the test early. It does
// not create the directory: EnsureLocalTls does so for itself, and the other tests call
// create_directories.
struct TempDir {
    explicit TempDir(const std::string& name)
        : path(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()))) {
        std::filesystem::remove_all(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

// Clients trust ca.pem: a server certificate that is gone, expiring or from elsewhere is issued
// again from the same CA, never by a new one.
TEST(LocalTls, RenewsTheServerCertificateUnderTheSameCa) {
    // "other" gets a CA of its own, whose server pair serves as the foreign one in the last case.
    TempDir dir("ghostd_tls_renew"), other("ghostd_tls_other");
    ASSERT_TRUE(EnsureLocalTls(other.path.string()).ok());
    const auto& d = dir.path;
    // The cases run in turn on one directory, so each starts from what the renewal before it left
    // behind.
    const struct {
        const char* name;
        std::function<void()> damage;
    } cases[] = {
        {"server.pem deleted", [&] { std::filesystem::remove(d / "server.pem"); }},
        {"server-key.pem deleted", [&] { std::filesystem::remove(d / "server-key.pem"); }},
        {"expiring within 30 days",
         [&] {
             // The present certificate has to go first, or it would be kept and the short-lived
             // one never issued. The default call in the loop then finds at most 10 days left,
             // which is inside its 30-day window, and issues a new one.
             std::filesystem::remove(d / "server.pem");
             LocalTlsOptions shortLived;
             shortLived.serverDays = 10;
             shortLived.renewDays = 0;
             ASSERT_TRUE(EnsureLocalTls(d.string(), shortLived).ok());
             // An ASSERT in a lambda leaves just the lambda: the failure is recorded, but the loop
             // goes on to the renewal.
             ASSERT_LE(VerifyUnder(d / "server.pem", d / "ca.pem").daysLeft, 10);
         }},
        {"issued by another CA",
         [&] {
             // Certificate and key are copied together so that they fit each other; the only thing
             // wrong with the pair is its issuer. Without overwrite_existing the copy would fail,
             // because both files are already there.
             for (const char* name : {"server.pem", "server-key.pem"}) {
                 std::filesystem::copy_file(other.path / name, d / name,
                                            std::filesystem::copy_options::overwrite_existing);
             }
         }},
    };
    ASSERT_TRUE(EnsureLocalTls(d.string()).ok());
    // Kept from before any damage and compared after every case: a CA issued anew would differ in
    // its bytes even if its names were the same.
    const std::string ca = ReadText(d / "ca.pem");
    const std::string caKey = ReadText(d / "ca-key.pem");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.damage();
        auto renewed = EnsureLocalTls(d.string());
        ASSERT_TRUE(renewed.ok()) << renewed.error().message;
        EXPECT_TRUE(renewed->generated);
        EXPECT_EQ(ReadText(d / "ca.pem"), ca);
        EXPECT_EQ(ReadText(d / "ca-key.pem"), caKey);
        const Verified v = VerifyUnder(d / "server.pem", d / "ca.pem");
        EXPECT_TRUE(v.ok);
        // The handshake sends the server's certificate only; the clients hold the CA.
        const std::string chain = ReadText(d / "server.pem");
        // The first and last match are at the same place only when there is a single certificate.
        // A file with none would pass this line too, but v.ok above rules that out.
        EXPECT_EQ(chain.find("BEGIN CERTIFICATE"), chain.rfind("BEGIN CERTIFICATE"));
        // Far above the 10 days of the short-lived case, so this tells a newly issued certificate
        // from one that was left in place.
        EXPECT_GT(v.daysLeft, 800);
        struct stat st {};
        ASSERT_EQ(::stat((d / "server-key.pem").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // A repaired directory must be stable: the next start finds nothing to do and keeps the
        // pair.
        EXPECT_FALSE(EnsureLocalTls(d.string())->generated);
    }
}

TEST(LocalTls, OneCaFileWithoutTheOtherIsAnError) {
    for (const char* missing : {"ca.pem", "ca-key.pem"}) {
        SCOPED_TRACE(missing);
        TempDir dir("ghostd_tls_half");
        ASSERT_TRUE(EnsureLocalTls(dir.path.string()).ok());
        // Taken before the CA file is removed, to show at the end that the refused call did not
        // touch the server certificate either.
        const std::string before = ReadText(dir.path / "server.pem");
        std::filesystem::remove(dir.path / missing);
        auto result = EnsureLocalTls(dir.path.string());
        ASSERT_FALSE(result.ok());
        // The message must give the full path of the file that is gone, so that the operator knows
        // which one to restore.
        EXPECT_NE(result.error().message.find(std::string("without ") + (dir.path / missing).string()),
                  std::string::npos)
            << result.error().message;
        EXPECT_FALSE(std::filesystem::exists(dir.path / missing));  // nothing made in its place
        EXPECT_EQ(ReadText(dir.path / "server.pem"), before);
    }
}

TEST(StartupChecks, DatabaseFileMustBeEmptyOnlyWithInit) {
    TempDir dir("ghostd_db_check");
    std::filesystem::create_directories(dir.path);
    const auto write = [&](const char* name, const std::string& bytes) {
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before its path goes into the table.
        std::ofstream(dir.path / name, std::ios::binary) << bytes;
        return (dir.path / name).string();
    };
    // The 16-byte mark at the start of a SQLite file ends in a zero byte, which is added apart
    // because a string built from a literal stops at the first zero. With 84 filler bytes this
    // makes 100, the size of SQLite's file header; the filler shows that the check does not read
    // further into it.
    const std::string sqliteHead = std::string("SQLite format 3") + '\0' + std::string(84, 'x');
    // An absent file passes even without init, whereas an existing one of 0 bytes passes only with
    // it. "SQLite" alone is a true beginning of the mark but too short to be accepted.
    const struct {
        std::string path;
        bool init;
        const char* error;  // nullptr: fine
    } cases[] = {
        {(dir.path / "absent.sqlite3").string(), false, nullptr},
        {write("empty.sqlite3", ""), false, "is empty (0 bytes)"},
        {write("empty2.sqlite3", ""), true, nullptr},
        {write("text.sqlite3", "not a database at all"), false, "is not a SQLite database"},
        {write("short.sqlite3", "SQLite"), false, "is not a SQLite database"},
        {write("real.sqlite3", sqliteHead), false, nullptr},
        {dir.path.string(), false, "is not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto checked = CheckSqliteFile(c.path, c.init);
        EXPECT_EQ(checked.ok(), c.error == nullptr);
        // error() is read only when there is one; a mismatch has already been reported by the line
        // above.
        if (c.error && !checked.ok()) {
            EXPECT_NE(checked.error().message.find(c.error), std::string::npos) << checked.error().message;
        }
    }
}

TEST(StartupChecks, KeyFilesOpenToOthersAreNamed) {
    TempDir dir("ghostd_key_check");
    std::filesystem::create_directories(dir.path);
    const std::string key = (dir.path / "key.pem").string();
    std::ofstream(key) << "key";
    // One read bit for the group (0640) or for others (0604) is enough for a warning. The trace
    // prints these modes in decimal, so 0640 appears as 416.
    for (const auto& [mode, warned] : {std::pair{0600, false}, {0400, false}, {0640, true}, {0604, true}}) {
        SCOPED_TRACE(mode);
        ::chmod(key.c_str(), static_cast<mode_t>(mode));
        EXPECT_EQ(KeyFileWarning(key).empty(), !warned) << KeyFileWarning(key);
    }
    // Relies on the loop's last entry having left the file at 0604; adding a mode after it changes
    // what is expected here.
    EXPECT_NE(KeyFileWarning(key).find("mode 0604"), std::string::npos);
    EXPECT_EQ(KeyFileWarning((dir.path / "absent.pem").string()), "");
}

TEST(LogThrottle, OneLinePerReasonEachIntervalThenTheCount) {
    // The clock starts at zero and the throttle shares it through the pointer. The first error of
    // a kind must be logged even at time zero, not taken for one inside an earlier interval.
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    LogThrottle throttle(std::chrono::seconds(10), [now] { return *now; });
    echo::LogCapture capture;
    echo::SetLogToStderr(false);
    // The first argument is the kind that is counted, the second the line to log. The two kinds
    // alternate, so one must not use up the other's line: each logs 1 of its 1000 and holds back
    // 999.
    for (int i = 0; i < 1000; ++i) {
        throttle.Error("disk full", "upload not stored: disk full");
        throttle.Error("db gone", "reading failed: db gone");
    }
    EXPECT_EQ(capture.Count("upload not stored: disk full"), 1);
    EXPECT_EQ(capture.Count("reading failed: db gone"), 1);
    // Once the interval is over the counts are told, even when no line of that kind follows.
    *now += std::chrono::seconds(10);
    throttle.FlushDue();
    EXPECT_TRUE(capture.Has("ghostd: 999 more errors of the kind 'disk full' not logged"));
    EXPECT_TRUE(capture.Has("ghostd: 999 more errors of the kind 'db gone' not logged"));
    // Two first lines and two counts.
    EXPECT_EQ(capture.Lines().size(), 4u);
    throttle.Error("disk full", "upload not stored: disk full");  // a new interval began
    throttle.FlushDue();
    EXPECT_EQ(capture.Lines().size(), 4u);
    // Flush tells what is held back without waiting for the interval to end, here a single error
    // and so in the singular. That is the fifth line.
    throttle.Flush();
    EXPECT_TRUE(capture.Has("ghostd: 1 more error of the kind 'disk full' not logged"));
    *now += std::chrono::seconds(10);
    throttle.Error("disk full", "upload not stored: disk full");
    EXPECT_EQ(capture.Count("upload not stored: disk full"), 2);
    // The sixth line is the error itself. No count comes with it, because Flush had already told
    // of the one held back.
    EXPECT_EQ(capture.Lines().size(), 6u);
    echo::SetLogToStderr(true);
}

TEST(DatabaseWatch, DegradedWhileACallHangsOrAfterAFailure) {
    DatabaseWatch watch;
    EXPECT_FALSE(watch.Degraded(0.05));
    const uint64_t quick = watch.Begin();
    // A call is under way but has not lasted 60 seconds, so being busy is not yet being degraded.
    EXPECT_FALSE(watch.Degraded(60));
    watch.Finish(quick, true);
    const uint64_t hanging = watch.Begin();
    const auto start = std::chrono::steady_clock::now();
    // Polls instead of sleeping once, so a slow machine does not fail the test. The call is left
    // unfinished, so once the 0.05 s have passed the state holds and can be checked again below.
    while (!watch.Degraded(0.05) && std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(watch.Degraded(0.05));
    watch.Finish(hanging, false);
    // The limit of 60 seconds rules out the hang as the reason: what counts here is that the call
    // finished with false. The next success clears it.
    EXPECT_TRUE(watch.Degraded(60));  // the last call failed
    watch.Finish(watch.Begin(), true);
    EXPECT_FALSE(watch.Degraded(60));
    watch.Forget(watch.Begin());  // a call that never ran leaves no trace
    // With a limit of 0 a call still on the books would count as hanging, so this shows that
    // Forget removed it.
    EXPECT_FALSE(watch.Degraded(0));
}

TEST(StoreQueue, RefusesWorkBeyondItsCapacityAndRunsTheRest) {
    // These are declared before the queue because its jobs refer to them and may still run while
    // the queue is being destroyed.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> started{0}, done{0};
    {
        // One thread and room for two waiting jobs; the job being run does not count against that
        // room.
        StoreQueue queue(1, 2);
        auto blocking = [&] {
            ++started;
            released.wait();
            ++done;
        };
        ASSERT_TRUE(queue.Submit(blocking));
        const auto start = std::chrono::steady_clock::now();
        // The first job must have left the queue before more are added. Were it still waiting, it
        // would take one of the two places and the third Submit would be refused instead of the
        // fourth.
        while (started.load() == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
            std::this_thread::yield();
        EXPECT_TRUE(queue.Submit([&] { ++done; }));
        EXPECT_TRUE(queue.Submit([&] { ++done; }));
        EXPECT_FALSE(queue.Submit([&] { ++done; }));  // the thread is busy and two wait
        // Must come before the block ends: the queue's destructor waits for its jobs, and the
        // first one would otherwise hold it for ever.
        release.set_value();
    }  // going, it runs what was queued
    // The blocking job and the two that waited; the refused one never runs.
    EXPECT_EQ(done.load(), 3);
}

TEST(AnswerHead, StatusLineHeadersAndLength) {
    auto answer = [](int status, std::string body) {
        HttpResponse r;
        r.status = status;
        r.SetBody(std::move(body));
        return r;
    };
    HttpResponse gzip = answer(200, "xyz");
    // This only labels the body. The length in the head is that of the three bytes as given, so
    // whoever sets the encoding must supply a body already compressed.
    gzip.contentEncoding = "gzip";
    gzip.varyAcceptEncoding = true;
    HttpResponse limited = answer(429, "{}");
    limited.headers.emplace_back("Retry-After", "7");
    // The first option keeps the connection open, and false adds "Connection: close". The second
    // adds "Retry-After: 1" unless the answer brings its own, as the 429 with 7 does. Heads are
    // compared whole, so the order of the header lines is fixed too.
    const struct {
        const char* name;
        HttpResponse answer;
        AnswerHeadOptions options;
        std::string head;
    } cases[] = {
        {"kept alive, gzip",
         gzip,
         {true, false},
         "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Encoding: gzip\r\n"
         "Vary: Accept-Encoding\r\nContent-Length: 3\r\n\r\n"},
        {"refused and closing",
         answer(431, "{}"),
         {false, false},
         "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Type: application/json\r\n"
         "Connection: close\r\nContent-Length: 2\r\n\r\n"},
        {"busy gets Retry-After",
         answer(503, ""),
         {false, true},
         "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\n"
         "Retry-After: 1\r\nConnection: close\r\nContent-Length: 0\r\n\r\n"},
        {"its own Retry-After only once",
         limited,
         {true, true},
         "HTTP/1.1 429 Too Many Requests\r\nContent-Type: application/json\r\n"
         "Retry-After: 7\r\nContent-Length: 2\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string head;
        AppendAnswerHead(head, c.answer, c.options);
        EXPECT_EQ(head, c.head);
    }
}

}  // namespace
}  // namespace ghostd
