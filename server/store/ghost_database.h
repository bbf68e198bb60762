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
};

/// When SQLite's writer copies its write-ahead log into the database file (4 KB pages).
struct WalLimits {
    int64_t checkpointFrames = 1000;  // past this, after each commit, without waiting for readers
    int64_t capFrames = 16384;        // past this also waiting (busy timeout) until no reader holds old pages
};

/// Called once per ghost by the scans, metadata only.
using MetaVisitor = std::function<void(GhostMeta&&)>;

/// A connection to the ghost database.
class GhostDatabase {
public:
    virtual ~GhostDatabase() = default;
    /// Writes the rows in one transaction, durably; on success each row's meta.id is set.
    virtual echo::Result<void> InsertBatch(const std::vector<GhostRow*>& rows) = 0;
    /// Visits every ghost with an id above afterId, newest (highest id) first.
    virtual echo::Result<void> ScanMeta(int64_t afterId, const MetaVisitor& visit) = 0;
    /// Visits the ghosts among ids that exist, in any order.
    virtual echo::Result<void> LoadMeta(const std::vector<int64_t>& ids, const MetaVisitor& visit) = 0;
    /// The stored ghost with this id, or nullopt.
    virtual echo::Result<std::optional<GhostFile>> LoadFile(int64_t id) = 0;
    /// The highest stored id (0 when empty).
    virtual echo::Result<int64_t> MaxId() = 0;
    /// True when the connection is down, so the outcome of a failed InsertBatch is unknown (it may
    /// have committed) and writing the rows again could store them twice.
    virtual bool Broken() const { return false; }
    /// Housekeeping of the writer between batches, after their callers were answered: on SQLite
    /// it copies the write-ahead log into the database file once the log is long, so that the next
    /// commit starts it afresh and it stays bounded. Nothing to do elsewhere.
    virtual void AfterCommit() {}
};

/// The schema version this build writes and understands.
inline constexpr int kSchemaVersion = 1;

/// Opens a SQLite connection; the writer (migrate = true) creates or migrates the schema and
/// checkpoints in AfterCommit() within limits, never inside a commit.
echo::Result<std::unique_ptr<GhostDatabase>> OpenSqliteDatabase(const std::string& path, bool migrate,
                                                                const WalLimits& limits = {});
/// Opens a PostgreSQL connection; migrate = true creates or migrates the schema.
echo::Result<std::unique_ptr<GhostDatabase>> OpenPostgresDatabase(const std::string& url, bool migrate);

/// "<id>.json", the server-made file name of a ghost.
std::string GhostFileName(int64_t id);

/// The columns the metadata queries select, in the order MetaFromColumns reads them.
inline constexpr const char* kMetaColumns =
    "id, mapid, mapname, nick, flag, type, time, len, distance, version, uploaded_at_ms";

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
    meta.filename = GhostFileName(meta.id);
    return meta;
}

}  // namespace ghostd
