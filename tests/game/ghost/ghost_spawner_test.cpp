// The spawner against a loopback service: a good list starts 4-7 ghosts of this level through the
// file cache, and a table of hostile answers each ends with no crash, the right log line and no
// file outside the cache folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "game/ghost/ghost_file_cache.h"
#include "game/ghost/ghost_spawner_so.h"
#include "game/record/ghost_pack.h"
#include "tests/game/ghost/ghost_net_world.h"

namespace echo::game::test {
namespace {

// Builds an answer from status, headers and body. The body comes in by value and is moved on, so a
// large ghost text is not copied a second time. The members of CannedAnswer after the body keep
// their defaults.
CannedAnswer Json(std::string body, int status = 200) {
    return {status, {{"Content-Type", "application/json"}}, std::move(body)};
}

// A service whose list is listText and whose files are files (name → text); 404 otherwise.
ServiceRoute Service(std::string listText, std::map<std::string, std::string> files) {
    // The route owns its list and files through the move captures, because it is called long after
    // this function's parameters are gone. The lambda is not mutable, so each request gets a copy
    // and the same question has the same answer every time.
    return [listText = std::move(listText), files = std::move(files)](const SeenRequest& r) {
        // rfind with start position 0 can match at index 0 alone, which makes it a "starts with"
        // test that does not scan the rest of the target.
        if (r.target.rfind("/ghost-api/get_ghosts/", 0) == 0) return Json(listText);
        const std::string prefix = "/ghost/";
        if (r.target.rfind(prefix, 0) == 0) {
            // The game asks for the packed form (?pack=1); this service sends files as stored.
            const std::string name = r.target.substr(prefix.size());
            // Cuts the query off before the lookup: "1.json?pack=1" becomes "1.json". Without a
            // '?' find returns npos and substr keeps the whole name.
            auto it = files.find(name.substr(0, name.find('?')));
            if (it != files.end()) return Json(it->second);
        }
        return Json("{\"error\":\"not found\"}", 404);
    };
}

// True when each path begins with "cache/" or is the preferences file, which legitimately lives
// beside that folder. An empty list also passes, so this says nothing about whether anything was
// cached; tests that care check that separately.
bool AllInsideCache(const std::vector<std::string>& files) {
    return std::all_of(files.begin(), files.end(), [](const std::string& f) {
        return f.rfind("cache/", 0) == 0 || f == PreferencesStore::kFileName;
    });
}

// Runs the same list twice, each time in a new world. The first run notes which files were asked
// for; the second finds exactly those on disk before its spawner exists, and must then manage
// without a single file request.
TEST(GhostSpawner, StartsFourToSevenGhostsOfThisLevelAndCachesTheirFiles) {
    std::vector<std::pair<std::string, std::string>> entries;
    std::map<std::string, std::string> files;
    for (int i = 1; i <= 10; ++i) {
        const std::string name = std::to_string(i) + ".json";
        entries.emplace_back("DevCourse", name);
        // Long enough that no ghost ends while the test watches, wherever it starts.
        files[name] = GhostRecordText("DevCourse", 400);
    }
    entries.emplace_back("Level1", "other.json");  // another level's ghost: never fetched
    // The service does hold this file, so a wrong fetch would succeed. The request check below
    // catches it even if the fetched ghost is not played.
    files["other.json"] = GhostRecordText("Level1", 40);
    const std::string list = GhostListText(entries);

    std::set<std::string> firstRunFiles;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first run" : "second run, same cache folder");
        // Service takes both arguments by value, so files is still intact for the second run,
        // which writes its cache from it.
        GhostNetWorld w(Service(list, files));
        if (run == 1) {
            // The second run finds the first run's files in its cache.
            for (const std::string& name : firstRunFiles) {
                // create_directories does nothing when the folder is already there, so repeating
                // it for each name is harmless.
                std::filesystem::create_directories(GhostFileCache::Folder());
                ASSERT_TRUE(GhostRecordFile::WriteText(GhostFileCache::Folder() + "/" + name, files[name]).ok());
            }
        }
        w.AddSpawner();
        w.Frames(80);
        const auto ghosts = w.Ghosts();
        EXPECT_GE(ghosts.size(), 4u);
        EXPECT_LE(ghosts.size(), 7u);
        for (const GhostPlayer* ghost : ghosts) {
            // The level is read from the data each ghost plays, so a record of another level would
            // show here whatever its list entry claimed.
            EXPECT_EQ(ghost->gd.mapid, "DevCourse");
            EXPECT_TRUE(ghost->playing);
        }
        EXPECT_TRUE(w.Requests("/ghost/other.json").empty());
        EXPECT_FALSE(w.ghostTemplate->ActiveSelf());
        EXPECT_EQ(w.log.Count("GhostSpawner"), 1);
        // An assert, since the next line dereferences ghostsData. The stored list is the whole
        // answer, not the part for this level: 10 entries of DevCourse plus 1 of Level1 make 11.
        ASSERT_TRUE(GhostSpawnerSO::Named("GhostSpawnerSO").ghostsData);
        EXPECT_EQ(GhostSpawnerSO::Named("GhostSpawnerSO").ghostsData->ghosts.size(), 11u);
        if (run == 0) {
            for (const auto& r : w.Requests("/ghost/")) {
                // "/ghost/" is 7 characters long, so "/ghost/3.json?pack=1" gives "3.json" once
                // the query is cut off too. The set folds repeated requests into one name.
                const std::string name = r.target.substr(7);
                firstRunFiles.insert(name.substr(0, name.find('?')));
            }
            // Without this check an empty set would let the loop below pass with nothing tested,
            // and would give the second run nothing to find in its cache.
            EXPECT_FALSE(firstRunFiles.empty());
            for (const std::string& name : firstRunFiles)
                EXPECT_TRUE(std::filesystem::exists(GhostFileCache::Folder() + "/" + name)) << name;
        } else {
            // Same seed, same draws: every file it wants is cached, so no file is asked for.
            EXPECT_TRUE(w.Requests("/ghost/").empty());
        }
        EXPECT_TRUE(AllInsideCache(w.DataFiles()));
    }
}

TEST(GhostSpawner, DisabledSpawnerAsksForNothingAndKeepsItsTemplate) {
    GhostNetWorld w(Service(GhostListText({{"DevCourse", "1.json"}}), {}));
    // Set before the spawner is added, so the value is in place whenever the spawner first looks
    // at it.
    SettingsStore::Current().Set("ingame_enabled", "false");
    w.AddSpawner();
    w.Frames(10);
    // The text has to match the logged line as it is spelled there, so a change to the message
    // needs the same change here. The template stays active in this case, whereas an enabled
    // spawner switches it off.
    EXPECT_TRUE(w.log.Has("Ghost spawnder disabled: cfg.ingame_enabled false"));
    EXPECT_TRUE(w.Requests().empty());
    EXPECT_TRUE(w.ghostTemplate->ActiveSelf());
}

// One row of the table. The two flags have defaults, so a row that needs neither can stop after
// its ghost count.
struct HostileCase {
    const char* name;
    ServiceRoute route;
    const char* logPart;          // a line holding this was logged
    size_t ghosts;                // ghosts playing at the end
    bool listUrlRefused = false;  // the list address points at a port nobody listens on
    bool noFileRequest = false;   // no ghost file may even be asked for
};

// A valid one-sample record padded with kMaxFileBytes spaces. The total passes the limit by the
// length of the record, whatever the limit is, and since JSON allows trailing white space, size is
// the one thing wrong with it.
std::string Huge() {
    return GhostRecordText("DevCourse", 1) + std::string(GhostFileCache::kMaxFileBytes, ' ');
}

// One sample past the longest run allowed, so the row tests the exact edge of kMaxSamples.
std::string TooLong() {
    return GhostRecordText("DevCourse", static_cast<int>(GhostSpawner::kMaxSamples) + 1);
}

// Every row gets its own world, so no cached file, setting change or log line of one case can
// satisfy the checks of the next.
TEST(GhostSpawner, HostileServiceBehaviours) {
    const std::string one = GhostListText({{"DevCourse", "1.json"}});
    // Cutting at 200 characters leaves broken JSON as long as the 30-sample text is longer than
    // that; a shorter text would come through whole.
    const std::string truncated = GhostRecordText("DevCourse", 30).substr(0, 200);
    std::vector<std::pair<std::string, std::string>> many;
    // Odd numbers give DevCourse and even ones Level1, 5,000 entries each, and all name one file,
    // so the size of the list is the load here and not the number of downloads.
    for (int i = 0; i < 10000; ++i) many.emplace_back(i % 2 ? "DevCourse" : "Level1", "same.json");
    // "onnect" lacks its first letter so that it matches both "Connect" and "connect". The names
    // that would leave the cache are percent-encoded: "..%2F..%2Fescape.json" decodes to
    // "../../escape.json", %5C is a backslash and %00 a zero byte, while "dir/" has nothing after
    // its slash. Note the two shortest records: one without samples leaves a ghost in the count,
    // one with a single sample leaves none.
    const HostileCase cases[] = {
        {"connection refused", Service(one, {}), "onnect", 0, true},
        {"list 500", [](const SeenRequest&) { return Json("oops", 500); }, "HTTP 500", 0},
        {"list 404", [](const SeenRequest&) { return Json("{}", 404); }, "HTTP 404", 0},
        {"list never answers",
         [](const SeenRequest&) {
             // The text breaks off after its first key. Taken as a finished answer it would be a
             // JSON error, but this row wants the timeout to be logged.
             return CannedAnswer{200, {}, "{\"res\"", false, true};
         },
         "timed out", 0},
        {"list not JSON", Service("<html>busy</html>", {}), "ghost list is not valid JSON", 0},
        {"empty list", Service("{\"res\":\"ok\",\"ghosts\":[],\"nicks\":[]}", {}), "GhostSpawner", 0},
        {"other levels only", Service(GhostListText({{"Level1", "1.json"}, {"Level2", "2.json"}}), {}),
         "the list holds no ghost of DevCourse", 0},
        {"file names leaving the cache",
         Service(GhostListText({{"DevCourse", "..%2F..%2Fescape.json"},
                                {"DevCourse", "%2e%2e"},
                                {"DevCourse", "a%00b.json"},
                                {"DevCourse", "x%5C..%5Cescape.json"},
                                {"DevCourse", "dir/"}}),
                 {}),
         "names no file for the cache", 0, false, true},
        {"file missing on the service", Service(one, {}), "HTTP 404", 0},
        {"truncated ghost file", Service(one, {{"1.json", truncated}}), "removed from the cache", 0},
        {"ghost file over the size limit", Service(one, {{"1.json", Huge()}}), "answer body larger than", 0},
        {"record longer than a run", Service(one, {{"1.json", TooLong()}}), "more than a run may; skipped", 0},
        {"record with no samples", Service(one, {{"1.json", GhostRecordText("DevCourse", 0)}}),
         "starts at sample 0 of 0", 1},
        {"record with one sample", Service(one, {{"1.json", GhostRecordText("DevCourse", 1)}}),
         "starts at sample 0 of 1", 0},
        {"list of 10,000 entries", Service(GhostListText(many), {{"same.json", GhostRecordText("DevCourse", 600)}}),
         "starts at sample", 4},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        GhostNetWorld w(c.route);
        // Replaced after the world is built and before the spawner is added, so the very first
        // list request goes to the dead port and the row's route is not reached.
        if (c.listUrlRefused)
            SettingsStore::Current().Set("Url_GetGhosts", "https://127.0.0.1:1/ghost-api/get_ghosts/");
        w.AddSpawner();
        w.Frames(60);
        EXPECT_TRUE(w.log.HasSubstring(c.logPart));
        EXPECT_EQ(w.Ghosts().size(), c.ghosts);
        EXPECT_TRUE(AllInsideCache(w.DataFiles()));
        // The prefix check above would accept a file called escape.json inside the cache; this one
        // refuses that name anywhere in the data folder.
        for (const std::string& f : w.DataFiles()) EXPECT_EQ(f.find("escape"), std::string::npos) << f;
        // Not checked for every row, because cases such as a missing or truncated file depend on a
        // request being made.
        if (c.noFileRequest) {
            EXPECT_TRUE(w.Requests("/ghost/").empty());
        }
    }
}

// A service that sends several packed files in one answer when asked (?pack=1&with=...).
ServiceRoute PackingService(std::string listText, std::map<std::string, std::string> files) {
    return [listText = std::move(listText), files = std::move(files)](const SeenRequest& r) {
        if (r.target.rfind("/ghost-api/get_ghosts/", 0) == 0) return Json(listText);
        // Takes the name between "/ghost/" and the query. With no '?' the length wraps to a huge
        // number, which substr limits to the rest of the text.
        const std::string name = r.target.substr(7, r.target.find('?') - 7);
        const auto with = r.target.find("with=");
        std::vector<std::string> asked{name};
        // Walks the comma-separated names after "with=", which is 5 characters.
        // "/ghost/3.json?pack=1&with=7.json,9.json" yields 3.json, 7.json and 9.json. The last
        // name runs to the end of the target, so "with" has to be the final parameter.
        for (size_t at = with == std::string::npos ? std::string::npos : with + 5; at != std::string::npos;) {
            const auto comma = r.target.find(',', at);
            asked.push_back(r.target.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
            at = comma == std::string::npos ? std::string::npos : comma + 1;
        }
        std::vector<PackedGhostFile> packed;
        for (const std::string& one : asked) {
            // Unknown names are left out without an error. The pack is made from the parsed record
            // and not from its text, so the byte-for-byte check in the test below also covers the
            // way back to text.
            if (files.count(one)) packed.push_back({one, PackGhost(json::FromJson<GhostData>(files.at(one)).value())});
        }
        // front() needs at least one packed file, which holds because the test lists no name that
        // is absent from the map.
        packed.push_back({"not-asked.json", packed.front().packed});  // never cached
        return CannedAnswer{200, {{"Content-Type", std::string(kGhostPacksType)}}, PackGhostFiles(packed)};
    };
}

TEST(GhostSpawner, TheFilesItNeedsComeInOneExchangeFromAServiceThatPacksThemTogether) {
    std::vector<std::pair<std::string, std::string>> entries;
    std::map<std::string, std::string> files;
    for (int i = 1; i <= 40; ++i) {
        const std::string name = std::to_string(i) + ".json";
        entries.emplace_back("DevCourse", name);
        // Each file has its own length, 401 to 440 samples, so a text stored under the wrong name
        // fails the comparison below.
        files[name] = GhostRecordText("DevCourse", 400 + i);
    }
    GhostNetWorld w(PackingService(GhostListText(entries), files));
    SettingsStore::Current().Set("min_count", "6");
    w.AddSpawner();
    w.Frames(80);
    ASSERT_GE(w.Ghosts().size(), 6u);
    const auto asked = w.Requests("/ghost/");
    // The single request is the point of the test, and the assert also protects asked[0] on the
    // next line.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].target.find("?pack=1&with="), std::string::npos) << asked[0].target;
    for (const GhostPlayer* ghost : w.Ghosts()) EXPECT_TRUE(ghost->playing);
    // Cached byte for byte as the service stores them; what was not asked for is not kept.
    int cached = 0;
    for (const auto& [name, text] : files) {
        const std::string path = GhostFileCache::Folder() + "/" + name;
        // Most of the 40 files are not wanted by any ghost and so are not on disk; skipping them
        // compares what was cached and nothing else.
        if (!std::filesystem::exists(path)) continue;
        EXPECT_EQ(GhostRecordFile::ReadText(path).value(), text) << name;
        ++cached;
    }
    // Two cached files from one request prove that the answer carried more than the file named in
    // its path. The bound stays below the six ghosts because several ghosts may share a file.
    EXPECT_GE(cached, 2);
    EXPECT_FALSE(std::filesystem::exists(GhostFileCache::Folder() + "/not-asked.json"));
    EXPECT_TRUE(AllInsideCache(w.DataFiles()));
}

// 500 entries share one name. At least four ghosts need its file at about the same time, yet the
// service may see a single request.
TEST(GhostSpawner, ManyEntriesOfOneFileFetchItOnce) {
    std::vector<std::pair<std::string, std::string>> many(500, {"DevCourse", "same.json"});
    GhostNetWorld w(Service(GhostListText(many), {{"same.json", GhostRecordText("DevCourse", 600)}}));
    w.AddSpawner();
    w.Frames(80);
    EXPECT_GE(w.Ghosts().size(), 4u);
    EXPECT_EQ(w.Requests("/ghost/").size(), 1u);
}

TEST(GhostSpawner, TempNicksComeFromTheListsSpareNicknames) {
    std::vector<std::pair<std::string, std::string>> entries(8, {"DevCourse", "1.json"});
    GhostNetWorld w(Service(GhostListText(entries), {{"1.json", GhostRecordText("DevCourse", 50)}}));
    // AddSpawner returns the spawner, so the flag is set before the first frame runs.
    w.AddSpawner().useTempNicks = true;
    w.Frames(60);
    ASSERT_GE(w.Ghosts().size(), 4u);
    // At least four ghosts share two accepted names, so spare nicknames must be reused when there
    // are more ghosts than spares. The reset test below shows such a record's ghost logged as
    // Runner when the flag is left alone.
    for (const GhostPlayer* ghost : w.Ghosts())
        EXPECT_TRUE(ghost->gd.nick == "spareA" || ghost->gd.nick == "spareB") << ghost->gd.nick;
}

// The Level1 entry stands first in the list and its file is available, so a reset that took an
// entry without looking at its level could fetch 2.json, which the last check rules out.
TEST(GhostSpawner, AResetGhostStartsFromTheBeginningOfARunOfThisLevel) {
    GhostNetWorld w(
        Service(GhostListText({{"Level1", "2.json"}, {"DevCourse", "1.json"}}),
                {{"1.json", GhostRecordText("DevCourse", 200)}, {"2.json", GhostRecordText("Level1", 200)}}));
    SettingsStore::Current().Set("min_count", "1");
    SettingsStore::Current().Set("max_count", "2");
    GhostSpawner& spawner = w.AddSpawner();
    w.Frames(30);
    ASSERT_EQ(w.Ghosts().size(), 1u);
    // Called by hand, so the test need not play 200 samples to reach the end of a run.
    spawner.GhostFinished("Ann");
    w.Frames(8 * 63);  // the reset waits 1 to 7 s
    EXPECT_TRUE(w.log.Has("GhostFinished"));
    EXPECT_TRUE(w.log.HasSubstring("GhostSpawner: ghost 1.json of Runner starts at sample 0 of 200"));
    EXPECT_TRUE(w.Requests("/ghost/2.json").empty());
}

TEST(GhostSpawner, FailedListClearsTheStoredList) {
    // An empty list still counts as a stored one, so the final check can pass only if something
    // clears it. It is set through the same named object that the check reads.
    GhostSpawnerSO::Named("GhostSpawnerSO").ghostsData = ResultGetGhosts{};
    GhostNetWorld w([](const SeenRequest&) { return Json("down", 503); });
    w.AddSpawner();
    w.Frames(5);
    EXPECT_FALSE(GhostSpawnerSO::Named("GhostSpawnerSO").ghostsData);
}

}  // namespace
}  // namespace echo::game::test
