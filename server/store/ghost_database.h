#pragma once
// One connection to the ghost database; the SQLite and PostgreSQL backends implement it. A
// connection is used by one thread at a time (the store keeps a writer and a pool of readers).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/store/ghost_store.h"

namespace ghostd {

/// One ghost on its way into the database: metadata (id filled by InsertBatch) and its gzip bytes.
struct GhostRow {
    GhostMeta meta;
    std::string clientIp;
    std::string gzip;
    bool duplicate = false;  // set by InsertBatch: its run_id was stored before, meta is that ghost's
    // A verified fail's death map cell (NULL in the database otherwise) and the run's reach.
    bool hasDeath = false;
    int32_t deathCellX = 0, deathCellZ = 0;
    int32_t reachMetres = 0;
};

/// When SQLite's writer copies its write-ahead log into the database file (4 KB pages).
struct WalLimits {
    int64_t checkpointFrames = 1000;  // past this, after each commit, without waiting for readers
    int64_t capFrames = 16384;        // past this also waiting (busy timeout) until no reader holds old pages
    int busyTimeoutMs = 10000;        // how long a call waits for a lock another connection holds
};

/// Asked right before a batch's commit is sent; false rolls the batch back instead.
using CommitCheck = std::function<bool()>;

/// Called once per ghost by the scans, metadata only.
using MetaVisitor = std::function<void(GhostMeta&&)>;

/// A connection to the ghost database.
class GhostDatabase {
public:
    virtual ~GhostDatabase() = default;
    /// Writes the rows in one transaction, durably; on success each row's meta.id is set. A row
    /// whose run id is stored already is not written: its meta becomes the stored ghost's and
    /// duplicate is set. Run ids within one call must differ.
    /// beforeCommit (when given) is asked right before the commit is sent; when it says no, the
    /// rows are rolled back and an error returned.
    virtual echo::Result<void> InsertBatch(const std::vector<GhostRow*>& rows, const CommitCheck& beforeCommit) = 0;
    /// Visits every ghost with an id above afterId, newest (highest id) first.
    virtual echo::Result<void> ScanMeta(int64_t afterId, const MetaVisitor& visit) = 0;
    /// Visits the ghosts among ids that exist, in any order.
    virtual echo::Result<void> LoadMeta(const std::vector<int64_t>& ids, const MetaVisitor& visit) = 0;
    /// The stored ghost with this id, or nullopt.
    virtual echo::Result<std::optional<GhostFile>> LoadFile(int64_t id) = 0;
    /// Visits a level version's board rows, best first.
    virtual echo::Result<void> LoadBoard(const std::string& mapid, const std::string& levelVersion,
                                         const std::function<void(BoardRow&&)>& visit) = 0;
    /// A level version's death map: verified fails counted by cell, by tens of metres reached.
    virtual echo::Result<DeathMap> LoadDeaths(const std::string& mapid, const std::string& levelVersion) = 0;
    /// The highest stored id (0 when empty).
    virtual echo::Result<int64_t> MaxId() = 0;
    /// True when the connection is down, so the outcome of a failed InsertBatch is unknown (it may
    /// have committed) and writing the rows again could store them twice.
    virtual bool Broken() const { return false; }
    /// True after a failed InsertBatch whose outcome is unknown: its commit was asked for but no
    /// answer came (it may have committed, or may still).
    virtual bool InDoubt() const { return false; }
    /// Housekeeping of the writer between batches, after their callers were answered: on SQLite
    /// it copies the write-ahead log into the database file once the log is long, so that the next
    /// commit starts it afresh and it stays bounded. Nothing to do elsewhere.
    virtual void AfterCommit() {}
};

/// The schema version this build writes and understands.
inline constexpr int kSchemaVersion = 3;

/// Opens a SQLite connection; the writer (migrate = true) creates or migrates the schema and
/// checkpoints in AfterCommit() within limits, never inside a commit.
echo::Result<std::unique_ptr<GhostDatabase>> OpenSqliteDatabase(const std::string& path, bool migrate,
                                                                const WalLimits& limits = {});
/// Opens a PostgreSQL connection; migrate = true creates or migrates the schema. Every call on it
/// waits at most timeoutSeconds for the server (then the connection is dropped and reopened).
echo::Result<std::unique_ptr<GhostDatabase>> OpenPostgresDatabase(const std::string& url, bool migrate,
                                                                  double timeoutSeconds = 10);

/// The columns the metadata queries select, in the order MetaFromColumns reads them.
inline constexpr const char* kMetaColumns =
    "id, mapid, mapname, nick, flag, type, time, len, distance, version, uploaded_at_ms, player_hash, level_version,"
    " run_id, verified, reason";
/// The column number of the gzip bytes when selected right after kMetaColumns.
inline constexpr int kGzipColumn = 16;

/// Schema version 2, the same text on both databases: who ran, on which level version, whether
/// the run checked out, and the run's own id (unique, so a resent upload is stored once).
inline constexpr const char* kMigrateToV2[] = {
    "ALTER TABLE ghosts ADD COLUMN player_hash TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE ghosts ADD COLUMN level_version TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE ghosts ADD COLUMN run_id TEXT",
    "ALTER TABLE ghosts ADD COLUMN verified INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE ghosts ADD COLUMN reason TEXT NOT NULL DEFAULT ''",
    "CREATE UNIQUE INDEX ghosts_run_id ON ghosts (run_id)",
    "CREATE INDEX ghosts_board ON ghosts (mapid, level_version, verified, type, player_hash, time, id)",
    "CREATE INDEX ghosts_player ON ghosts (mapid, player_hash, id)",
};

/// Schema version 3: where a verified failed run ended, as a death map cell, and how far it got.
inline constexpr const char* kMigrateToV3[] = {
    "ALTER TABLE ghosts ADD COLUMN death_cx INTEGER",
    "ALTER TABLE ghosts ADD COLUMN death_cz INTEGER",
    "ALTER TABLE ghosts ADD COLUMN reach_m INTEGER NOT NULL DEFAULT 0",
};

/// A level version's death cells ($1 mapid, $2 level version): cell x, cell z, count.
inline constexpr const char* kDeathCellsQuery =
    "SELECT death_cx, death_cz, count(*) FROM ghosts WHERE mapid = $1 AND level_version = $2 AND verified = 1"
    " AND type = 'fail' AND death_cx IS NOT NULL GROUP BY death_cx, death_cz ORDER BY death_cx, death_cz";
/// How far a level version's verified fails got, by tens of metres: bucket, count.
inline constexpr const char* kDeathReachQuery =
    "SELECT reach_m / 10, count(*) FROM ghosts WHERE mapid = $1 AND level_version = $2 AND verified = 1"
    " AND type = 'fail' AND death_cx IS NOT NULL GROUP BY reach_m / 10 ORDER BY reach_m / 10";

/// A level version's board ($1 mapid, $2 level version): per player the best verified success
/// (the earlier run among equal times) with the player's newest nickname and flag on the level.
/// Both databases read $1 and $2 as the first and second parameter.
inline constexpr const char* kBoardQuery =
    "SELECT b.id, b.player_hash, b.time, n.nick, n.flag FROM"
    " (SELECT id, player_hash, time, ROW_NUMBER() OVER (PARTITION BY player_hash ORDER BY time, id) AS k"
    "  FROM ghosts WHERE mapid = $1 AND level_version = $2 AND verified = 1 AND type = 'success'"
    "  AND player_hash <> '') b"
    " JOIN (SELECT player_hash, nick, flag, ROW_NUMBER() OVER (PARTITION BY player_hash ORDER BY id DESC) AS k"
    "  FROM ghosts WHERE mapid = $1 AND player_hash <> '') n"
    " ON n.player_hash = b.player_hash AND n.k = 1"
    " WHERE b.k = 1 ORDER BY b.time, b.id";

/// The metadata of one selected kMetaColumns row; integer(i) and text(i) read column i.
template <class Integer, class Text>
GhostMeta MetaFromColumns(const Integer& integer, const Text& text) {
    GhostMeta meta;
    meta.id = integer(0);
    meta.mapid = text(1);
    meta.mapname = text(2);
    meta.nick = text(3);
    meta.flag = text(4);
    meta.type = text(5);
    meta.time = static_cast<int32_t>(integer(6));
    meta.len = static_cast<int32_t>(integer(7));
    meta.distance = static_cast<int32_t>(integer(8));
    meta.version = text(9);
    meta.uploadedAtMs = integer(10);
    meta.playerHash = text(11);
    meta.levelVersion = text(12);
    meta.runId = text(13);
    meta.verified = integer(14) != 0;
    meta.reason = text(15);
    meta.filename = GhostFileName(meta.id);
    return meta;
}

}  // namespace ghostd
