// The spawner with chosen opponents and visibility settings, against a loopback service: the
// record and the rival come from its routes, opponents wait at their first sample, and what shows
// follows ghost_visibility and max_visible_ghosts.

#include <gtest/gtest.h>

#include <algorithm>

#include "game/ghost/ghost_visibility.h"
#include "game/ghost/personal_best.h"
#include "game/ghost/race_opponents.h"
#include "tests/game/ghost/ghost_net_world.h"

namespace echo::game::test {
namespace {

// Runs the ghost spawner in a GhostNetWorld whose requests are answered by Service(), and checks
// which ghosts exist after 80 frames. Spawn() switches race mode, adds the spawner with a
// RaceOpponents component, and splits the ghosts by onRunClock into opponents and random ones.
// Inputs reach the spawner through shared state: the settings store, the resources path and the
// world's data folder. Each test that needs them therefore sets them after building the world and
// before calling Spawn(). The last test spawns nothing and reads the visibility functions
// directly.
CannedAnswer Json(std::string body, int status = 200) {
    return {status, {{"Content-Type", "application/json"}}, std::move(body)};
}

// Goes through GhostData so that only nick and time change while map and samples stay as
// generated. The time is in milliseconds: 4500 appears as 00:04.500 in the closing line.
std::string RecordOf(const std::string& nick, std::int32_t time, int samples = 40) {
    GhostData record = json::FromJson<GhostData>(GhostRecordText("DevCourse", samples)).value();
    record.nick = nick;
    record.time = time;
    return json::ToJson(record);
}

// Ten random ghosts of DevCourse plus the record holder's and a rival's runs, with a board.
ServiceRoute Service() {
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 1; i <= 10; ++i) entries.emplace_back("DevCourse", std::to_string(i) + ".json");
    // The record's and the rival's files are listed with the random ones, so the spawner could
    // draw them a second time; the first test checks that it does not.
    entries.emplace_back("DevCourse", "rec.json");
    entries.emplace_back("DevCourse", "rival.json");
    const std::string list = GhostListText(entries);
    // The list is captured by value because the route outlives this function. The first matching
    // test answers, so their order matters.
    return [list](const SeenRequest& r) {
        if (r.target.rfind("/ghost-api/get_ghosts/", 0) == 0) return Json(list);
        // Only DevCourse has a record here; a request for another map's record falls through to
        // the 404 at the end.
        if (r.target.rfind("/record/DevCourse", 0) == 0)
            return Json(R"({"nick":"Rec","mapid":"DevCourse","time":"3000","filename":"rec.json"})");
        // With a personal best of 5000, the entry just ahead is Riv at 4500, which is the rival
        // the first test expects.
        if (r.target.rfind("/leaderboard/DevCourse?limit=20", 0) == 0)
            return Json(
                R"({"mapid":"DevCourse","entries":[{"rank":1,"nick":"Rec","flag":"tr","time":3000,)"
                R"("filename":"rec.json"},{"rank":2,"nick":"Riv","flag":"de","time":4500,"filename":"rival.json"},)"
                R"({"rank":3,"nick":"Me","flag":"de","time":5000,"filename":"me.json"}],"you":null,"total":3})");
        // Without a '?' find gives npos and substr keeps the whole target. The two named files
        // must be matched before the general /ghost/ prefix, which would otherwise answer for
        // them.
        const std::string path = r.target.substr(0, r.target.find('?'));  // files are asked ?pack=1
        if (path == "/ghost/rec.json") return Json(RecordOf("Rec", 3000));
        if (path == "/ghost/rival.json") return Json(RecordOf("Riv", 4500));
        // Long enough that no random ghost ends while the test watches, wherever it starts.
        if (r.target.rfind("/ghost/", 0) == 0) return Json(GhostRecordText("DevCourse", 400));
        return Json("{}", 404);
    };
}

// Holds plain pointers to ghosts of the world and owns nothing, so use it only while that world is
// alive.
struct Spawned {
    std::vector<GhostPlayer*> opponents;
    std::vector<GhostPlayer*> random;
};

// Race mode is static, so it is set before the component exists and switched off after the frames,
// or it would carry over into the next spawn.
Spawned Spawn(GhostNetWorld& w, bool race, RaceOpponents** chosen = nullptr) {
    RaceOpponents::SetRaceMode(race);
    GhostSpawner& spawner = w.AddSpawner();
    RaceOpponents* opponents = spawner.GetObject().AddComponent<RaceOpponents>();
    if (chosen) *chosen = opponents;
    w.Frames(80);
    RaceOpponents::SetRaceMode(false);
    Spawned out;
    // A ghost on the run clock counts as an opponent; the others are random ones.
    for (GhostPlayer* ghost : w.Ghosts()) (ghost->onRunClock ? out.opponents : out.random).push_back(ghost);
    return out;
}

// Returns void because the ASSERT macros need it; a failed ASSERT leaves this helper only, and the
// calling test goes on.
void KeepPersonalBest(const GhostNetWorld& w, std::int32_t time) {
    GhostData best = json::FromJson<GhostData>(RecordOf("Me", time, 30)).value();
    ASSERT_TRUE(GhostRecordFile::EnsureFolder(w.data.Path()).ok());
    ASSERT_TRUE(PersonalBest::Offer(w.data.Path(), best));
}

TEST(RaceSpawn, RaceModeRacesThePersonalBestTheRecordAndTheRivalFromSampleZero) {
    GhostNetWorld w(Service());
    KeepPersonalBest(w, 5000);
    RaceOpponents* race = nullptr;
    const Spawned got = Spawn(w, true, &race);
    ASSERT_NE(race, nullptr);
    std::vector<std::string> roles;
    for (const GhostPlayer* ghost : got.opponents) roles.push_back(ghost->role);
    // Sorted so that the check does not depend on the order in which the ghosts were spawned.
    std::sort(roles.begin(), roles.end());
    EXPECT_EQ(roles, (std::vector<std::string>{"PB", "Record", "Rival"}));
    EXPECT_EQ(race->ClosingLine(), "echorun: opponents personal-best=00:05.000 record=00:03.000 rival=00:04.500");
    for (const GhostPlayer* ghost : got.opponents) {
        // No run has started: each waits where its record starts, in its role's colour.
        const GhostPos& first = ghost->gd.moves.front();
        // Samples hold thousandths of a world unit: a z of 12500 means position 12.5.
        EXPECT_NEAR(ghost->GetTransform().WorldPosition().z, first.z / 1000.0f, 1e-3f) << ghost->role;
        EXPECT_EQ(ghost->idxGhost, 0);
    }
    // The record holder's and the rival's runs are not drawn again among the random ghosts.
    for (const GhostPlayer* ghost : got.random) {
        EXPECT_NE(ghost->gd.nick, "Rec");
        EXPECT_NE(ghost->gd.nick, "Riv");
    }
    // Without at least one random ghost the loop above would check nothing and still pass.
    EXPECT_GE(got.random.size(), 1u);
}

TEST(RaceSpawn, WithoutAPersonalBestThePacerRaces) {
    struct Case {
        const char* level;
        std::vector<std::string> roles;
    };
    // Level2 has seed ghosts and no record on this service; DevCourse has a record and no seeds.
    const Case cases[] = {{"Level2", {"Pacer"}}, {"DevCourse", {"Record"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        GhostNetWorld w(Service(), c.level);
        // The resources path is shared by the whole process. It points at the source tree's assets
        // for this spawn, so the seed ghosts can be found, and is emptied again afterwards.
        AppFolders::Current().SetResourcesPath(ECHO_SOURCE_DIR "/assets");
        // Keeps the random ghosts out, so only chosen opponents can appear.
        SettingsStore::Current().Set("ghost_visibility", "chosen");
        const Spawned got = Spawn(w, true);
        AppFolders::Current().SetResourcesPath("");
        std::vector<std::string> roles;
        for (const GhostPlayer* ghost : got.opponents) roles.push_back(ghost->role);
        EXPECT_EQ(roles, c.roles);
        EXPECT_TRUE(got.random.empty());
        EXPECT_TRUE(w.Requests("/leaderboard/").empty());  // no best, no rival to look for
        if (std::string(c.level) == "Level2") {
            const auto seed = RaceOpponents::FastestSeed(ECHO_SOURCE_DIR "/assets/seed_ghosts", "Level2");
            ASSERT_TRUE(seed.has_value());
            EXPECT_EQ(got.opponents[0]->gd.time, seed->time);  // no level settings here: its own time
        }
    }
}

TEST(RaceSpawn, VisibilitySettingsDecideWhatShows) {
    struct Case {
        const char* name;
        const char* visibility;
        int most;
        bool race;
        std::size_t opponents;
        std::size_t minRandom, maxRandom;
    };
    // Chosen opponents use up the limit first: in the last case 4 allowed minus 3 opponents leaves
    // 1 random ghost. "none" hides the opponents too, even in a race.
    const Case cases[] = {
        {"all", "all", 16, false, 0, 4, 7},
        {"chosen only, no race", "chosen", 16, false, 0, 0, 0},
        {"none", "none", 16, false, 0, 0, 0},
        {"at most two", "all", 2, false, 0, 2, 2},
        {"race, chosen only", "chosen", 16, true, 3, 0, 0},
        {"race, none", "none", 16, true, 0, 0, 0},
        {"race, at most four", "all", 4, true, 3, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GhostNetWorld w(Service());
        // A best is kept in every case, so a count of zero opponents comes from race mode or
        // visibility and not from a missing best.
        KeepPersonalBest(w, 5000);
        SettingsStore::Current().Set("ghost_visibility", c.visibility);
        SettingsStore::Current().Set("max_visible_ghosts", std::to_string(c.most));
        const Spawned got = Spawn(w, c.race);
        EXPECT_EQ(got.opponents.size(), c.opponents);
        // A range, because the number of random ghosts is not fixed: with "all" and room for 16, 4
        // to 7 are accepted.
        EXPECT_GE(got.random.size(), c.minRandom);
        EXPECT_LE(got.random.size(), c.maxRandom);
    }
}

TEST(RaceSpawn, TheSettingsScreenChoiceOverridesTheSetting) {
    GhostNetWorld w(Service());
    SettingsStore::Current().Set("ghost_visibility", "none");
    SettingsStore::Current().Set("max_visible_ghosts", "5");
    // Read before anything is stored, to show that the settings count as long as no choice was
    // made; after the two Store calls the same settings are still there but lose.
    EXPECT_EQ(CurrentGhostVisibility(), GhostVisibility::None);
    EXPECT_EQ(CurrentMaxVisibleGhosts(), 5);
    StoreGhostVisibility(GhostVisibility::Chosen);
    StoreMaxVisibleGhosts(64);
    EXPECT_EQ(CurrentGhostVisibility(), GhostVisibility::Chosen);
    EXPECT_EQ(CurrentMaxVisibleGhosts(), 64);
    // An unknown name falls back to showing all ghosts.
    EXPECT_EQ(VisibilityFromName("bogus"), GhostVisibility::All);
}

}  // namespace
}  // namespace echo::game::test
