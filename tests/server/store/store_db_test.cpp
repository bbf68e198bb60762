// The ghost store against a real database: the same cases on SQLite and on PostgreSQL (the latter
// when ECHO_TEST_PG_URL names a cluster; scripts/pg-test-cluster.sh start prints one).

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "server/store/ghost_store.h"
#include "tests/server/store/store_backend.h"

namespace ghostd::test {
namespace {

// Unpacks the stored gzip so a test can compare it with the uploaded text. Damaged bytes record a
// test failure and give an empty string, so the caller's own comparison still runs instead of
// dereferencing a failed result.
std::string Text(const GhostFile& file) {
    auto text = GzipDecompress(*file.gzip);
    EXPECT_TRUE(text.ok());
    return text.ok() ? *text : std::string();
}

// Each case runs once per Backend value on the one TestDatabase in db_. Calling Open again on that
// db_ stands for a restart when the earlier store is gone, and for a second instance when it is
// still alive.
class GhostStoreTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        // The check comes before the TestDatabase is built, because building one for PostgreSQL
        // needs a cluster to connect to.
        if (GetParam() == Backend::Postgres) ECHO_SKIP_WITHOUT_PG();
        db_ = std::make_unique<TestDatabase>(GetParam());
    }

    // Takes the options by value so a test can change limits or the seed first. On failure it
    // records the error and returns null, so a caller has to check the pointer before using it.
    std::unique_ptr<GhostStore> Open(StoreOptions options) {
        auto store = GhostStore::Open(options);
        EXPECT_TRUE(store.ok()) << (store.ok() ? "" : store.error().message);
        return store.ok() ? std::move(*store) : nullptr;
    }
    std::unique_ptr<GhostStore> Open() { return Open(db_->Options()); }

    // Destroyed with the fixture, after the test body has ended, so the stores a test holds in
    // local variables are gone before their database is.
    std::unique_ptr<TestDatabase> db_;
};

// Follows one ghost through insert, list, file and random pick, then checks the same ghost in a
// second store. The first half shows what a running store answers, the second what it can rebuild
// from the database alone.
TEST_P(GhostStoreTest, InsertListFileRandomAndReopen) {
    NewGhost upload = MakeGhost("Level1", "success", "ann", 7);
    // Declared outside the block because the id must outlive the first store and be looked up in
    // the second.
    int64_t id = 0;
    {
        auto store = Open();
        ASSERT_TRUE(store);
        EXPECT_EQ(store->Count(), 0);
        EXPECT_TRUE(store->List()->ghosts.empty());
        // Taken before the insert, so the later comparison shows that an upload gives the list a
        // new version.
        auto before = store->List()->version;

        auto meta = store->Insert(upload);
        ASSERT_TRUE(meta.ok()) << meta.error().message;
        id = meta->id;
        EXPECT_GT(id, 0);
        EXPECT_EQ(meta->filename, std::to_string(id) + ".json");
        // Checks the unit as well as the presence of a time: a value in seconds would be about a
        // thousand times smaller and fail.
        EXPECT_GT(meta->uploadedAtMs, 1600000000000);

        // No Refresh is called in between: an instance must list its own upload as soon as Insert
        // has returned.
        auto list = store->List();
        EXPECT_NE(list->version, before);
        ASSERT_EQ(list->ghosts.size(), 1u);
        const GhostMeta& listed = list->ghosts[0];
        EXPECT_EQ(listed.id, id);
        EXPECT_EQ(listed.mapid, "Level1");
        EXPECT_EQ(listed.nick, "ann");
        // The serial 7 given to MakeGhost comes back as the time 1007, so a mixed-up numeric
        // column would show.
        EXPECT_EQ(listed.time, 1007);
        EXPECT_EQ(list->nicks, std::vector<std::string>{"ann"});

        auto file = store->File(id);
        ASSERT_TRUE(file.ok() && file->has_value());
        EXPECT_EQ(Text(**file), upload.ghostText);
        // The level holds one ghost, so the random pick has a single possible answer and needs no
        // seed.
        auto random = store->Random("Level1");
        ASSERT_TRUE(random.ok() && random->has_value());
        EXPECT_EQ((*random)->meta.id, id);
        store->Close();
        // After Close an upload must come back as an error result; the reopened store then counts
        // 1, which shows that this second upload left no row.
        EXPECT_FALSE(store->Insert(upload).ok());
    }
    // The first store was destroyed at the end of the block, so whatever this one knows was read
    // from the database.
    auto reopened = Open();
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->Count(), 1);
    ASSERT_EQ(reopened->List()->ghosts.size(), 1u);
    GhostMeta listed = reopened->List()->ghosts[0];
    EXPECT_EQ(listed.id, id);
    EXPECT_EQ(listed.mapname, "Level1");
    EXPECT_EQ(listed.flag, "tr");
    EXPECT_EQ(listed.type, "success");
    EXPECT_EQ(listed.len, 3);
    EXPECT_EQ(listed.distance, 42);
    EXPECT_EQ(listed.version, "0.1.0");
    auto file = reopened->File(id);
    ASSERT_TRUE(file.ok() && file->has_value());
    EXPECT_EQ((*file)->meta.nick, "ann");
    EXPECT_EQ(Text(**file), upload.ghostText);
}

TEST_P(GhostStoreTest, AbsentGhostsAndLevels) {
    auto store = Open();
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->Insert(MakeGhost("Level1", "success", "ann")).ok());
    // Zero, a negative id and an id not yet given out are all plain absences: the result is ok but
    // holds no value. That keeps "no such ghost" apart from a database error, which would make the
    // result itself fail.
    for (int64_t id : {int64_t{0}, int64_t{-1}, int64_t{999999}}) {
        auto file = store->File(id);
        ASSERT_TRUE(file.ok());
        EXPECT_FALSE(file->has_value()) << id;
    }
    auto random = store->Random("Level2");
    ASSERT_TRUE(random.ok());
    EXPECT_FALSE(random->has_value());
}

// The list and nicks built up insert by insert must equal those computed from the stored rows at
// open. Both halves are compared with the same expected values.
TEST_P(GhostStoreTest, SelectionSurvivesReopen) {
    StoreOptions options = db_->Options();
    // The limits are small enough for each to cut something: level A has three successes for two
    // places, six ghosts pass the per-level rule for a cap of five, and there are seven different
    // nicks for three places.
    options.perMap = 2;
    options.totalCap = 5;
    options.nickCount = 3;
    // Level A: 3 successes; level B: 1 success, 2 fails; level C: fails only.
    struct Row {
        const char* mapid;
        const char* type;
        const char* nick;
    };
    const Row rows[] = {{"A", "success", "ann"}, {"B", "fail", "bob"}, {"A", "success", "cid"},
                        {"B", "success", "ann"}, {"C", "fail", "dan"}, {"A", "success", "eve"},
                        {"B", "fail", "eve"},    {"C", "fail", "fay"}, {"C", "fail", "gus"}};
    std::vector<int64_t> ids;
    std::vector<int64_t> expected;
    std::vector<std::string> expectedNicks = {"gus", "fay", "eve"};
    {
        auto store = Open(options);
        ASSERT_TRUE(store);
        for (const Row& row : rows) {
            auto meta = store->Insert(MakeGhost(row.mapid, row.type, row.nick));
            ASSERT_TRUE(meta.ok());
            ids.push_back(meta->id);
        }
        // A: ids[5], ids[2]; B: ids[3] + newest fail ids[6]; C: ids[8], ids[7]; cap 5, newest first.
        expected = {ids[8], ids[7], ids[6], ids[5], ids[3]};
        std::vector<int64_t> listed;
        for (const auto& g : store->List()->ghosts) listed.push_back(g.id);
        EXPECT_EQ(listed, expected);
        EXPECT_EQ(store->List()->nicks, expectedNicks);
    }
    // The same limits are passed again, so the only difference from the first half is that the
    // rows are loaded instead of inserted.
    auto store = Open(options);
    ASSERT_TRUE(store);
    std::vector<int64_t> listed;
    for (const auto& g : store->List()->ghosts) listed.push_back(g.id);
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(store->List()->nicks, expectedNicks);
}

// Draws many times from one level and applies a chi-square test to the counts, then checks that a
// level without successes still gives a ghost.
TEST_P(GhostStoreTest, RandomIsUniformOverSuccesses) {
    StoreOptions options = db_->Options();
    // With a fixed seed the sequence of picks repeats from run to run, so the statistical limit
    // below cannot fail by chance now and then.
    options.randomSeed = 20240601;
    auto store = Open(options);
    ASSERT_TRUE(store);
    std::set<int64_t> successes;
    for (int i = 0; i < 24; ++i) {
        // Every third upload is a success: i = 0, 3, ..., 21 gives 8 successes scattered among 16
        // fails, so a pick that ignores the type would be noticed.
        auto meta = store->Insert(MakeGhost("L", i % 3 == 0 ? "success" : "fail", "n", i));
        ASSERT_TRUE(meta.ok());
        if (i % 3 == 0) successes.insert(meta->id);
    }
    ASSERT_TRUE(store->Insert(MakeGhost("OnlyFails", "fail", "n")).ok());
    std::map<int64_t, int> hits;
    const int draws = 8000;
    for (int i = 0; i < draws; ++i) {
        auto random = store->Random("L");
        ASSERT_TRUE(random.ok() && random->has_value());
        EXPECT_EQ((*random)->meta.type, "success");
        ++hits[(*random)->meta.id];
    }
    // Equal sizes, together with the membership check in the loop, mean that each success was
    // drawn at least once and nothing else was.
    ASSERT_EQ(hits.size(), successes.size());
    // 8000 draws over 8 successes give 1000 expected hits each. If every count were off by 50,
    // each would add 2500 / 1000 = 2.5 and the sum of 20 would pass; off by 60, the sum of 28.8
    // would not.
    double expected = double(draws) / double(successes.size()), chi2 = 0;
    for (const auto& [id, count] : hits) {
        EXPECT_TRUE(successes.count(id));
        chi2 += (count - expected) * (count - expected) / expected;
    }
    EXPECT_LT(chi2, 24.32);  // 7 degrees of freedom, 0.999 quantile; deterministic with the seed
    // With no success in the level the pick falls back to a fail instead of coming back empty.
    auto fail = store->Random("OnlyFails");
    ASSERT_TRUE(fail.ok() && fail->has_value());
    EXPECT_EQ((*fail)->meta.type, "fail");
}

// The bytes served right after the insert must be the very bytes in the database. Comparing
// compressed bytes is stricter than comparing text, since different gzip streams can unpack to the
// same text.
TEST_P(GhostStoreTest, GzipBytesAreStoredOnceAndServedAsTheyAre) {
    NewGhost upload = MakeGhost("Level1", "success", "ann");
    // The default text is replaced by 3000 similar pieces, long and repetitive enough for the size
    // check below to prove that the store compresses.
    upload.ghostText.clear();
    for (int i = 0; i < 3000; ++i) upload.ghostText += "[" + std::to_string(i) + ".25,1.5,-2],";
    auto store = Open();
    ASSERT_TRUE(store);
    auto meta = store->Insert(upload);
    ASSERT_TRUE(meta.ok());
    auto cached = store->File(meta->id);
    ASSERT_TRUE(cached.ok() && cached->has_value());
    EXPECT_LT((*cached)->gzip->size(), upload.ghostText.size() / 3);
    // A copy of the bytes, so the later comparison does not depend on anything the first store
    // holds.
    std::string firstBytes = *(*cached)->gzip;
    // The first store has to go before the next one opens, so that nothing it kept in memory can
    // answer the second read.
    store.reset();
    // A fresh instance reads the stored bytes from the database: identical, not recompressed.
    auto again = Open();
    auto stored = again->File(meta->id);
    ASSERT_TRUE(stored.ok() && stored->has_value());
    EXPECT_EQ(*(*stored)->gzip, firstBytes);
    EXPECT_EQ(Text(**stored), upload.ghostText);
}

// Text that would break a statement built by joining strings must come back unchanged, while text
// that is not valid UTF-8 or holds a NUL must be refused without leaving a row.
TEST_P(GhostStoreTest, HostileTextIsStoredLiterallyOrRefused) {
    auto store = Open();
    ASSERT_TRUE(store);
    // Between them these hold both kinds of quote, PostgreSQL's $1 and $$, a backslash escape,
    // printf formats, SQLite's ?1 and :name, and UTF-8 characters of two, three and four bytes.
    const std::string literal[] = {
        "Robert'); DROP TABLE ghosts;--", "\"; DELETE FROM ghosts WHERE '1'='1", "$1 $$ \\x00 %s %n ?1 :name",
        "\xc3\xa9\xe2\x9c\x93\xf0\x9f\x91\xbb",  // é ✓ 👻
    };
    for (const std::string& text : literal) {
        NewGhost g = MakeGhost("Level1", "success", text);
        g.mapname = text;
        g.flag = text;
        g.version = text;
        g.clientIp = text;
        // The length 10 counts the NUL and the nine characters after it; without it the string
        // would be built only up to the NUL and the case would test nothing.
        g.ghostText = text + std::string("\0after NUL", 10);  // the ghost text is bytes: kept whole
        auto meta = store->Insert(g);
        ASSERT_TRUE(meta.ok()) << meta.error().message;
        auto file = store->File(meta->id);
        ASSERT_TRUE(file.ok() && file->has_value());
        EXPECT_EQ((*file)->meta.nick, text);
        EXPECT_EQ((*file)->meta.version, text);
        EXPECT_EQ(Text(**file), g.ghostText);
    }
    // In order: a NUL inside the text, which a PostgreSQL text column cannot hold; a byte that
    // never occurs in UTF-8; an overlong form of the slash; and an encoded surrogate, which UTF-8
    // forbids.
    const std::string refused[] = {std::string("nick\0hidden", 11), "bad \xff utf8", "\xc0\xaf", "\xed\xa0\x80"};
    for (const std::string& text : refused) {
        NewGhost g = MakeGhost("Level1", "success", text);
        EXPECT_FALSE(store->Insert(g).ok());
    }
    // Four accepted and four refused uploads: a count of 4, here and after reopening, shows that
    // the refused ones were neither counted nor stored.
    EXPECT_EQ(store->Count(), 4);
    store.reset();
    auto reopened = Open();
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->Count(), 4);
    std::set<std::string> nicks;
    for (const auto& g : reopened->List()->ghosts) nicks.insert(g.nick);
    EXPECT_EQ(nicks, std::set<std::string>(std::begin(literal), std::end(literal)));
}

TEST_P(GhostStoreTest, ConcurrentInsertsAllCommitWithDistinctIds) {
    auto store = Open();
    ASSERT_TRUE(store);
    const int threads = 16, perThread = 25;
    // Sized before the threads start, and each worker appends only to its own element, so the
    // vectors need no lock.
    std::vector<std::vector<int64_t>> ids(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                // t * 1000 + i gives each upload its own serial, which ties its content to one
                // thread and step. t % 4 puts four threads on each level, so they compete there
                // too.
                auto meta = store->Insert(MakeGhost("L" + std::to_string(t % 4), "success", "t", t * 1000 + i));
                // A failed insert is simply not recorded; it shows after the join as a thread with
                // fewer than 25 ids.
                if (meta.ok()) ids[t].push_back(meta->id);
            }
        });
    }
    for (auto& w : workers) w.join();
    std::set<int64_t> all;
    for (const auto& v : ids) {
        EXPECT_EQ(v.size(), static_cast<size_t>(perThread));
        all.insert(v.begin(), v.end());
    }
    // The set drops repeats, so it reaches 16 * 25 = 400 only if no id was given out twice.
    EXPECT_EQ(all.size(), static_cast<size_t>(threads * perThread));
    EXPECT_EQ(store->Count(), threads * perThread);
    // Each answer came after its commit: every id is readable through a fresh instance.
    store.reset();
    auto reopened = Open();
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->Count(), threads * perThread);
    for (int t = 0; t < threads; ++t) {
        // Each worker inserts one ghost at a time, so its last id belongs to i = 24. For t = 5
        // that is serial 5024 on level L1, and the text must match that very upload.
        auto file = reopened->File(ids[t].back());
        ASSERT_TRUE(file.ok() && file->has_value());
        std::string level = "L" + std::to_string(t % 4);
        EXPECT_EQ(Text(**file), MakeGhost(level, "success", "t", t * 1000 + perThread - 1).ghostText);
    }
}

TEST_P(GhostStoreTest, AsyncInsertsAllAnswerOnceAfterTheirCommit) {
    auto store = Open();
    ASSERT_TRUE(store);
    const int uploads = 200;
    // Callbacks may run on a thread other than this one, so the mutex guards ids and failures.
    // They capture these locals by reference, so the test must not leave before all 200 answers
    // are in.
    std::mutex mutex;
    std::condition_variable answered;
    std::vector<int64_t> ids;
    int failures = 0;
    for (int i = 0; i < uploads; ++i) {
        store->InsertAsync(MakeGhost("Level1", "success", "a", i), [&](echo::Result<GhostMeta> result) {
            std::lock_guard lock(mutex);
            if (result.ok())
                ids.push_back(result->id);
            else
                ++failures;
            answered.notify_all();
        });
    }
    {
        std::unique_lock lock(mutex);
        // Failures count as answers too, so a failed upload ends the wait and is reported below
        // instead of blocking here for good.
        answered.wait(lock, [&] { return ids.size() + static_cast<size_t>(failures) == uploads; });
    }
    EXPECT_EQ(failures, 0);
    // A callback called twice for one upload would repeat an id, which the set would drop, leaving
    // fewer than 200.
    EXPECT_EQ(std::set<int64_t>(ids.begin(), ids.end()).size(), static_cast<size_t>(uploads));
    EXPECT_EQ(store->Count(), uploads);
    // Refused input and a closed store answer at once, through the same callback.
    bool refused = false, closed = false;
    store->InsertAsync(MakeGhost(std::string("bad\0id", 6), "success", "a"),
                       [&](echo::Result<GhostMeta> result) { refused = !result.ok(); });
    // Read with no lock and no wait, which works only because a refusal calls back before
    // InsertAsync returns.
    EXPECT_TRUE(refused);
    store->Close();
    store->InsertAsync(MakeGhost("Level1", "success", "a"),
                       [&](echo::Result<GhostMeta> result) { closed = !result.ok(); });
    EXPECT_TRUE(closed);
}

// Several ghostd instances on one PostgreSQL database (or two processes on one SQLite file).
TEST_P(GhostStoreTest, TwoInstancesSeeEachOthersGhosts) {
    // Both stores are open at the same time on one database, each with its own view of it in
    // memory.
    auto first = Open();
    auto second = Open();
    ASSERT_TRUE(first && second);
    GhostStore& a = *first;
    GhostStore& b = *second;

    auto fromA = a.Insert(MakeGhost("Level1", "success", "ann", 1));
    auto fromB = b.Insert(MakeGhost("Level1", "success", "bob", 2));
    ASSERT_TRUE(fromA.ok() && fromB.ok());
    // Refreshing by hand makes the moment at which each instance learns of the other's ghost
    // certain, with no timer involved.
    ASSERT_TRUE(a.Refresh().ok());
    ASSERT_TRUE(b.Refresh().ok());
    for (GhostStore* store : {&a, &b}) {
        EXPECT_EQ(store->Count(), 2);
        std::set<int64_t> listed;
        for (const auto& g : store->List()->ghosts) listed.insert(g.id);
        EXPECT_EQ(listed, (std::set<int64_t>{fromA->id, fromB->id}));
        // bob was inserted second and so comes first: both instances must agree on the order,
        // whichever of them took the upload.
        EXPECT_EQ(store->List()->nicks, (std::vector<std::string>{"bob", "ann"}));
        // For b this ghost was written by the other instance, so its file has to be found through
        // the database.
        auto file = store->File(fromA->id);
        ASSERT_TRUE(file.ok() && file->has_value());
        EXPECT_EQ(Text(**file), MakeGhost("Level1", "success", "ann", 1).ghostText);
    }
    // The random pick of each instance reaches the other's ghost too.
    std::set<int64_t> picked;
    // With two equally likely ghosts, the chance that 200 picks miss one of them is 2 to the power
    // of -199, so no seed is needed.
    for (int i = 0; i < 200; ++i) picked.insert((*b.Random("Level1"))->meta.id);
    EXPECT_EQ(picked.size(), 2u);
    // A refresh with nothing new changes nothing.
    auto version = a.List()->version;
    ASSERT_TRUE(a.Refresh().ok());
    EXPECT_EQ(a.List()->version, version);
}

// The backend name becomes the suffix of each test name; gtest requires these suffixes to be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Backends, GhostStoreTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& p) { return std::string(BackendName(p.param)); });

TEST(GhostStoreSqliteTest, RefusesANewerSchemaAndBadOptions) {
    TestDatabase db(Backend::Sqlite);
    {
        // This first open creates the schema, so that the schema_version table is there for the
        // update; the store is closed again before the file is changed from outside.
        auto store = GhostStore::Open(db.Options());
        ASSERT_TRUE(store.ok());
    }
    {
        // Needs the sqlite3 command-line tool on the PATH; without it the command returns nonzero
        // and the test stops here.
        std::string sql = "sqlite3 '" + db.Options().sqlitePath + "' 'UPDATE schema_version SET version = 99'";
        ASSERT_EQ(std::system(sql.c_str()), 0);
    }
    auto newer = GhostStore::Open(db.Options());
    ASSERT_FALSE(newer.ok());
    // Looks for the word in the message so that an open failing for some other reason does not
    // pass as the version check.
    EXPECT_NE(newer.error().message.find("newer"), std::string::npos);

    StoreOptions none;
    EXPECT_FALSE(GhostStore::Open(none).ok());
    StoreOptions wrongUrl;
    wrongUrl.postgresUrl = "mysql://x";
    EXPECT_FALSE(GhostStore::Open(wrongUrl).ok());
    StoreOptions missingFolder;
    // SQLite creates a missing database file but not a missing folder, so this open has to fail.
    missingFolder.sqlitePath = "/nonexistent-folder/ghosts.db";
    EXPECT_FALSE(GhostStore::Open(missingFolder).ok());
}

// Commits never checkpoint, yet a stream of uploads must not grow SQLite's log without bound:
// the writer copies it between batches, and the log starts afresh.
TEST(GhostStoreSqliteTest, LogStaysBoundedUnderAStreamOfUploads) {
    TestDatabase db(Backend::Sqlite);
    StoreOptions options = db.Options();
    // 256 KiB and 1 MiB are far below what the test writes, so the log must be copied back and
    // restarted many times during the run.
    options.walCheckpointBytes = 256 << 10;
    options.walCapBytes = 1 << 20;
    auto store = GhostStore::Open(options);
    ASSERT_TRUE(store.ok()) << store.error().message;
    // SQLite names the log after the database file with this suffix, so its size can be watched
    // from outside the store.
    const std::string wal = options.sqlitePath + "-wal";
    // Text that gzip cannot shrink much, so each ghost fills a few pages of the log.
    auto bulky = [](int serial) {
        std::mt19937 rng(static_cast<unsigned>(serial));
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string text(16 << 10, ' ');
        for (char& c : text) c = alphabet[rng() % 64];
        return text;
    };
    const int threads = 8, perThread = 60;
    std::atomic<uintmax_t> largest{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                NewGhost g = MakeGhost("Level1", "success", "w", t * 1000 + i);
                g.ghostText = bulky(t * 1000 + i);
                if (!(*store)->Insert(std::move(g)).ok()) ++failures;
                // The error_code form does not throw, which matters in a worker, where an uncaught
                // exception would end the whole process. A sample that fails is skipped.
                std::error_code error;
                const uintmax_t size = std::filesystem::file_size(wal, error);
                uintmax_t seen = largest.load();
                // Raises the shared maximum without a lock. When the exchange fails, seen is
                // reloaded: with size 900 and seen 700, if another thread has just stored 950,
                // seen becomes 950 and the loop ends.
                while (!error && size > seen && !largest.compare_exchange_weak(seen, size)) {}
            }
        });
    }
    for (auto& w : workers) w.join();
    EXPECT_EQ(failures.load(), 0);
    // About 7 MB went through the log; it stayed within twice its cap.
    EXPECT_GT(largest.load(), 0u);
    // The bound is 2 MiB. Sizes are sampled after each upload and the largest one counts, so a log
    // that grew and shrank again still shows.
    EXPECT_LE(largest.load(), 2u * options.walCapBytes);
    EXPECT_EQ((*store)->Count(), threads * perThread);
    // Ids in a new SQLite database run from 1 without gaps here, so the last of the 480 uploads
    // has id 480.
    auto file = (*store)->File(threads * perThread);
    ASSERT_TRUE(file.ok() && file->has_value());
}

TEST(GhostStorePostgresTest, RefreshThreadPicksUpOtherInstances) {
    ECHO_SKIP_WITHOUT_PG();
    TestDatabase db(Backend::Postgres);
    StoreOptions watching = db.Options();
    // Only this instance polls, every 50 ms. The upload goes through the other one and nobody
    // calls Refresh, so the count can change only through the refresh thread.
    watching.refreshSeconds = 0.05;
    auto a = GhostStore::Open(watching);
    auto b = GhostStore::Open(db.Options());
    ASSERT_TRUE(a.ok() && b.ok());
    ASSERT_TRUE((*b)->Insert(MakeGhost("Level1", "success", "bob")).ok());
    // Waits on the outcome, not on a fixed time: the refresh thread must deliver within 30 s.
    for (int i = 0; i < 3000 && (*a)->Count() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ((*a)->Count(), 1);
}

}  // namespace
}  // namespace ghostd::test

namespace ghostd::test {
namespace {

TEST(GhostStorePostgresTest, AnIdCommittedLateElsewhereIsStillFound) {
    ECHO_SKIP_WITHOUT_PG();
    TestDatabase db(Backend::Postgres);
    auto a = GhostStore::Open(db.Options());
    auto b = GhostStore::Open(db.Options());
    ASSERT_TRUE(a.ok() && b.ok());
    // A third writer takes an id first but commits last: a plain "id above the highest seen"
    // refresh would skip it for good.
    PGconn* slow = PQconnectdb(db.PgTestUrl().c_str());
    ASSERT_EQ(PQstatus(slow), CONNECTION_OK);
    // The transaction stays open until the COMMIT further down. Insert answers only after its own
    // commit, so a store could not hold a row back like this.
    PQclear(PQexec(slow, "BEGIN"));
    auto gzip = GzipCompress("{\"late\":true}");
    const char* values[] = {gzip->data()};
    int lengths[] = {static_cast<int>(gzip->size())};
    // Format 1 marks the parameter as binary, so libpq takes the size from lengths; as text the
    // value would end at the first NUL byte, and gzip data may contain some.
    int formats[] = {1};
    PGresult* r = PQexecParams(slow,
                               "INSERT INTO ghosts (mapid, mapname, nick, flag, type, time, len, distance, version,"
                               " uploaded_at_ms, client_ip, ghost_gz) VALUES ('Level1', 'Level1', 'late', 'tr',"
                               " 'success', 1, 1, 1, '0.1.0', 0, '127.0.0.1', $1) RETURNING id",
                               1, nullptr, values, lengths, formats, 0);
    ASSERT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQresultErrorMessage(r);
    // RETURNING hands over the id before the commit, and the result was asked for in text form,
    // hence the conversion.
    int64_t lateId = std::atoll(PQgetvalue(r, 0, 0));
    PQclear(r);

    auto early = (*b)->Insert(MakeGhost("Level1", "success", "early"));
    ASSERT_TRUE(early.ok());
    // A PostgreSQL sequence does not wait for open transactions: if the slow writer holds id 1,
    // this upload gets 2 and commits first.
    EXPECT_GT(early->id, lateId);
    ASSERT_TRUE((*a)->Refresh().ok());
    // The uncommitted row is invisible, so only the early ghost counts, and the highest id this
    // instance knows is now above lateId.
    EXPECT_EQ((*a)->Count(), 1);

    PQclear(PQexec(slow, "COMMIT"));
    PQfinish(slow);
    // The late row lies below the highest known id, so this refresh finds it only by asking again
    // for ids it has missed.
    ASSERT_TRUE((*a)->Refresh().ok());
    EXPECT_EQ((*a)->Count(), 2);
    auto file = (*a)->File(lateId);
    ASSERT_TRUE(file.ok() && file->has_value());
    EXPECT_EQ((*file)->meta.nick, "late");
}

// Cuts the store's connections from the server side and checks that a read recovers unnoticed,
// while an upload may fail once but must not be stored twice.
TEST(GhostStorePostgresTest, RecoversFromDroppedConnections) {
    ECHO_SKIP_WITHOUT_PG();
    TestDatabase db(Backend::Postgres);
    auto store = GhostStore::Open(db.Options());
    ASSERT_TRUE(store.ok());
    auto first = (*store)->Insert(MakeGhost("Level1", "success", "ann", 1));
    auto second = (*store)->Insert(MakeGhost("Level1", "success", "bob", 2));
    ASSERT_TRUE(first.ok() && second.ok());
    ASSERT_TRUE((*store)->File(first->id).ok());  // opens a reader connection

    // As a server restart would: every connection of this store is cut.
    TestDatabase::Admin("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = '" +
                        db.Schema() + "'");
    // Reading again after a reconnect does no harm, so the very first read must succeed and the
    // caller must not see the cut.
    auto file = (*store)->File(second->id);  // not cached yet: goes to the database
    ASSERT_TRUE(file.ok()) << file.error().message;
    ASSERT_TRUE(file->has_value());
    EXPECT_EQ((*file)->meta.nick, "bob");
    // The upload that meets the broken connection may fail (it is never retried blindly); the next works.
    int failures = 0;
    // Starts as an error so that the loop condition lets the first attempt run.
    echo::Result<GhostMeta> third = echo::Error{"not tried"};
    for (int attempt = 0; attempt < 2 && !third.ok(); ++attempt) {
        third = (*store)->Insert(MakeGhost("Level1", "success", "cid", 3));
        failures += !third.ok();
    }
    ASSERT_TRUE(third.ok());
    EXPECT_LE(failures, 1);
    // Exactly three: an attempt that reported failure but had stored its row would make this four.
    EXPECT_EQ((*store)->Count(), 3);
}

}  // namespace
}  // namespace ghostd::test
