#pragma once
// One connection to the ghost database; the SQLite and PostgreSQL backends implement it. A
// connection is used by one thread at a time (the store keeps a writer and a pool of readers).

#include <chrono>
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

/// How far one checkpoint pass got: frames in the log and frames of it now in the database file.
struct CheckpointPass {
    int64_t logFrames = 0;
    int64_t copiedFrames = 0;
    bool busy = false;  // another checkpoint ran, or a reader still used old pages
};

/// Sizes that keep SQLite's write-ahead log bounded while uploads stream in (the store applies them).
struct WalLimits {
    int64_t rewindFrames = 16384;  // once the log is this long (4 KB pages), the writer rewinds it
    int64_t finishFrames = 512;    // ... when at most this much is left to copy (a short pause)
    int64_t capFrames = 32768;     // past this the writer waits for a full copy and a rewind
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
    /// Frames in the write-ahead log after the last commit (SQLite's WAL); 0 elsewhere. Writer only.
    virtual int64_t LogFrames() const { return 0; }
    /// Copies committed log pages into the database file without holding up the writer (SQLite's
    /// WAL), from a connection of its own; says how far it got. Nothing to do elsewhere.
    virtual echo::Result<CheckpointPass> Checkpoint() { return CheckpointPass{}; }
    /// The writer, between batches, copies what is left of the log (SQLite's WAL) so that the next
    /// commit starts it afresh; untilRewound also waits for readers of old pages (busy timeout).
    /// Returns the time it took; nothing to do elsewhere. No Checkpoint() may run meanwhile.
    virtual echo::Result<std::chrono::microseconds> FinishLog(bool untilRewound) {
        (void)untilRewound;
        return std::chrono::microseconds(0);
    }
};

/// The schema version this build writes and understands.
inline constexpr int kSchemaVersion = 1;

/// Opens a SQLite connection; the writer (migrate = true) creates or migrates the schema and
/// leaves checkpoints to a Checkpoint() caller on another connection, within limits.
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
