#pragma once
// The ghost store: every accepted upload kept durably (SQLite file or PostgreSQL), the cached ghost
// list, stored ghost files through a byte-capped cache, and uniformly random ghosts per level.
// Durability: SQLite runs in WAL mode with synchronous=FULL, so every commit fsyncs the WAL and an
// Insert that returned survives kill -9 and power loss; PostgreSQL commits with the server's
// synchronous_commit (on by default). Concurrent inserts share one commit (one writer thread).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"
#include "server/model/new_ghost.h"

namespace ghostd {

/// What the list and the random-ghost answer need of one stored ghost.
struct GhostMeta {
    int64_t id = 0;
    std::string mapid, mapname, nick, flag, type;
    int32_t time = 0, len = 0, distance = 0;
    std::string version;
    int64_t uploadedAtMs = 0;  // unix epoch milliseconds (UTC)
    std::string filename;      // "<id>.json"; the store fills it from the id, never from a request
    std::string playerHash;    // SHA-256 of the uploader's player key; never served
    std::string levelVersion;  // geometry hash of the level the run was played on
    std::string runId;         // the game's name for the run ("" when none)
    bool verified = false;     // passed every check against the level's facts
    std::string reason;        // why not verified
};

/// One player's line on a level's board: their best verified success (the earliest of equal times).
struct BoardRow {
    int64_t id = 0;  // the ghost of the best run
    std::string playerHash;
    std::string nick, flag;  // the player's newest on this level
    int32_t time = 0;        // milliseconds
};

/// A level's board, best first (time, then the earlier run).
using Board = std::vector<BoardRow>;

/// Where failed runs of a level ended: counts per grid cell.
struct DeathCell {
    int32_t x = 0, z = 0;  // cell index: floor(position / cell size)
    int64_t n = 0;
};

/// A level version's death map: the cells where verified failed runs ended, and how far runs got.
struct DeathMap {
    std::vector<DeathCell> cells;                    // by x, then z
    std::vector<std::pair<int32_t, int64_t>> reach;  // (tens of metres reached, runs), ascending
    int64_t runs = 0;                                // the failed runs counted
};

/// A stored ghost text with its metadata.
struct GhostFile {
    GhostMeta meta;
    std::shared_ptr<const std::string> gzip;  // gzip bytes of the ghost text, as stored
};

/// The cached selection served as the ghost list.
struct ListSnapshot {
    uint64_t version = 0;            // changes whenever the selection changes
    std::vector<GhostMeta> ghosts;   // per level: newest successes (perMap), then fails where fewer;
                                     // newest first; capped
    std::vector<std::string> nicks;  // distinct recent uploader nicks, newest first
};

/// How to open a store; defaults suit the embedded single-machine service.
struct StoreOptions {
    std::string sqlitePath;   // used when postgresUrl is empty
    std::string postgresUrl;  // "postgresql://..." selects PostgreSQL
    int perMap = 20, totalCap = 500, nickCount = 50;
    size_t fileCacheBytes = 64 << 20;     // in-memory LRU of gzip blobs
    double refreshSeconds = 1.0;          // how often to look for ghosts other instances or processes added; 0 = never
    uint64_t randomSeed = 0;              // seed of the random-ghost pick; 0 seeds from the system
    size_t maxBatch = 256;                // most uploads one commit carries
    size_t walCheckpointBytes = 4 << 20;  // SQLite: the writer copies its log into the file past this ...
    size_t walCapBytes = 64 << 20;        // ... and past this also waits for readers of old pages
    double dbTimeoutSeconds = 10;         // every database call waits at most this long
};

/// How an InsertAsync error begins when the outcome is unknown: the commit was sent and no answer
/// came, so the upload may be stored (now or later). Never answer such an upload as "not stored".
inline constexpr std::string_view kOutcomeUnknown = "ghost store: outcome unknown: ";

/// The durable ghost store; every method is thread-safe.
class GhostStore {
public:
    /// Opens (creating or migrating the schema) the database chosen by the options.
    static echo::Result<std::unique_ptr<GhostStore>> Open(const StoreOptions& options);
    virtual ~GhostStore();

    /// Called once with the outcome of InsertAsync, on the store's writer thread after the commit.
    using InsertDone = std::function<void(echo::Result<GhostMeta>)>;

    /// Stores one upload durably; returns after the commit (concurrent calls may share one commit).
    virtual echo::Result<GhostMeta> Insert(NewGhost ghost) = 0;
    /// Like Insert without blocking the caller: done runs after the commit (or with the error). The
    /// caller compresses here; done must be quick and must not throw (hand the answer to the
    /// caller's own thread).
    virtual void InsertAsync(NewGhost ghost, InsertDone done) = 0;
    /// The cached list; rebuilt after inserts and when other instances added ghosts. Cheap.
    virtual std::shared_ptr<const ListSnapshot> List() = 0;
    /// The version of the list List() returns now; cheaper than List() (no lock).
    virtual uint64_t ListVersion() {
        auto list = List();
        return list ? list->version : 0;
    }
    /// The board of a level version (cached until a ghost is added); empty when no one finished.
    virtual echo::Result<std::shared_ptr<const Board>> LevelBoard(const std::string& mapid,
                                                                  const std::string& levelVersion) = 0;
    /// The death map of a level version (cached until a ghost is added).
    virtual echo::Result<std::shared_ptr<const DeathMap>> LevelDeaths(const std::string& mapid,
                                                                      const std::string& levelVersion) = 0;
    /// The metadata of one stored ghost; nullopt when absent.
    virtual echo::Result<std::optional<GhostMeta>> Meta(int64_t id) = 0;
    /// A stored ghost by its id (from "<id>.json"); nullopt when absent.
    virtual echo::Result<std::optional<GhostFile>> File(int64_t id) = 0;
    /// The stored ghost with this id when it is in memory now (never touches the database).
    virtual std::optional<GhostFile> CachedFile(int64_t /*id*/) { return std::nullopt; }
    /// A uniformly random ghost of the level: over its successes, or over all its ghosts when none
    /// succeeded.
    virtual echo::Result<std::optional<GhostFile>> Random(const std::string& mapid) = 0;
    /// Number of stored ghosts known to this instance.
    virtual int64_t Count() = 0;
    /// Looks now for ghosts other instances or processes added (also done every refreshSeconds).
    virtual echo::Result<void> Refresh() = 0;
    /// Flushes and closes the database cleanly; further calls fail.
    virtual void Close() = 0;
};

/// "<id>.json", the server-made file name of a ghost.
std::string GhostFileName(int64_t id);

/// The gzip (RFC 1952) bytes of text, compressed once (level 1; libdeflate when built with it, else
/// zlib).
echo::Result<std::string> GzipCompress(const std::string& text);
/// The text inside gzip bytes; an error when they are not valid gzip.
echo::Result<std::string> GzipDecompress(const std::string& gzip);
/// Like GzipDecompress, but stops as soon as the text would pass maxBytes: then an error with
/// *tooLarge set (a compressed upload never inflates past the body limit in memory).
echo::Result<std::string> GzipDecompress(const std::string& gzip, size_t maxBytes, bool* tooLarge);

}  // namespace ghostd
