// Ghost file cache: which names an address gives, and a fetch through it.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "game/ghost/ghost_file_cache.h"
#include "tests/game/ghost/ghost_net_world.h"

namespace echo::game::test {
namespace {

TEST(GhostFileCache, NameIsTheLastPathSegmentDecoded) {
    struct Case {
        const char* url;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {"https://h:4001/ghost/12.json", "12.json"},
        {"https://h/a/b/12.json?v=2#top", "12.json"},
        {"https://h/ghost/my%20run.json", "my run.json"},
        {"https://h/ghost/%41.json", "A.json"},
        {"https://h/ghost/", std::nullopt},
        {"https://h", std::nullopt},
        {"https://h/ghost/.", std::nullopt},
        {"https://h/ghost/..", std::nullopt},
        {"https://h/ghost/%2e%2E", std::nullopt},
        {"https://h/ghost/..%2Fescape.json", std::nullopt},
        {"https://h/ghost/a%5Cb.json", std::nullopt},
        {"https://h/ghost/a%00b.json", std::nullopt},
        {"https://h/ghost/a%zzb.json", std::nullopt},
        {"https://h/ghost/a%4", std::nullopt},
        // Control characters and broken UTF-8 could forge a log line or trip a file system.
        {"https://h/ghost/nl%0aname.json", std::nullopt},
        {"https://h/ghost/esc%1b.json", std::nullopt},
        {"https://h/ghost/del%7f.json", std::nullopt},
        {"https://h/ghost/c1%c2%85.json", std::nullopt},
        {"https://h/ghost/bad%ff.json", std::nullopt},
        {"https://h/ghost/overlong%c0%af.json", std::nullopt},
        {"https://h/ghost/surrogate%ed%a0%80.json", std::nullopt},
        {"https://h/ghost/cut%e2%82.json", std::nullopt},
        {"https://h/ghost/caf%c3%a9.json", "caf\xc3\xa9.json"},
        {"https://h/ghost/%e2%82%ac.json", "\xe2\x82\xac.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(GhostFileCache::NameFromUrl(c.url), c.name);
    }
}

// Runs one fetch to its end and gives the path it called back with ("" for none).
std::string Fetch(GhostNetWorld& w, const std::string& url) {
    std::string path;
    bool ended = false;
    // A routine owned by the spawner's object stands in for the spawner's own use.
    GhostSpawner& spawner = w.AddSpawner();
    SettingsStore::Current().Set("ingame_enabled", "false");
    spawner.StartRoutine([](std::string u, std::string* out, bool* done) -> Routine {
        co_await GhostFileCache::GetFileRoutine(u, [out](const std::string& p) { *out = p; });
        *done = true;
    }(url, &path, &ended));
    for (int i = 0; i < 20 && !ended; ++i) w.Frame();
    EXPECT_TRUE(ended);
    return path;
}

TEST(GhostFileCache, ACachedNameIsNeverFetchedAgainOnlyTouched) {
    const std::string text = GhostRecordText("DevCourse", 3);
    GhostNetWorld w([&](const SeenRequest&) { return CannedAnswer{200, {}, text}; });
    const std::string first = Fetch(w, w.BaseUrl() + "/ghost/7.json");
    EXPECT_EQ(first, GhostFileCache::Folder() + "/7.json");
    EXPECT_EQ(GhostRecordFile::ReadText(first).value(), text);
    ASSERT_EQ(w.Requests().size(), 1u);

    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(48);
    std::filesystem::last_write_time(first, old);
    // Another path before the name, and a query: the same cache file.
    const std::string second = Fetch(w, w.BaseUrl() + "/mirror/ghost/7.json?fresh=1");
    EXPECT_EQ(second, first);
    EXPECT_EQ(w.Requests().size(), 1u);
    EXPECT_GT(std::filesystem::last_write_time(first), old + std::chrono::hours(47));
}

TEST(GhostFileCache, AFailedDownloadLeavesNoFileAndNoCallback) {
    GhostNetWorld w([](const SeenRequest&) { return CannedAnswer{500, {}, "no"}; });
    EXPECT_EQ(Fetch(w, w.BaseUrl() + "/ghost/8.json"), "");
    EXPECT_FALSE(std::filesystem::exists(GhostFileCache::Folder() + "/8.json"));
    EXPECT_TRUE(w.log.Has("HTTP 500"));
}

}  // namespace
}  // namespace echo::game::test
