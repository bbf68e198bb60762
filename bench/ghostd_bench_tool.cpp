// Helper of bench/ghostd_load.sh.
//   ghostd_bench_tool seed DB COUNT LEVELS       fills a database with COUNT ghosts over LEVELS levels
//   ghostd_bench_tool upload-body FILE           writes one valid upload body (JSON) for wrk
//   ghostd_bench_tool upload-pack FILE           writes the same upload packed, as the game sends it
//   ghostd_bench_tool raw-insert DB SECONDS BATCH
//        the database's own ceiling: batched INSERT transactions (one fsync each) of rows shaped like
//        uploads, straight through the database library, no store, no HTTP; prints rows/s and p99
// DB is "sqlite:PATH" or a postgresql:// URL.

#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/ghostd_bench_record.h"
#include "game/record/upload_pack.h"
#include "platform/base/log.h"
#include "platform/json/record.h"
#include "server/store/ghost_store.h"

using namespace ghostd;
using Clock = std::chrono::steady_clock;

namespace {

// The raw-insert SQL below writes this number as a literal len of 600, so a change here has to be
// made in both statements too.
constexpr int kSamples = 600;  // about 30 KB of record text, as a minute-long run

// A "sqlite:" prefix selects a file and its 7 characters are cut off: "sqlite:/tmp/g.db" opens
// /tmp/g.db. Any other text is taken as a PostgreSQL URL; main splits raw-insert's DB the same
// way.
StoreOptions OptionsFor(const std::string& db) {
    StoreOptions options;
    if (db.rfind("sqlite:", 0) == 0)
        options.sqlitePath = db.substr(7);
    else
        options.postgresUrl = db;
    options.refreshSeconds = 0;
    return options;
}

// Resident memory from Linux's /proc; atol skips the blanks after the label and stops at the unit.
// The result is 0 where the line or the file does not exist.
long RssKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

// Fills the store from several threads that draw row numbers from one shared counter. levels must
// be at least 1, because the row number is taken modulo it.
int Seed(const std::string& db, long count, int levels) {
    auto store = GhostStore::Open(OptionsFor(db));
    if (!store) {
        std::fprintf(stderr, "%s\n", store.error().message.c_str());
        return 1;
    }
    // A pool of distinct records, reused round robin: compression dominates otherwise.
    std::vector<std::string> texts;
    // The serial seeds the generator, so the 64 texts have different moves. They all name level
    // and nick "x"; the real level and nick are set only in the fields beside the text.
    for (unsigned i = 0; i < 64; ++i) texts.push_back(bench::RecordText("x", "x", "success", kSamples, i));
    std::atomic<long> next{0};
    auto start = Clock::now();
    std::vector<std::thread> workers;
    // hardware_concurrency may return 0 when the count is unknown; the lower bound still gives two
    // workers then.
    unsigned threads = std::max(2u, std::min(12u, std::thread::hardware_concurrency()));
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            // The atomic increment gives each row number to exactly one worker, and a worker stops
            // at the first number that reaches count. With 3 levels, row 7 goes to Level2 (7 % 3 +
            // 1).
            for (long i; (i = next++) < count;) {
                std::string mapid = "Level" + std::to_string(i % levels + 1);
                // Asks for a single sample because the text built here is thrown away: len and
                // ghostText are replaced just below. Rows 0, 3, 6 and so on are fails, the rest
                // successes.
                NewGhost g =
                    bench::BenchGhost(mapid, "nick" + std::to_string(i % 500), i % 3 ? "success" : "fail", 1, 0);
                g.len = kSamples;
                g.ghostText = texts[static_cast<size_t>(i) % texts.size()];
                // All workers call the one store with no lock around it, so Insert has to accept
                // concurrent calls. A failed insert ends the whole process, so a partly filled
                // database is never reported as seeded.
                if (auto r = (*store)->Insert(std::move(g)); !r) {
                    std::fprintf(stderr, "insert: %s\n", r.error().message.c_str());
                    std::exit(1);
                }
            }
        });
    }
    // The workers hold references to this function's locals, so they must finish before it
    // returns, and before the time and the count are read.
    for (auto& w : workers) w.join();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("seeded %ld ghosts in %.1f s (%.0f/s); store holds %lld; seeder VmRSS %ld kB\n", count, seconds,
                double(count) / seconds, static_cast<long long>((*store)->Count()), RssKb());
    return 0;
}

int UploadBody(const std::string& path) {
    std::ofstream(path, std::ios::binary) << bench::UploadBodyText(kSamples);
    return 0;
}

// The body of upload-body packed: its record written the game's way, the same fields beside it.
int UploadPack(const std::string& path) {
    // Serial 7 is also what UploadBodyText uses, so both uploads carry the same moves. Parsing and
    // writing the record again gives the game's own JSON instead of the benchmark's hand-built
    // text.
    auto record =
        echo::json::FromJson<echo::game::GhostData>(bench::RecordText("Level1", "bencher", "success", kSamples, 7));
    if (!record) return 1;
    echo::game::UploadPayload payload = echo::game::UploadPayload::From(*record, "0.1.0", echo::json::ToJson(*record));
    // These values repeat the literals in UploadBodyText; keep the two in step, or the packed and
    // plain uploads stop being comparable.
    payload.nick = "bencher";
    payload.flag = "tr";
    payload.mapname = payload.mapid = "Level1";
    payload.type = "success";
    payload.time = 0;
    payload.len = kSamples;
    payload.distance = 12345;
    std::optional<std::string> packed = echo::game::PackUpload(payload);
    if (!packed) {
        std::fprintf(stderr, "upload-pack: the record does not pack\n");
        return 1;
    }
    std::ofstream(path, std::ios::binary) << *packed;
    return 0;
}

struct RawRow {
    std::string gzip;
};

// Takes a copy because it sorts. The index is 99% of the size rounded down: 200 values give index
// 198, the second largest, and up to 100 values give the largest.
double P99(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(double(v.size()) * 0.99))];
}

int RawSqlite(const std::string& path, double seconds, int batch, const std::string& gzip) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return 1;
    // In WAL mode, FULL syncs the log at every commit, which is the cost being measured; NORMAL
    // would leave that sync out and inflate the rate.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
    sqlite3_exec(
        db,
        "CREATE TABLE IF NOT EXISTS raw_ghosts (id INTEGER PRIMARY KEY AUTOINCREMENT, mapid TEXT, mapname TEXT,"
        " nick TEXT, flag TEXT, type TEXT, time INTEGER, len INTEGER, distance INTEGER, version TEXT,"
        " uploaded_at_ms INTEGER, client_ip TEXT, ghost_gz BLOB)",
        nullptr, nullptr, nullptr);
    // The store's own settings (see server/store/sqlite_database.cpp).
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO raw_ghosts (mapid, mapname, nick, flag, type, time, len, distance, version,"
                       " uploaded_at_ms, client_ip, ghost_gz) VALUES ('Level1','Level1','bencher','tr','success',0,600,"
                       "12345,'0.1.0',?1,'127.0.0.1',?2)",
                       -1, &insert, nullptr);
    long rows = 0;
    std::vector<double> commitMs;
    auto start = Clock::now();
    // The time is checked only between batches, so the run may go over by one batch; the rate is
    // divided by the measured time, not the requested one.
    while (std::chrono::duration<double>(Clock::now() - start).count() < seconds) {
        auto t0 = Clock::now();
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int i = 0; i < batch; ++i) {
            // A stepped statement must be reset before it can be bound again; on the first pass
            // this does nothing.
            sqlite3_reset(insert);
            sqlite3_bind_int64(insert, 1, 1700000000000 + rows);
            // SQLITE_STATIC makes SQLite use the caller's buffer without copying it, so gzip must
            // stay alive and unchanged while the statement runs.
            sqlite3_bind_blob(insert, 2, gzip.data(), static_cast<int>(gzip.size()), SQLITE_STATIC);
            if (sqlite3_step(insert) != SQLITE_DONE) return 1;
            ++rows;
        }
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return 1;
        commitMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    // sqlite3_close refuses to close a connection that still has an unfinalized statement, so the
    // order matters.
    sqlite3_finalize(insert);
    sqlite3_close(db);
    std::printf("raw-insert sqlite: %.0f rows/s, batch %d, %zu commits, batch p99 %.2f ms\n", double(rows) / elapsed,
                batch, commitMs.size(), P99(commitMs));
    return 0;
}

// Sends each batch as one multi-row INSERT, which PostgreSQL commits as its own transaction, so no
// BEGIN or COMMIT is needed. Each row uses one parameter, and the protocol allows at most 65535
// per statement, which limits batch.
int RawPostgres(const std::string& url, double seconds, int batch, const std::string& gzip) {
    PGconn* conn = PQconnectdb(url.c_str());
    if (PQstatus(conn) != CONNECTION_OK) return 1;
    PQclear(PQexec(conn,
                   "CREATE TABLE IF NOT EXISTS raw_ghosts (id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,"
                   " mapid TEXT, mapname TEXT, nick TEXT, flag TEXT, type TEXT, time INTEGER, len INTEGER,"
                   " distance INTEGER, version TEXT, uploaded_at_ms BIGINT, client_ip TEXT, ghost_gz BYTEA)"));
    // EXTERNAL stores large values out of line without trying to compress them, which would be
    // wasted work on gzip data.
    PQclear(PQexec(conn, "ALTER TABLE raw_ghosts ALTER COLUMN ghost_gz SET STORAGE EXTERNAL"));
    std::string sql =
        "INSERT INTO raw_ghosts (mapid, mapname, nick, flag, type, time, len, distance, version,"
        " uploaded_at_ms, client_ip, ghost_gz) VALUES ";
    // A batch of 2 ends in "...$1),(...$2)"; parameter numbers start at 1.
    for (int i = 0; i < batch; ++i) {
        sql += (i ? "," : "") +
               std::string(
                   "('Level1','Level1','bencher','tr','success',0,600,12345,'0.1.0',0,"
                   "'127.0.0.1',$") +
               std::to_string(i + 1) + ")";
    }
    // Every parameter points at the same buffer. Format 1 means binary, so the explicit lengths
    // are used and zero bytes in the data do not cut it short.
    std::vector<const char*> values(static_cast<size_t>(batch), gzip.data());
    std::vector<int> lengths(static_cast<size_t>(batch), static_cast<int>(gzip.size()));
    std::vector<int> formats(static_cast<size_t>(batch), 1);
    long rows = 0;
    std::vector<double> commitMs;
    auto start = Clock::now();
    while (std::chrono::duration<double>(Clock::now() - start).count() < seconds) {
        auto t0 = Clock::now();
        PGresult* r = PQexecParams(conn, sql.c_str(), batch, nullptr, values.data(), lengths.data(), formats.data(), 0);
        bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        // The status is read first because PQclear frees the result.
        PQclear(r);
        if (!ok) return 1;
        rows += batch;
        commitMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    PQclear(PQexec(conn, "DROP TABLE raw_ghosts"));
    PQfinish(conn);
    std::printf("raw-insert postgres: %.0f rows/s, batch %d, %zu commits, batch p99 %.2f ms\n", double(rows) / elapsed,
                batch, commitMs.size(), P99(commitMs));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    echo::SetLogToStderr(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "seed")
        return Seed(args[1], std::atol(args[2].c_str()), std::atoi(args[3].c_str()));
    if (args.size() == 2 && args[0] == "upload-body") return UploadBody(args[1]);
    if (args.size() == 2 && args[0] == "upload-pack") return UploadPack(args[1]);
    if (args.size() == 4 && args[0] == "raw-insert") {
        // Compressed once, before either timed loop, so the figures contain only database work.
        auto gzip = GzipCompress(bench::RecordText("Level1", "bencher", "success", kSamples, 7));
        if (!gzip) return 1;
        double seconds = std::atof(args[2].c_str());
        // atoi gives 0 for text that is not a number; with no rows the PostgreSQL statement would
        // end at VALUES and be rejected.
        int batch = std::max(1, std::atoi(args[3].c_str()));
        if (args[1].rfind("sqlite:", 0) == 0) return RawSqlite(args[1].substr(7), seconds, batch, *gzip);
        return RawPostgres(args[1], seconds, batch, *gzip);
    }
    std::fprintf(stderr,
                 "usage: ghostd_bench_tool seed DB COUNT LEVELS | upload-body FILE | upload-pack FILE |"
                 " raw-insert DB SECONDS BATCH\n");
    return 2;
}
