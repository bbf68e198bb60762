// The store's in-memory pieces: list selection, nicks, the uniform pick, the file cache, gzip.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "server/store/file_cache.h"
#include "server/store/ghost_index.h"

namespace ghostd {
namespace {

// Fills only the fields that matter to these tests; the rest keep their defaults. The nick
// defaults to one shared value, so cases that are not about nicks need not give one.
GhostMeta Meta(int64_t id, const std::string& mapid, const std::string& type, const std::string& nick = "n") {
    GhostMeta m;
    m.id = id;
    m.mapid = mapid;
    m.mapname = mapid;
    m.type = type;
    m.nick = nick;
    m.filename = std::to_string(id) + ".json";
    return m;
}

// Keeps the order of the list, so comparing the result checks the sorting as well as the
// selection.
std::vector<int64_t> Ids(const ListSnapshot& list) {
    std::vector<int64_t> ids;
    for (const auto& g : list.ghosts) ids.push_back(g.id);
    return ids;
}

struct Upload {
    const char* mapid;
    const char* type;
};

struct SelectionCase {
    const char* name;
    // In order: places per level, cap over all levels, and number of nicks. {5, 3, 10} allows five
    // per level but three in total.
    SelectionLimits limits;
    std::vector<Upload> uploads;  // ids 1, 2, 3, ... in this order
    std::vector<int64_t> expected;
};

// Each case feeds its uploads to a new index and compares the ids in the built list, once for each
// arrival order.
TEST(GhostIndexTest, ListSelectionRules) {
    // Two traces: in the second case, success 2 takes one of two places and the newest fail, 4,
    // the other, giving {4, 2}. With levels mixed and one place each, A gives 3, B gives 5 and C
    // gives 4, sorted to {5, 4, 3}.
    const SelectionCase cases[] = {
        {"successes newest first, at most perMap",
         {2, 100, 10},
         {{"A", "success"}, {"A", "success"}, {"A", "success"}},
         {3, 2}},
        {"fails fill only where successes are fewer",
         {2, 100, 10},
         {{"A", "fail"}, {"A", "success"}, {"A", "fail"}, {"A", "fail"}},
         {4, 2}},
        {"no fails where successes reach perMap",
         {2, 100, 10},
         {{"A", "success"}, {"A", "fail"}, {"A", "success"}, {"A", "fail"}},
         {3, 1}},
        {"a level with fails only lists its newest fails",
         {2, 100, 10},
         {{"B", "fail"}, {"B", "fail"}, {"B", "fail"}},
         {3, 2}},
        {"levels mixed, newest first overall",
         {1, 100, 10},
         {{"A", "success"}, {"B", "fail"}, {"A", "success"}, {"C", "success"}, {"B", "fail"}},
         {5, 4, 3}},
        {"total cap keeps the newest",
         {5, 3, 10},
         {{"A", "success"}, {"B", "success"}, {"C", "success"}, {"D", "success"}, {"A", "success"}},
         {5, 4, 3}},
        {"perMap zero lists nothing", {0, 100, 10}, {{"A", "success"}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both arrival orders must give the same list: loading at open scans newest first.
        for (bool reversed : {false, true}) {
            GhostIndex index(c.limits);
            std::vector<GhostMeta> metas;
            for (size_t i = 0; i < c.uploads.size(); ++i) {
                metas.push_back(Meta(static_cast<int64_t>(i + 1), c.uploads[i].mapid, c.uploads[i].type));
            }
            if (reversed) std::reverse(metas.begin(), metas.end());
            // The flag goes with the order: true when ids arrive oldest first, as live uploads do,
            // and false for the newest-first scan.
            for (const auto& m : metas) index.Add(m, !reversed);
            EXPECT_EQ(Ids(index.BuildList(1)), c.expected) << (reversed ? "newest first" : "oldest first");
        }
    }
}

// Adding an id the index already holds returns false and changes neither the count nor the list,
// so a row may be offered twice without harm.
TEST(GhostIndexTest, DuplicateIdsAreIgnored) {
    GhostIndex index({20, 500, 50});
    EXPECT_TRUE(index.Add(Meta(1, "A", "success"), true));
    EXPECT_FALSE(index.Add(Meta(1, "A", "success"), true));
    EXPECT_EQ(index.Count(), 1);
    EXPECT_EQ(index.BuildList(1).ghosts.size(), 1u);
}

TEST(GhostIndexTest, NicksAreDistinctNewestFirstAndCapped) {
    GhostIndex index({20, 500, 3});
    // Read from the newest: bob, dan, the empty nick (skipped), cid, and the limit of three is
    // reached. The older bob does not count again, and ann is too old to get in.
    const char* nicks[] = {"ann", "bob", "ann", "cid", "", "dan", "bob"};
    for (int i = 0; i < 7; ++i) index.Add(Meta(i + 1, "A", "success", nicks[i]), true);
    EXPECT_EQ(index.BuildList(1).nicks, (std::vector<std::string>{"bob", "dan", "cid"}));
}

TEST(GhostIndexTest, GapsAreRememberedUntilFoundOrOld) {
    GhostIndex index({20, 500, 50});
    // The time is passed in rather than read from a clock, so 31 seconds can pass without any
    // waiting.
    auto t0 = GhostIndex::Clock::time_point{};
    index.Add(Meta(1, "A", "success"), true, t0);
    // Going from id 1 to id 4 leaves 2 and 3 open: they may belong to uploads that have not been
    // committed yet.
    index.Add(Meta(4, "A", "success"), true, t0);
    EXPECT_EQ(index.PendingGaps(t0, std::chrono::seconds(30)), (std::vector<int64_t>{2, 3}));
    // Finding 3 closes its gap and leaves 2 as the only one still to ask for.
    index.Add(Meta(3, "A", "success"), true, t0);
    EXPECT_EQ(index.PendingGaps(t0, std::chrono::seconds(30)), (std::vector<int64_t>{2}));
    // Past the 30 seconds, id 2 is given up. An id whose transaction was rolled back never
    // appears, so without this limit it would be asked for forever.
    EXPECT_TRUE(index.PendingGaps(t0 + std::chrono::seconds(31), std::chrono::seconds(30)).empty());
}

TEST(GhostIndexTest, PickIsUniformOverSuccesses) {
    GhostIndex index({20, 500, 50});
    // 10 successes among 40 fails: fails must never be picked, successes about equally often.
    int64_t id = 0;
    // i % 5 == 0 makes ids 1, 6, 11, ..., 46 the successes, which is why (picked - 1) % 5 must be
    // 0 below.
    for (int i = 0; i < 50; ++i) index.Add(Meta(++id, "A", i % 5 == 0 ? "success" : "fail"), true);
    std::mt19937_64 rng(12345);
    std::map<int64_t, int> hits;
    const int draws = 20000;
    // Dereferenced without a check because level A has ghosts; for an unknown level Pick returns
    // an empty optional.
    for (int i = 0; i < draws; ++i) ++hits[*index.Pick("A", rng)];
    ASSERT_EQ(hits.size(), 10u);
    // 20000 draws over 10 successes give 2000 expected hits each, the base for the chi-square sum.
    double expected = draws / 10.0, chi2 = 0;
    for (const auto& [picked, count] : hits) {
        EXPECT_EQ((picked - 1) % 5, 0) << "picked a fail: " << picked;
        chi2 += (count - expected) * (count - expected) / expected;
    }
    // 9 degrees of freedom: 27.88 is the 0.999 quantile; the fixed seed makes this deterministic.
    EXPECT_LT(chi2, 27.88);
}

TEST(GhostIndexTest, PickFallsBackToFailsAndKnowsUnknownLevels) {
    GhostIndex index({20, 500, 50});
    index.Add(Meta(1, "A", "fail"), true);
    index.Add(Meta(2, "A", "fail"), true);
    std::mt19937_64 rng(1);
    std::map<int64_t, int> hits;
    for (int i = 0; i < 1000; ++i) ++hits[*index.Pick("A", rng)];
    // With no success in the level both fails must turn up; a fallback that took only the newest
    // would leave one entry here.
    EXPECT_EQ(hits.size(), 2u);
    EXPECT_FALSE(index.Pick("B", rng).has_value());
}

// A file of a chosen size whose content does not matter, since the cache tests look only at ids
// and byte counts.
GhostFile File(int64_t id, size_t bytes) {
    return GhostFile{Meta(id, "A", "success"), std::make_shared<const std::string>(bytes, 'x')};
}

TEST(FileCacheTest, EvictsLeastRecentlyUsedOverTheByteBudget) {
    // Room for three files of 1,000 bytes with their metadata, not four.
    FileCache cache(3 * 1800);
    // The budget is 5400 bytes. Three files fit and a fourth does not only while the cache counts
    // more than 350 and at most 800 extra bytes per file; a change to that accounting can break
    // this test.
    cache.Put(File(1, 1000));
    cache.Put(File(2, 1000));
    cache.Put(File(3, 1000));
    // The lookup is part of the setup: reading 1 makes it recently used. Without it, 1 would be
    // the one evicted when 4 arrives.
    ASSERT_TRUE(cache.Get(1).has_value());  // 2 is now the least recently used
    cache.Put(File(4, 1000));
    EXPECT_TRUE(cache.Get(1).has_value());
    EXPECT_FALSE(cache.Get(2).has_value());
    EXPECT_TRUE(cache.Get(3).has_value());
    EXPECT_TRUE(cache.Get(4).has_value());
    EXPECT_LE(cache.Bytes(), 3u * 1800u);
    cache.Put(File(5, 100000));  // larger than the budget: not cached, nothing evicted
    EXPECT_FALSE(cache.Get(5).has_value());
    // Still three entries: a file that could never fit must not push out those that do.
    EXPECT_EQ(cache.Size(), 3u);
}

TEST(TextCacheTest, EvictsLeastRecentlyUsedAndReplacesById) {
    auto text = [](size_t bytes, char c) { return std::make_shared<const std::string>(bytes, c); };
    // The budget is 4500 bytes, so three texts of 1000 fit and a fourth does not while each entry
    // counts between 126 and 500 extra bytes.
    TextCache cache(3 * 1500);
    cache.Put(1, text(1000, 'a'));
    cache.Put(2, text(1000, 'b'));
    cache.Put(3, text(1000, 'c'));
    ASSERT_NE(cache.Get(1), nullptr);  // 2 is now the least recently used
    cache.Put(4, text(1000, 'd'));
    EXPECT_EQ(cache.Get(2), nullptr);
    ASSERT_NE(cache.Get(1), nullptr);
    EXPECT_EQ(*cache.Get(1), std::string(1000, 'a'));
    cache.Put(3, text(500, 'e'));  // the same id again: one entry, the new text
    ASSERT_NE(cache.Get(3), nullptr);
    EXPECT_EQ(*cache.Get(3), std::string(500, 'e'));
    // Putting id 3 again replaced its text; a second entry under the same id would make this four.
    EXPECT_EQ(cache.Size(), 3u);
    EXPECT_LE(cache.Bytes(), 3u * 1800u);
    cache.Put(5, text(100000, 'f'));  // larger than the budget: not cached, nothing evicted
    EXPECT_EQ(cache.Get(5), nullptr);
    EXPECT_EQ(cache.Size(), 3u);
}

TEST(GzipTest, RoundTripsAndRejectsDamage) {
    std::string text = "{\"nick\":\"\\u00e9\",\"moves\":[";
    for (int i = 0; i < 2000; ++i) text += "[" + std::to_string(i % 97) + ",1,2],";
    text += "[]]}";
    // The empty string and a lone NUL are the edge cases: an empty input still yields a valid
    // stream, and a NUL must not end the text early.
    for (const std::string& input : {std::string(), std::string(1, '\0'), text}) {
        auto gz = GzipCompress(input);
        ASSERT_TRUE(gz.ok());
        // The smallest gzip member has a 10-byte header and an 8-byte trailer, even before any
        // compressed data.
        ASSERT_GE(gz->size(), 18u);
        EXPECT_EQ(static_cast<unsigned char>((*gz)[0]), 0x1f);  // gzip magic
        EXPECT_EQ(static_cast<unsigned char>((*gz)[1]), 0x8b);
        auto back = GzipDecompress(*gz);
        ASSERT_TRUE(back.ok());
        EXPECT_EQ(*back, input);
    }
    auto gz = GzipCompress(text);
    EXPECT_LT(gz->size(), text.size() / 4);
    // Three kinds of damage: a stream cut in half, input that is not gzip, and extra bytes after a
    // complete stream.
    EXPECT_FALSE(GzipDecompress(gz->substr(0, gz->size() / 2)).ok());
    EXPECT_FALSE(GzipDecompress("not gzip at all").ok());
    EXPECT_FALSE(GzipDecompress(*gz + "trailing").ok());
}

// Bodies arrive gzip-compressed from clients: members one after another, a wrong stated length (the
// last four bytes), and the limit met exactly or passed by one byte.
TEST(GzipTest, ReadsMembersWithinALimit) {
    const std::string a(3000, 'a'), b = "{\"b\":[1,2,3]}";
    const std::string gzA = *GzipCompress(a), gzB = *GzipCompress(b), gzEmpty = *GzipCompress("");
    std::string lying = gzA;
    // The length field is little-endian, so these bytes read as 5 while the member unpacks to
    // 3000.
    lying.replace(lying.size() - 4, 4, std::string("\x05\0\0\0", 4));  // says 5 bytes: damaged
    struct Case {
        const char* name;
        std::string gzip;
        size_t limit;
        bool ok;
        std::string text;  // when ok
        // Tells a text over the limit from a damaged one; both fail, but the caller can answer
        // them differently.
        bool tooLarge;     // when not
    };
    // The limit applies to the sum of all members: a has 3000 bytes and b has 13, so a limit of
    // 3013 passes and 3012 fails as too large. An empty member in the middle adds nothing and must
    // not end the reading.
    const Case cases[] = {
        {"one member", gzA, 1 << 20, true, a, false},
        {"two members", gzA + gzB, 1 << 20, true, a + b, false},
        {"an empty member between", gzB + gzEmpty + gzB, 1 << 20, true, b + b, false},
        {"a stated length that lies", lying, 1 << 20, false, "", false},
        {"exactly the limit", gzA + gzB, a.size() + b.size(), true, a + b, false},
        {"one byte past the limit", gzA + gzB, a.size() + b.size() - 1, false, "", true},
        {"the first member past the limit", gzA, 100, false, "", true},
        {"a second member cut short", gzA + gzB.substr(0, gzB.size() - 3), 1 << 20, false, "", false},
        {"bytes after the last member", gzA + "xy", 1 << 20, false, "", false},
        {"nothing", "", 1 << 20, false, "", false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of what is expected, so a refusal that leaves the flag untouched
        // fails the check.
        bool tooLarge = !c.tooLarge;
        auto text = GzipDecompress(c.gzip, c.limit, &tooLarge);
        // An ASSERT, because going on after a wrong outcome would read the text of a failed result
        // or the error of a good one.
        ASSERT_EQ(text.ok(), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(*text, c.text) << c.name;
        } else {
            EXPECT_EQ(tooLarge, c.tooLarge) << c.name << ": " << text.error().message;
        }
    }
}

}  // namespace
}  // namespace ghostd
