// The store: one writer thread that batches concurrent uploads into one commit (group commit),
// a small pool of reader connections for files, the in-memory index and the cached list.

#include "server/store/ghost_store.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "platform/base/log.h"
#include "server/store/file_cache.h"
#include "server/store/ghost_database.h"
#include "server/store/ghost_index.h"
#include "server/store/log_throttle.h"

namespace ghostd {
namespace {

using Clock = std::chrono::steady_clock;

// How long an id skipped by another instance's sequence is looked for before it counts as a
// rolled-back insert.
constexpr auto kGapMaxAge = std::chrono::seconds(30);
// Caps the connections AcquireReader opens. The writer's connection and the refresh thread's own
// are not counted, so a store holds at most ten: 8 + 1 + 1.
constexpr size_t kMaxReaders = 8;

// rfind with start position 0 can match only at the beginning, so this is a prefix test that does
// not search the rest of the string.
bool IsPostgresUrl(const std::string& url) {
    return url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0;
}

// Both databases store these as text; PostgreSQL cannot hold a NUL byte or invalid UTF-8, so
// both backends refuse them alike rather than storing one thing on SQLite and failing on the other.
bool IsCleanText(const std::string& text) {
    size_t i = 0, n = text.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == 0) return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The lead byte tells how many continuation bytes follow; 0 marks a byte that cannot start
        // a character (0x80 to 0xC1, 0xF5 and up). For C3 A9, extra is 1, the mask 0x3F >> 1 keeps
        // 0x03, and the loop builds (0x03 << 6) | 0x29 = 0xE9.
        size_t extra = c >= 0xF5 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : 0;
        // i + extra is the index of the character's last byte, so a sequence cut off by the end of
        // the text is refused before the loop reads past it.
        if (extra == 0 || i + extra >= n) return false;
        uint32_t cp = c & (0x3Fu >> extra);
        for (size_t k = 1; k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3Fu);
        }
        // Refuses over-long spellings such as E0 80 80 for 0; two-byte ones were already turned
        // away with the lead bytes C0 and C1. F4 90 80 80 gives 0x110000, past the last code
        // point, and D800 to DFFF are surrogates, which UTF-8 does not allow.
        bool overlong = (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000);
        if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

// Stops at the first bad field and names it in the error. An empty string passes the text check,
// so mapid gets its own test.
echo::Result<void> CheckFields(const NewGhost& g) {
    const std::pair<const char*, const std::string*> fields[] = {
        {"mapid", &g.mapid}, {"mapname", &g.mapname}, {"nick", &g.nick},         {"flag", &g.flag},
        {"type", &g.type},   {"version", &g.version}, {"clientIp", &g.clientIp},
    };
    for (const auto& [name, text] : fields) {
        if (!IsCleanText(*text)) {
            return echo::Error{std::string("ghost store: field ") + name + " holds a NUL byte or invalid UTF-8"};
        }
    }
    if (g.mapid.empty()) return echo::Error{"ghost store: mapid is empty"};
    return echo::Ok();
}

// Wall clock time, because the upload time is stored and must keep its meaning after a restart;
// the steady Clock serves only for measuring durations.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// An upload goes from InsertAsync through queue_ to the writer thread, which stores it, adds it to
// index_, publishes a new list and only then answers. Reads of files, boards and death maps try a
// cache before a pooled connection. The refresh thread brings in ghosts that others wrote to the
// same database. Where two mutexes are held at once, indexMutex_ is taken first, then rngMutex_ or
// versionMutex_; new code must keep that order.
class StoreImpl final : public GhostStore {
public:
    // A randomSeed of 0 takes a seed from random_device; any other value makes the generator's
    // sequence repeatable.
    explicit StoreImpl(const StoreOptions& options)
        : options_(options),
          index_(SelectionLimits{options.perMap, options.totalCap, options.nickCount}),
          files_(options.fileCacheBytes),
          rng_(options.randomSeed ? options.randomSeed : std::random_device{}()) {}

    ~StoreImpl() override { Close(); }

    // Runs once, before the store is shared: it fills the index and the snapshot without locks,
    // which works only while no other thread exists. The migrating writer connection opens first,
    // so connections opened later with migrate = false find the schema in place. The threads start
    // last, so an earlier failure leaves none to stop.
    echo::Result<void> Start() {
        auto writer = OpenConnection(true);
        if (!writer) return writer.error();
        writer_ = std::move(*writer);
        auto loaded = writer_->ScanMeta(0, [&](GhostMeta&& meta) { index_.Add(meta, false); });
        if (!loaded) return loaded;
        // Version 1 is published even for an empty database, so List never returns null once Open
        // has succeeded.
        snapshot_ = std::make_shared<const ListSnapshot>(index_.BuildList(++listVersion_));
        publishedVersion_ = snapshot_->version;
        count_ = index_.Count();
        echo::LogInfo("ghost store: opened " + std::string(postgres_ ? "PostgreSQL" : "SQLite") + " database with " +
                      std::to_string(index_.Count()) + " ghosts");
        writerThread_ = std::thread([this] {
            // Linux takes thread names of at most 15 characters; this one has 13 and
            // ghostd-refresh 14.
            pthread_setname_np(pthread_self(), "ghostd-writer");
            WriterLoop();
        });
        // Also on SQLite: another process (ghostd --import) may add ghosts to a served file.
        if (options_.refreshSeconds > 0) {
            refreshThread_ = std::thread([this] {
                pthread_setname_np(pthread_self(), "ghostd-refresh");
                RefreshLoop();
            });
        }
        return echo::Ok();
    }

    // Blocks until the upload is answered. It must not be called from an InsertDone callback on
    // the writer thread, which would then wait for itself.
    echo::Result<GhostMeta> Insert(NewGhost ghost) override {
        std::promise<echo::Result<GhostMeta>> promise;
        std::future<echo::Result<GhostMeta>> done = promise.get_future();
        InsertAsync(std::move(ghost),
                    [&promise](echo::Result<GhostMeta> result) { promise.set_value(std::move(result)); });
        return done.get();
    }

    // Checking and compressing happen on the caller's thread, which leaves the writer thread free
    // for the database. A failure here, or a closed store, calls done before this returns;
    // otherwise done runs later on the writer thread, where a slow callback holds up the next
    // batch.
    void InsertAsync(NewGhost ghost, InsertDone done) override {
        if (auto checked = CheckFields(ghost); !checked) return done(checked.error());
        auto gzip = GzipCompress(ghost.ghostText);
        if (!gzip) return done(gzip.error());
        auto pending = std::make_unique<Pending>();
        GhostMeta& m = pending->row.meta;
        m.mapid = std::move(ghost.mapid);
        m.mapname = std::move(ghost.mapname);
        m.nick = std::move(ghost.nick);
        m.flag = std::move(ghost.flag);
        m.type = std::move(ghost.type);
        m.time = ghost.time;
        m.len = ghost.len;
        m.distance = ghost.distance;
        m.version = std::move(ghost.version);
        m.playerHash = std::move(ghost.playerHash);
        m.levelVersion = std::move(ghost.levelVersion);
        m.runId = std::move(ghost.runId);
        m.verified = ghost.verified;
        m.reason = std::move(ghost.reason);
        m.uploadedAtMs = NowMs();
        pending->row.clientIp = std::move(ghost.clientIp);
        pending->row.hasDeath = ghost.hasDeath;
        pending->row.deathCellX = ghost.deathCellX;
        pending->row.deathCellZ = ghost.deathCellZ;
        pending->row.reachMetres = ghost.reachMetres;
        pending->row.gzip = std::move(*gzip);
        pending->done = std::move(done);
        pending->gate = std::move(ghost.gate);
        {
            std::unique_lock lock(queueMutex_);
            // Close sets closing_ under this same mutex, so an upload either gets into the queue
            // before that, and the writer still drains it, or is refused here.
            if (closing_) {
                // The callback runs without queueMutex_, so it can call back into the store
                // without deadlocking.
                lock.unlock();
                return pending->done(echo::Error{"ghost store: closed"});
            }
            queue_.push_back(std::move(pending));
        }
        queueReady_.notify_one();
    }

    std::shared_ptr<const ListSnapshot> List() override {
        std::lock_guard lock(snapshotMutex_);
        return snapshot_;
    }

    echo::Result<std::optional<GhostFile>> File(int64_t id) override {
        if (closed_.load()) return echo::Error{"ghost store: closed"};
        // Such an id is answered as not found, not as an error, and costs no query.
        if (id <= 0) return std::optional<GhostFile>();
        if (auto cached = files_.Get(id)) return std::optional<GhostFile>(std::move(*cached));
        auto reader = AcquireReader();
        if (!reader) return reader.error();
        auto loaded = (*reader)->LoadFile(id);
        // The reader goes back before the result is looked at, so a failed load does not keep one
        // of the few connections.
        ReleaseReader(std::move(*reader));
        if (!loaded) return loaded.error();
        // Only hits are cached. A missing id is asked of the database each time, so it is found as
        // soon as somebody stores it.
        if (loaded->has_value()) files_.Put(**loaded);
        return loaded;
    }

    echo::Result<std::shared_ptr<const Board>> LevelBoard(const std::string& mapid,
                                                          const std::string& levelVersion) override {
        if (closed_.load()) return echo::Error{"ghost store: closed"};
        const std::string key = mapid + '\n' + levelVersion;
        // The generation is read before the query. If a ghost is added while the board loads, the
        // counter moves on and the entry saved under the old number no longer matches, so the next
        // call reads again. Reading it afterwards could mark an outdated board as current.
        const uint64_t generation = boardGeneration_.load(std::memory_order_acquire);
        {
            std::lock_guard lock(boardsMutex_);
            auto found = boards_.find(key);
            if (found != boards_.end() && found->second.generation == generation) return found->second.board;
        }
        auto reader = AcquireReader();
        if (!reader) return reader.error();
        auto board = std::make_shared<Board>();
        auto loaded =
            (*reader)->LoadBoard(mapid, levelVersion, [&](BoardRow&& row) { board->push_back(std::move(row)); });
        ReleaseReader(std::move(*reader));
        if (!loaded) return loaded.error();
        std::lock_guard lock(boardsMutex_);
        // At 256 entries the whole map is emptied instead of tracking which board was used last;
        // callers still holding a board keep it alive through their shared_ptr.
        if (boards_.size() >= kMaxCachedBoards) boards_.clear();
        boards_[key] = {generation, board};
        return std::shared_ptr<const Board>(board);
    }

    echo::Result<std::shared_ptr<const DeathMap>> LevelDeaths(const std::string& mapid,
                                                              const std::string& levelVersion) override {
        if (closed_.load()) return echo::Error{"ghost store: closed"};
        const std::string key = mapid + '\n' + levelVersion;
        // Same rule as for boards: the generation is taken before the query, so a death map that
        // was overtaken by a new ghost is not reused.
        const uint64_t generation = boardGeneration_.load(std::memory_order_acquire);
        {
            std::lock_guard lock(boardsMutex_);
            auto found = deaths_.find(key);
            if (found != deaths_.end() && found->second.first == generation) return found->second.second;
        }
        auto reader = AcquireReader();
        if (!reader) return reader.error();
        auto loaded = (*reader)->LoadDeaths(mapid, levelVersion);
        ReleaseReader(std::move(*reader));
        if (!loaded) return loaded.error();
        auto deaths = std::make_shared<const DeathMap>(std::move(*loaded));
        std::lock_guard lock(boardsMutex_);
        if (deaths_.size() >= kMaxCachedBoards) deaths_.clear();
        deaths_[key] = {generation, deaths};
        return deaths;
    }

    // Always asks the database, since the index keeps metadata only for a window of the newest
    // ghosts. An id that does not exist leaves meta empty, which is a success with nullopt.
    echo::Result<std::optional<GhostMeta>> Meta(int64_t id) override {
        if (closed_.load()) return echo::Error{"ghost store: closed"};
        auto reader = AcquireReader();
        if (!reader) return reader.error();
        std::optional<GhostMeta> meta;
        auto loaded = (*reader)->LoadMeta({id}, [&](GhostMeta&& m) { meta = std::move(m); });
        ReleaseReader(std::move(*reader));
        if (!loaded) return loaded.error();
        return meta;
    }

    // Looks in memory only and never waits for a connection; nullopt therefore means not cached,
    // not that the ghost does not exist.
    std::optional<GhostFile> CachedFile(int64_t id) override {
        if (closed_.load() || id <= 0) return std::nullopt;
        return files_.Get(id);
    }

    echo::Result<std::optional<GhostFile>> Random(const std::string& mapid) override {
        if (closed_.load()) return echo::Error{"ghost store: closed"};
        std::optional<int64_t> id;
        {
            // Picking only reads the index, so a shared lock is enough there, but it advances the
            // generator, which callers sharing that lock must not do at once. Both locks are gone
            // before File may go to the database.
            std::shared_lock lock(indexMutex_);
            std::lock_guard rngLock(rngMutex_);
            id = index_.Pick(mapid, rng_);
        }
        if (!id) return std::optional<GhostFile>();
        return File(*id);
    }

    // Both read by every health check and list request: atomics, no lock.
    int64_t Count() override { return count_.load(std::memory_order_acquire); }

    uint64_t ListVersion() override { return publishedVersion_.load(std::memory_order_acquire); }

    echo::Result<void> Refresh() override {
        if (closed_.load()) return echo::Error{"ghost store: closed"};
        auto reader = AcquireReader();
        if (!reader) return reader.error();
        auto result = RefreshWith(**reader);
        ReleaseReader(std::move(*reader));
        return result;
    }

    // The order matters. Uploads are refused first and the writer drains what is queued, so
    // accepted uploads still get an answer. The refresh thread ends next, and only then does
    // closed_ turn reads away, so reads go on working while the queue empties. The writer
    // connection goes last, after the thread that uses it. A second call returns at once.
    void Close() override {
        {
            std::lock_guard lock(queueMutex_);
            if (closing_) return;
            closing_ = true;
        }
        queueReady_.notify_all();
        if (writerThread_.joinable()) writerThread_.join();
        {
            // Set under the mutex the refresh thread waits with, so the wake-up cannot slip in
            // between its test of the flag and its sleep.
            std::lock_guard lock(refreshMutex_);
            stopRefresh_ = true;
        }
        refreshWake_.notify_all();
        if (refreshThread_.joinable()) refreshThread_.join();
        {
            std::lock_guard lock(readersMutex_);
            closed_ = true;
            readers_.clear();
        }
        readerFree_.notify_all();  // callers waiting for a reader hear that the store closed
        ErrorLog().Flush();
        writer_.reset();
        echo::LogInfo("ghost store: closed after writing " + std::to_string(writtenRows_) + " uploads in " +
                      std::to_string(commits_) + " commits");
    }

    // Set by Open before Start, because OpenConnection picks the backend by it; it does not change
    // once the threads run.
    bool postgres_ = false;

private:
    // Lives on the heap behind a unique_ptr, so the row pointers WriteBatch hands to the database
    // stay valid while the owning pointers move between containers.
    struct Pending {
        GhostRow row;
        InsertDone done;
        CommitGate gate;
    };

    echo::Result<std::unique_ptr<GhostDatabase>> OpenConnection(bool migrate) {
        if (postgres_) return OpenPostgresDatabase(options_.postgresUrl, migrate, options_.dbTimeoutSeconds);
        return OpenSqliteDatabase(options_.sqlitePath, migrate, WalLimitsFor(options_));
    }

    // Hands out an idle reader, opens a new one while fewer than kMaxReaders exist, or waits for
    // one to come back. Each reader obtained must be given to ReleaseReader, or its slot is lost
    // for good.
    echo::Result<std::unique_ptr<GhostDatabase>> AcquireReader() {
        std::unique_lock lock(readersMutex_);
        for (;;) {
            if (closed_.load()) return echo::Error{"ghost store: closed"};
            if (!readers_.empty()) {
                auto reader = std::move(readers_.back());
                readers_.pop_back();
                return reader;
            }
            if (openReaders_ < kMaxReaders) break;
            readerFree_.wait(lock);
        }
        // The slot is reserved before unlocking, so two callers cannot both take the eighth one,
        // and the slow opening does not block others from returning or taking readers.
        ++openReaders_;
        lock.unlock();
        auto reader = OpenConnection(false);
        if (!reader) {
            lock.lock();
            // A failed opening gives its slot back and wakes one waiter, which can then try to
            // open a connection itself.
            --openReaders_;
            readerFree_.notify_one();
        }
        return reader;
    }

    void ReleaseReader(std::unique_ptr<GhostDatabase> reader) {
        {
            std::lock_guard lock(readersMutex_);
            readers_.push_back(std::move(reader));
        }
        readerFree_.notify_one();
    }

    void WriterLoop() {
        for (;;) {
            std::vector<std::unique_ptr<Pending>> batch;
            {
                std::unique_lock lock(queueMutex_);
                queueReady_.wait(lock, [&] { return closing_ || !queue_.empty(); });
                if (queue_.empty()) return;  // closing with nothing left to write
                // A maxBatch of 0 counts as 1; taking nothing would leave the queue full and this
                // loop spinning. With 70 uploads queued and a maxBatch of 32, the batches are 32,
                // 32 and 6 if no more arrive.
                size_t take = std::min(queue_.size(), std::max<size_t>(options_.maxBatch, 1));
                for (size_t i = 0; i < take; ++i) {
                    batch.push_back(std::move(queue_.front()));
                    queue_.pop_front();
                }
            }
            // Runs without queueMutex_, so uploads arriving during the commit queue up and form
            // the next batch.
            WriteBatch(batch);
        }
    }

    // Filters the uploads, writes the rest in one transaction, brings the index, count and list up
    // to date, and only then answers, so a caller told of success finds its ghost already counted.
    // Each upload passed in is answered once.
    void WriteBatch(std::vector<std::unique_ptr<Pending>>& all) {
        // A run sent twice within one batch is written once; the later copies get its answer.
        std::vector<std::unique_ptr<Pending>> batch;
        std::vector<std::pair<std::unique_ptr<Pending>, size_t>> repeats;  // with the index in batch
        std::map<std::string, size_t> firstOfRun;
        for (auto& pending : all) {
            // One already refused (503 at shutdown) is never written.
            if (pending->gate && pending->gate->load() == kGateRefused) {
                pending->done(echo::Error{"ghost store: upload not stored: refused before it was written"});
                continue;
            }
            const std::string& runId = pending->row.meta.runId;
            if (!runId.empty()) {
                // batch.size() is the index this upload will get if it is the first of its run.
                // For runs A, B, A the map holds A at 0 and B at 1, and the third upload goes to
                // repeats with index 0. Uploads without a run id are never merged.
                auto [at, fresh] = firstOfRun.emplace(runId, batch.size());
                if (!fresh) {
                    repeats.emplace_back(std::move(pending), at->second);
                    continue;
                }
            }
            batch.push_back(std::move(pending));
        }
        if (batch.empty()) return;
        std::vector<GhostRow*> rows;
        for (auto& pending : batch) rows.push_back(&pending->row);
        std::vector<bool> written(batch.size(), false);
        std::vector<bool> unknown(batch.size(), false);
        std::vector<std::string> errors(batch.size());
        // The claim is made inside the transaction, just before the commit, so a shutdown can
        // still refuse these uploads while the rows are being written.
        auto result = writer_->InsertBatch(rows, [&] { return ClaimAnswers(batch, 0, batch.size()); });
        ++commits_;
        if (result) {
            std::fill(written.begin(), written.end(), true);
        } else if (batch.size() == 1 || writer_->Broken()) {
            // A lost connection leaves the outcome unknown: every caller hears of the failure
            // rather than risking a second copy of a committed batch.
            std::fill(errors.begin(), errors.end(), result.error().message);
            std::fill(unknown.begin(), unknown.end(), writer_->InDoubt());
        } else {
            // One bad row must not fail its neighbours: write each alone.
            for (size_t i = 0; i < batch.size(); ++i) {
                // A batch rolled back because one upload was refused also lands here: that upload
                // fails its own claim again, while its neighbours are committed one by one.
                auto single = writer_->InsertBatch({rows[i]}, [&] { return ClaimAnswers(batch, i, i + 1); });
                written[i] = single.ok();
                if (!single) errors[i] = single.error().message;
                unknown[i] = !single && writer_->InDoubt();
            }
        }
        // Not stored, or perhaps stored: the callers must tell the two apart.
        auto failure = [&](size_t i) {
            return echo::Error{
                (unknown[i] ? std::string(kOutcomeUnknown) : std::string("ghost store: upload not stored: ")) +
                errors[i]};
        };
        bool any = false;
        {
            std::unique_lock lock(indexMutex_);
            for (size_t i = 0; i < batch.size(); ++i) {
                // A duplicate is a success for its caller, who gets the stored ghost's metadata,
                // but it added no row and is not counted as written.
                if (written[i] && !rows[i]->duplicate) ++writtenRows_;
                // Add reports false for an id it already knew, so a batch of nothing but known
                // duplicates does not trigger a new list.
                if (written[i]) any |= index_.Add(rows[i]->meta, true);
            }
            count_ = index_.Count();
        }
        // Moved on only after the commit, so a board cached under the new number was read when
        // these rows were already visible.
        boardGeneration_.fetch_add(1, std::memory_order_acq_rel);
        if (any) RebuildList();
        for (size_t i = 0; i < batch.size(); ++i) {
            if (written[i]) {
                // Not cached here: files enter the cache when read, so a burst of uploads does
                // not push the ghosts clients are fetching out of memory.
                batch[i]->done(rows[i]->meta);
            } else {
                ErrorLog().Error("upload not stored", failure(i).message);
                batch[i]->done(failure(i));
            }
        }
        for (auto& [pending, first] : repeats) {
            if (written[first]) {
                pending->done(rows[first]->meta);
            } else {
                pending->done(failure(first));
            }
        }
        // After the answers: the batches that wait meanwhile are the next ones, not this one.
        writer_->AfterCommit();
    }

    // Right before a commit: from here on only the store answers these uploads, so none may be
    // refused (503 at shutdown) any more. False, with nothing claimed, when one already was: the
    // batch is then rolled back and none of it stored.
    static bool ClaimAnswers(const std::vector<std::unique_ptr<Pending>>& batch, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            int open = kGateOpen;
            if (!batch[i]->gate || batch[i]->gate->compare_exchange_strong(open, kGateStoring)) continue;
            // Gives back the claims made so far. With three uploads and the third refused, the
            // first two go from open to storing and back to open, so that WriteBatch can claim
            // them again one at a time.
            for (size_t k = from; k < i; ++k) {
                if (batch[k]->gate) batch[k]->gate->store(kGateOpen);
            }
            return false;
        }
        return true;
    }

    // The writer and the refresh thread may both be here, holding indexMutex_ shared.
    // versionMutex_ is held while the list is built, so a higher version never comes from an older
    // state of the index.
    void RebuildList() {
        std::shared_ptr<const ListSnapshot> fresh;
        {
            std::shared_lock lock(indexMutex_);
            std::lock_guard versionLock(versionMutex_);
            fresh = std::make_shared<const ListSnapshot>(index_.BuildList(++listVersion_));
        }
        std::lock_guard lock(snapshotMutex_);
        // Whoever built the older list may get here last; the comparison keeps it from replacing
        // the newer one.
        if (!snapshot_ || snapshot_->version < fresh->version) {
            snapshot_ = std::move(fresh);
            // Stored after snapshot_, so a client that reads a version and then asks for the list
            // gets that version or a later one.
            publishedVersion_ = snapshot_->version;
        }
    }

    // Collects everything new before touching the index. If either query fails, nothing is added
    // and the highest known id stays put, so the next refresh scans the same range again.
    echo::Result<void> RefreshWith(GhostDatabase& db) {
        auto maxId = db.MaxId();
        if (!maxId) return maxId.error();
        int64_t knownMax;
        std::vector<int64_t> gaps;
        {
            // Exclusive although it looks like a read, because PendingGaps also forgets the gaps
            // that are too old.
            std::unique_lock lock(indexMutex_);
            knownMax = index_.MaxId();
            gaps = index_.PendingGaps(Clock::now(), kGapMaxAge);
        }
        std::vector<GhostMeta> found;
        auto collect = [&](GhostMeta&& meta) { found.push_back(std::move(meta)); };
        if (*maxId > knownMax) {
            if (auto r = db.ScanMeta(knownMax, collect); !r) return r;
        }
        // Ids can become visible out of order. If another instance has taken id 11 but not
        // committed it when this one stores 12, a scan above 12 would never see 11; it is
        // remembered as a gap and asked for by id until it appears or is given up after
        // kGapMaxAge.
        if (!gaps.empty()) {
            if (auto r = db.LoadMeta(gaps, collect); !r) return r;
        }
        if (found.empty()) return echo::Ok();
        bool any = false;
        {
            std::unique_lock lock(indexMutex_);
            // The writer may have added some of these ids since knownMax was read; Add ignores the
            // ones it knows.
            for (const GhostMeta& meta : found) any |= index_.Add(meta, true);
            count_ = index_.Count();
        }
        boardGeneration_.fetch_add(1, std::memory_order_acq_rel);
        if (any) RebuildList();
        return echo::Ok();
    }

    // Turns byte budgets into 4 KB pages and keeps the cap at twice the checkpoint limit or more.
    // A 4 MiB checkpoint is 1024 frames; a 1 MiB cap would be 256 and is raised to 2048. The
    // timeout is held between 0.1 and 3600 seconds, giving 100 to 3600000 ms, which fits an int.
    static WalLimits WalLimitsFor(const StoreOptions& options) {
        WalLimits limits;
        limits.checkpointFrames = std::max<int64_t>(16, static_cast<int64_t>(options.walCheckpointBytes / 4096));
        limits.capFrames = std::max(limits.checkpointFrames * 2, static_cast<int64_t>(options.walCapBytes / 4096));
        limits.busyTimeoutMs = static_cast<int>(std::clamp(options.dbTimeoutSeconds, 0.1, 3600.0) * 1000);
        return limits;
    }

    void RefreshLoop() {
        auto period =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options_.refreshSeconds));
        // The refresh thread's own connection, kept between rounds and outside the reader pool, so
        // refreshing never competes with requests for a reader.
        std::unique_ptr<GhostDatabase> db;
        std::unique_lock lock(refreshMutex_);
        // A timeout with the flag unset makes wait_for return false and starts a round; a set flag
        // ends the loop, at once if it was set during the last round.
        while (!refreshWake_.wait_for(lock, period, [&] { return stopRefresh_; })) {
            // Released during the database work, so Close can set the flag without waiting for a
            // query to finish.
            lock.unlock();
            ErrorLog().FlushDue();
            if (!db) {
                auto opened = OpenConnection(false);
                if (opened)
                    db = std::move(*opened);
                else
                    echo::LogWarning("ghost store: refresh: " + opened.error().message);
            }
            if (db) {
                if (auto r = RefreshWith(*db); !r) {
                    echo::LogWarning("ghost store: refresh: " + r.error().message);
                    db.reset();  // reconnect next time
                }
            }
            lock.lock();
        }
    }

    StoreOptions options_;

    // Exclusive for adding ghosts and expiring gaps, shared for picking and building the list.
    std::shared_mutex indexMutex_;
    GhostIndex index_;
    std::mutex versionMutex_;
    uint64_t listVersion_ = 0;
    std::mutex snapshotMutex_;
    std::shared_ptr<const ListSnapshot> snapshot_;
    std::atomic<uint64_t> publishedVersion_{0};  // snapshot_'s version
    std::atomic<int64_t> count_{0};              // index_.Count()

    // Boards by level and version, each valid while no ghost was added since it was read.
    struct CachedBoard {
        uint64_t generation = 0;
        std::shared_ptr<const Board> board;
    };
    static constexpr size_t kMaxCachedBoards = 256;
    // Covers boards_ and deaths_ alike: one increase outdates the cached entries of every level,
    // and each is read again when next asked for.
    std::atomic<uint64_t> boardGeneration_{0};
    std::mutex boardsMutex_;
    std::map<std::string, CachedBoard> boards_;
    std::map<std::string, std::pair<uint64_t, std::shared_ptr<const DeathMap>>> deaths_;

    FileCache files_;
    std::mutex rngMutex_;
    std::mt19937_64 rng_;

    // Used by Start before the threads exist and by the writer thread alone afterwards, so it
    // needs no lock; Close drops it after joining that thread.
    std::unique_ptr<GhostDatabase> writer_;
    std::mutex queueMutex_;
    std::condition_variable queueReady_;
    std::deque<std::unique_ptr<Pending>> queue_;
    // closing_ stops new uploads and is guarded by queueMutex_; closed_ is set later, once both
    // threads have ended, and stops reads.
    bool closing_ = false;
    std::atomic<bool> closed_{false};
    std::thread writerThread_;
    uint64_t commits_ = 0, writtenRows_ = 0;  // writer thread only, read after it ends

    std::mutex readersMutex_;
    std::condition_variable readerFree_;
    std::vector<std::unique_ptr<GhostDatabase>> readers_;
    // Counts readers that are idle, lent out or being opened, whereas readers_ holds only the idle
    // ones.
    size_t openReaders_ = 0;

    std::mutex refreshMutex_;
    std::condition_variable refreshWake_;
    bool stopRefresh_ = false;
    std::thread refreshThread_;
};

}  // namespace

GhostStore::~GhostStore() = default;

// A non-empty postgresUrl wins, and sqlitePath is then ignored. A store whose Start fails is
// destroyed here, so the caller gets either a running store or an error.
echo::Result<std::unique_ptr<GhostStore>> GhostStore::Open(const StoreOptions& options) {
    bool postgres = !options.postgresUrl.empty();
    if (postgres && !IsPostgresUrl(options.postgresUrl)) {
        return echo::Error{"ghost store: database URL must start with postgresql://"};
    }
    if (!postgres && options.sqlitePath.empty()) return echo::Error{"ghost store: no database path"};
    auto store = std::make_unique<StoreImpl>(options);
    store->postgres_ = postgres;
    if (auto started = store->Start(); !started) {
        echo::LogError("ghost store: " + started.error().message);
        return started.error();
    }
    return std::unique_ptr<GhostStore>(std::move(store));
}

}  // namespace ghostd
