// SQLite backend. The database runs in WAL mode with synchronous=FULL: every commit fsyncs the
// WAL before returning, so an acknowledged upload survives a killed process and a power loss.
// (synchronous=NORMAL would skip that fsync and survive kill -9 but not a power loss.) Group
// commit in the store turns that one fsync per commit into one fsync per batch.
//
// Checkpoints are the writer's own, between batches, after their callers were answered, and
// small: every 1000 pages (4 MB), as SQLite does by default, but never inside a commit. Measured
// here under load (bench/ghostd_load.sh): a checkpoint thread of its own beside the writer made
// commits wait for its fsyncs (up to 0.8 s on a busy disk; upload p99 over 200 ms), where these
// take about 30 ms each and upload p99 stayed at 44-56 ms; 16 MB ones paused the writer 40-90 ms.

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "platform/base/log.h"
#include "server/store/ghost_database.h"

namespace ghostd {
namespace {

// First schema step of a new database; kMigrateToV2 and kMigrateToV3 then run on top of it. Later
// columns such as run_id and player_hash, which insert_ fills, are not created here. AUTOINCREMENT
// keeps an id from being given out again after its row is deleted, so a file name built from an id
// stays with one ghost.
constexpr const char* kCreateV1[] = {
    "CREATE TABLE ghosts ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " mapid TEXT NOT NULL, mapname TEXT NOT NULL, nick TEXT NOT NULL, flag TEXT NOT NULL,"
    " type TEXT NOT NULL, time INTEGER NOT NULL, len INTEGER NOT NULL, distance INTEGER NOT NULL,"
    " version TEXT NOT NULL, uploaded_at_ms INTEGER NOT NULL, client_ip TEXT NOT NULL,"
    " ghost_gz BLOB NOT NULL)",
};

// Owns one prepared statement and finalises it on destruction. Copying is barred because two
// owners would finalise the same handle. A null handle is fine to finalise, so an Open that stops
// halfway can still be torn down.
class Statement {
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt_); }
    // Hands sqlite3_prepare_v3 the place to write the handle. Preparing into a Statement that
    // already holds one would overwrite the old handle without finalising it, so prepare once per
    // object.
    sqlite3_stmt*& Raw() { return stmt_; }
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Copies the bytes out, because SQLite's pointer dies with the next step or reset. The blob call
// comes before the size call, so the size belongs to the form just fetched. Taking the length from
// SQLite keeps embedded zero bytes; NULL and zero-length values both become an empty string.
std::string ColumnText(sqlite3_stmt* stmt, int column) {
    const void* data = sqlite3_column_blob(stmt, column);
    int size = sqlite3_column_bytes(stmt, column);
    return data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
}

// Needs a statement that stands on a row and whose select list begins with kMetaColumns, since the
// values are fetched by column position.
GhostMeta ReadMeta(sqlite3_stmt* stmt) {
    return MetaFromColumns([stmt](int column) { return sqlite3_column_int64(stmt, column); },
                           [stmt](int column) { return ColumnText(stmt, column); });
}

// One connection and the statements prepared on it, reused by reset, bind and step. Open must
// succeed before the other methods are called. The connection is opened without SQLite's own
// mutex, so two threads must not use one object at the same time.
class SqliteDatabase final : public GhostDatabase {
public:
    // close_v2 defers the close until the member statements are finalised right after this body.
    explicit SqliteDatabase(const WalLimits& limits) : limits_(limits) {}

    ~SqliteDatabase() override {
        if (checkpoints_ > 0) {
            echo::LogInfo("ghost store: " + std::to_string(checkpoints_) + " log checkpoints between batches, " +
                          std::to_string(checkpointUs_ / 1000) + " ms in all, " +
                          std::to_string(longestCheckpointUs_ / 1000) + " ms at most");
        }
        // A failed open can still leave a handle that has to be closed; db_ is null when SQLite
        // could not allocate one.
        if (db_) sqlite3_close_v2(db_);
    }

    // The order matters: the statements at the end name columns that the migration adds, so they
    // can be prepared only after it. With migrate false the schema must already be there, and no
    // WAL hook is set, so walFrames_ stays 0.
    echo::Result<void> Open(const std::string& path, bool migrate) {
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            return Fail("open " + path);
        }
        sqlite3_busy_timeout(db_, limits_.busyTimeoutMs);
        if (auto r = Exec("PRAGMA journal_mode=WAL"); !r) return r;
        // Unlike the WAL mode, which is stored in the database file, this setting and foreign_keys
        // belong to the connection and must be set at each open.
        if (auto r = Exec("PRAGMA synchronous=FULL"); !r) return r;
        if (auto r = Exec("PRAGMA foreign_keys=ON"); !r) return r;
        if (migrate) {
            if (auto r = Migrate(); !r) return r;
            // Commits only append to the WAL; AfterCommit copies it into the database file.
            if (auto r = Exec("PRAGMA wal_autocheckpoint=0"); !r) return r;
            // A log that readers made grow (up to the cap) shrinks back when it next starts afresh.
            const int64_t limitBytes = 4 * limits_.checkpointFrames * 4096;
            // With checkpointFrames at 1000 this gives 4 * 1000 * 4096 = 16384000 bytes.
            const std::string limit = "PRAGMA journal_size_limit=" + std::to_string(limitBytes);
            if (auto r = Exec(limit.c_str()); !r) return r;
            sqlite3_wal_hook(db_, &SqliteDatabase::OnWalCommit, this);
        }
        if (auto r =
                Prepare(scan_, std::string("SELECT ") + kMetaColumns + " FROM ghosts WHERE id > ?1 ORDER BY id DESC");
            !r)
            return r;
        // The blob follows the metadata columns, which is where LoadFile looks for it
        // (kGzipColumn). metaById_ leaves it out, so listing metadata does not read the ghosts
        // themselves.
        if (auto r = Prepare(byId_, std::string("SELECT ") + kMetaColumns + ", ghost_gz FROM ghosts WHERE id = ?1"); !r)
            return r;
        if (auto r = Prepare(metaById_, std::string("SELECT ") + kMetaColumns + " FROM ghosts WHERE id = ?1"); !r)
            return r;
        // max() over an empty table is NULL; coalesce turns that into 0, so MaxId gets a usable
        // row either way.
        if (auto r = Prepare(maxId_, "SELECT coalesce(max(id), 0) FROM ghosts"); !r) return r;
        // The parameter numbers match the bind calls in InsertBatch, so a new column has to be
        // added in both. ON CONFLICT (run_id) needs a unique index on that column; without one
        // this prepare fails.
        if (auto r = Prepare(insert_,
                             "INSERT INTO ghosts (mapid, mapname, nick, flag, type, time, len, distance,"
                             " version, uploaded_at_ms, client_ip, ghost_gz, player_hash, level_version, run_id,"
                             " verified, reason, death_cx, death_cz, reach_m)"
                             " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17,"
                             " ?18, ?19, ?20)"
                             " ON CONFLICT (run_id) DO NOTHING");
            !r)
            return r;
        if (auto r = Prepare(byRunId_, std::string("SELECT ") + kMetaColumns + " FROM ghosts WHERE run_id = ?1"); !r)
            return r;
        if (auto r = Prepare(board_, kBoardQuery); !r) return r;
        if (auto r = Prepare(deathCells_, kDeathCellsQuery); !r) return r;
        if (auto r = Prepare(deathReach_, kDeathReachQuery); !r) return r;
        return echo::Ok();
    }

    // Stores the rows in one transaction, all or none, and writes the new ids into them. The ids
    // count only once this returns Ok: after a rollback, rows handled earlier still carry the ids
    // they were given.
    echo::Result<void> InsertBatch(const std::vector<GhostRow*>& rows, const CommitCheck& beforeCommit) override {
        // IMMEDIATE takes the write lock now, so waiting for another writer happens here and not
        // in the middle of the batch.
        if (auto r = Exec("BEGIN IMMEDIATE"); !r) return r;
        for (GhostRow* row : rows) {
            sqlite3_stmt* s = insert_.get();
            sqlite3_reset(s);
            // Parameters 15, 18 and 19 are bound only for some rows. Without clearing, a row
            // without a run id would inherit the previous row's id and be taken for its duplicate.
            sqlite3_clear_bindings(s);
            const GhostMeta& m = row->meta;
            BindText(s, 1, m.mapid);
            BindText(s, 2, m.mapname);
            BindText(s, 3, m.nick);
            BindText(s, 4, m.flag);
            BindText(s, 5, m.type);
            sqlite3_bind_int(s, 6, m.time);
            sqlite3_bind_int(s, 7, m.len);
            sqlite3_bind_int(s, 8, m.distance);
            BindText(s, 9, m.version);
            sqlite3_bind_int64(s, 10, m.uploadedAtMs);
            BindText(s, 11, row->clientIp);
            // SQLITE_STATIC makes SQLite read the bytes in place, without a copy, so the row must
            // stay unchanged until its step is done.
            sqlite3_bind_blob64(s, 12, row->gzip.data(), row->gzip.size(), SQLITE_STATIC);
            BindText(s, 13, m.playerHash);
            BindText(s, 14, m.levelVersion);
            if (!m.runId.empty()) BindText(s, 15, m.runId);  // else NULL: runs without an id never clash
            sqlite3_bind_int(s, 16, m.verified ? 1 : 0);
            BindText(s, 17, m.reason);
            if (row->hasDeath) {  // else NULL: no place on the death map
                sqlite3_bind_int(s, 18, row->deathCellX);
                sqlite3_bind_int(s, 19, row->deathCellZ);
            }
            sqlite3_bind_int(s, 20, row->reachMetres);
            int rc = sqlite3_step(s);
            sqlite3_reset(s);
            if (rc != SQLITE_DONE) {
                // The message is built before the rollback, which would replace the connection's
                // last error.
                auto error = Fail("insert ghost");
                (void)Exec("ROLLBACK");
                return error;
            }
            // No change means the run id was already stored, perhaps by an earlier row of this
            // batch. If two rows share a run id and the first gets id 7, the second changes
            // nothing, reads back id 7 and is marked duplicate.
            if (sqlite3_changes(db_) == 0) {
                if (auto r = ReadByRunId(*row); !r) {
                    (void)Exec("ROLLBACK");
                    return r;
                }
                continue;
            }
            // Valid only after a real insert: a skipped one leaves the previous row's id here,
            // which is why duplicates leave the loop body above.
            row->meta.id = sqlite3_last_insert_rowid(db_);
            row->meta.filename = GhostFileName(row->meta.id);
        }
        // Asked with the rows in place and the write lock held; a false answer drops the whole
        // batch. An empty function means there is no check.
        if (beforeCommit && !beforeCommit()) {
            (void)Exec("ROLLBACK");
            return echo::Error{"sqlite: refused before its commit"};
        }
        // A failed COMMIT can leave the transaction open, and the next BEGIN would then fail,
        // hence the rollback.
        if (auto r = Exec("COMMIT"); !r) {
            (void)Exec("ROLLBACK");
            return r;
        }
        return echo::Ok();
    }

    // Visits the ghosts with an id above afterId, newest first; afterId itself is left out. The
    // visitor runs while scan_ is still stepping, so it must not start another scan on this
    // object.
    echo::Result<void> ScanMeta(int64_t afterId, const MetaVisitor& visit) override {
        sqlite3_stmt* s = scan_.get();
        sqlite3_reset(s);
        sqlite3_bind_int64(s, 1, afterId);
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) visit(ReadMeta(s));
        // Resetting ends the read. Left open, its snapshot would hold old pages and keep the log
        // from starting afresh.
        sqlite3_reset(s);
        if (rc != SQLITE_DONE) return Fail("scan ghosts");
        return echo::Ok();
    }

    // Visits in the order of ids. An id without a row is skipped silently, and one listed twice is
    // visited twice.
    echo::Result<void> LoadMeta(const std::vector<int64_t>& ids, const MetaVisitor& visit) override {
        sqlite3_stmt* s = metaById_.get();
        for (int64_t id : ids) {
            sqlite3_reset(s);
            sqlite3_bind_int64(s, 1, id);
            int rc = sqlite3_step(s);
            if (rc == SQLITE_ROW) visit(ReadMeta(s));
            sqlite3_reset(s);
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) return Fail("load ghost metadata");
        }
        return echo::Ok();
    }

    // An unknown id is no error: it gives Ok with an empty optional, so callers can tell a missing
    // ghost from a failed read.
    echo::Result<std::optional<GhostFile>> LoadFile(int64_t id) override {
        sqlite3_stmt* s = byId_.get();
        sqlite3_reset(s);
        sqlite3_bind_int64(s, 1, id);
        int rc = sqlite3_step(s);
        if (rc == SQLITE_DONE) {
            sqlite3_reset(s);
            return std::optional<GhostFile>();
        }
        if (rc != SQLITE_ROW) {
            auto error = Fail("load ghost");
            sqlite3_reset(s);
            return error.error();
        }
        GhostFile file;
        file.meta = ReadMeta(s);
        // The bytes are copied out before the reset frees SQLite's buffer; the shared pointer then
        // lets holders pass them on without another copy.
        file.gzip = std::make_shared<const std::string>(ColumnText(s, kGzipColumn));
        sqlite3_reset(s);
        return std::optional<GhostFile>(std::move(file));
    }

    // Passes on the rows in the order kBoardQuery yields them; the column numbers below follow its
    // select list. An error can come after some rows were already visited.
    echo::Result<void> LoadBoard(const std::string& mapid, const std::string& levelVersion,
                                 const std::function<void(BoardRow&&)>& visit) override {
        sqlite3_stmt* s = board_.get();
        sqlite3_reset(s);
        BindText(s, 1, mapid);
        BindText(s, 2, levelVersion);
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            BoardRow row;
            row.id = sqlite3_column_int64(s, 0);
            row.playerHash = ColumnText(s, 1);
            row.time = sqlite3_column_int(s, 2);
            row.nick = ColumnText(s, 3);
            row.flag = ColumnText(s, 4);
            visit(std::move(row));
        }
        sqlite3_reset(s);
        if (rc != SQLITE_DONE) return Fail("read board");
        return echo::Ok();
    }

    // Runs two queries with the same two parameters and tells their rows apart by the statement's
    // address. Cells arrive as x, z and a count, and runs adds up those counts: cells of 3 and 2
    // make 5. If either query fails, no partial map is returned.
    echo::Result<DeathMap> LoadDeaths(const std::string& mapid, const std::string& levelVersion) override {
        DeathMap map;
        for (Statement* statement : {&deathCells_, &deathReach_}) {
            sqlite3_stmt* s = statement->get();
            sqlite3_reset(s);
            BindText(s, 1, mapid);
            BindText(s, 2, levelVersion);
            int rc;
            while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
                if (statement == &deathCells_) {
                    map.cells.push_back(
                        {sqlite3_column_int(s, 0), sqlite3_column_int(s, 1), sqlite3_column_int64(s, 2)});
                    map.runs += sqlite3_column_int64(s, 2);
                } else {
                    map.reach.emplace_back(sqlite3_column_int(s, 0), sqlite3_column_int64(s, 1));
                }
            }
            sqlite3_reset(s);
            if (rc != SQLITE_DONE) return Fail("read the death map").error();
        }
        return map;
    }

    echo::Result<int64_t> MaxId() override {
        sqlite3_stmt* s = maxId_.get();
        sqlite3_reset(s);
        int rc = sqlite3_step(s);
        int64_t id = rc == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
        sqlite3_reset(s);
        if (rc != SQLITE_ROW) return Fail("read max id").error();
        return id;
    }

    // Call on the writer's connection, outside a transaction, once a commit is done. With
    // checkpointFrames 1000 and capFrames 4000, a log of 999 pages is left alone, 1000 gets a
    // PASSIVE checkpoint and 4000 a RESTART.
    void AfterCommit() override {
        if (walFrames_ < limits_.checkpointFrames) return;
        // As the writer copies, nothing is added meanwhile: PASSIVE copies it all unless a reader
        // still uses old pages, and the next commit starts the log afresh. Past the cap RESTART
        // also waits for such readers (busy timeout), so the log stays bounded.
        const bool cap = walFrames_ >= limits_.capFrames;
        const auto start = std::chrono::steady_clock::now();
        int logFrames = 0, copied = 0;
        const int rc = sqlite3_wal_checkpoint_v2(
            db_, nullptr, cap ? SQLITE_CHECKPOINT_RESTART : SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied);
        const int64_t us =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
        // Attempts that failed or copied only part of the log are counted and timed too.
        ++checkpoints_;
        checkpointUs_ += us;
        longestCheckpointUs_ = std::max(longestCheckpointUs_, us);
        // PASSIVE reports OK even when a reader stopped it partway, so the two counts are compared
        // as well. After a partial copy walFrames_ keeps its value, and the next call tries again.
        if (rc == SQLITE_OK && copied == logFrames) {
            walFrames_ = 0;  // until the next commit says how long the log is
        } else if (rc != SQLITE_OK && rc != SQLITE_BUSY) {
            // No commit is lost by this: the pages stay in the log.
            echo::LogWarning("ghost store: checkpoint at " + std::to_string(walFrames_) +
                             " log pages failed: " + sqlite3_errmsg(db_));
        } else if (cap) {
            echo::LogWarning("ghost store: the log passed " + std::to_string(limits_.capFrames) +
                             " pages and readers still hold old ones");
        }
    }

private:
    // The ghost stored before under row's run id (inside the writer's transaction).
    echo::Result<void> ReadByRunId(GhostRow& row) {
        sqlite3_stmt* s = byRunId_.get();
        sqlite3_reset(s);
        BindText(s, 1, row.meta.runId);
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) {
            // Replaces the uploaded metadata with the stored one, id included, so the caller can
            // answer with the first upload. The row's gzip and client address stay those of the
            // new upload.
            row.meta = ReadMeta(s);
            row.duplicate = true;
        }
        sqlite3_reset(s);
        // No row counts as an error here, because the insert was skipped for the very reason that
        // one exists.
        if (rc != SQLITE_ROW) return Fail("read the ghost of run " + row.meta.runId);
        return echo::Ok();
    }

    // Reads the connection's last error, so call it before anything else runs on db_.
    echo::Result<void> Fail(const std::string& what) {
        std::string message = "sqlite: " + what + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
        return echo::Error{message};
    }

    echo::Result<void> Exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            std::string message = std::string("sqlite: ") + sql + ": " + (error ? error : "?");
            sqlite3_free(error);
            return echo::Error{message};
        }
        return echo::Ok();
    }

    // SQLite keeps its own copy of the SQL, so a temporary string will do. The persistent flag
    // tells it that the statement will be kept for long.
    echo::Result<void> Prepare(Statement& statement, const std::string& sql) {
        if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement.Raw(), nullptr) !=
            SQLITE_OK) {
            return Fail("prepare");
        }
        return echo::Ok();
    }

    // Binds without copying: text must outlive the step, and a reused statement has to be bound
    // again before it is stepped. An empty string is stored as empty text and not as NULL, so
    // InsertBatch leaves a parameter unbound where it wants NULL.
    static void BindText(sqlite3_stmt* s, int index, const std::string& text) {
        sqlite3_bind_text64(s, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
    }

    // An empty table reads as version 0, which is a new database. The statement is finalised on
    // return, so no read is open while the schema steps run.
    echo::Result<int> ReadVersion() {
        Statement s;
        if (auto r = Prepare(s, "SELECT version FROM schema_version"); !r) return r.error();
        int rc = sqlite3_step(s.get());
        if (rc == SQLITE_ROW) return sqlite3_column_int(s.get(), 0);
        if (rc == SQLITE_DONE) return 0;
        return Fail("read schema version").error();
    }

    // SQLite's schema changes are transactional, so a failed step leaves the old schema and
    // version in place. Taking the write lock before reading the version makes a second process
    // that starts meanwhile wait, then see the finished schema.
    echo::Result<void> Migrate() {
        if (auto r = Exec("BEGIN IMMEDIATE"); !r) return r;
        auto result = MigrateInTransaction();
        if (!result) {
            (void)Exec("ROLLBACK");
            return result;
        }
        return Exec("COMMIT");
    }

    // Each step checks the version read at the start, so they run in sequence: version 0 goes
    // through all three, version 2 only through the last. A new step needs its own block here and
    // a higher kSchemaVersion.
    echo::Result<void> MigrateInTransaction() {
        if (auto r = Exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)"); !r) return r;
        auto version = ReadVersion();
        if (!version) return version.error();
        if (*version > kSchemaVersion) {
            return echo::Error{"sqlite: database schema version " + std::to_string(*version) +
                               " is newer than this ghostd understands (" + std::to_string(kSchemaVersion) + ")"};
        }
        if (*version < 1) {
            for (const char* sql : kCreateV1) {
                if (auto r = Exec(sql); !r) return r;
            }
            echo::LogInfo("ghost store: created schema version 1");
        }
        if (*version < 2) {
            for (const char* sql : kMigrateToV2) {
                if (auto r = Exec(sql); !r) return r;
            }
            echo::LogInfo("ghost store: migrated the schema to version 2");
        }
        if (*version < 3) {
            for (const char* sql : kMigrateToV3) {
                if (auto r = Exec(sql); !r) return r;
            }
            echo::LogInfo("ghost store: migrated the schema to version 3");
        }
        if (*version == kSchemaVersion) return echo::Ok();
        // The table holds a single row, so the old version is deleted before the new one is
        // written.
        if (auto r = Exec("DELETE FROM schema_version"); !r) return r;
        Statement s;
        if (auto r = Prepare(s, "INSERT INTO schema_version (version) VALUES (?1)"); !r) return r;
        sqlite3_bind_int(s.get(), 1, kSchemaVersion);
        if (sqlite3_step(s.get()) != SQLITE_DONE) return Fail("write schema version");
        return echo::Ok();
    }

    // SQLite calls this after a commit on this connection, with the log's whole length in pages.
    // It only notes the number, as it still runs within the commit; AfterCommit does the copying.
    // A code other than SQLITE_OK would make the committed statement report an error.
    static int OnWalCommit(void* self, sqlite3*, const char*, int frames) {
        static_cast<SqliteDatabase*>(self)->walFrames_ = frames;
        return SQLITE_OK;
    }

    WalLimits limits_;
    sqlite3* db_ = nullptr;
    int64_t walFrames_ = 0;  // log length after the last commit (the WAL hook)
    int64_t checkpoints_ = 0, checkpointUs_ = 0, longestCheckpointUs_ = 0;
    Statement insert_, scan_, byId_, metaById_, maxId_, byRunId_, board_, deathCells_, deathReach_;
};

}  // namespace

// When Open fails, the half-opened object is destroyed here, which closes its connection, and the
// caller gets just the error.
echo::Result<std::unique_ptr<GhostDatabase>> OpenSqliteDatabase(const std::string& path, bool migrate,
                                                                const WalLimits& limits) {
    auto db = std::make_unique<SqliteDatabase>(limits);
    if (auto r = db->Open(path, migrate); !r) return r.error();
    return std::unique_ptr<GhostDatabase>(std::move(db));
}

// The name is derived from the id, 42 giving "42.json", so the insert stores no name of its own.
std::string GhostFileName(int64_t id) {
    return std::to_string(id) + ".json";
}

}  // namespace ghostd
