// Every level of the level list is finished headless by its committed script
// (tests/runs/<level>_finish.input), and every level with a checkpoint script
// (<level>_checkpoint.input) dies, continues from the checkpoint and still finishes; a bypass
// script (<level>_bypass.input) tries a way round a gate or a jump the level asks for, and must
// not finish. The cases
// come from the level list and the runs folder, so a new level is played without editing this file.
// Each run's ghost record passes the ghost service's check against the level facts the build wrote,
// with the level version the game computed itself. The finish run is also the level's way: no
// jump the walker can make on the level skips ahead along it unless the level marks the landing.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "server/validate/level_facts.h"
#include "server/validate/run_check.h"
#include "server/validate/upload_validator.h"
#include "tests/game/game_resources_world.h"
#include "tests/game/main/course_run.h"
#include "tests/game/main/level_reach.h"
#include "tests/game/main/listed_levels.h"
#include "tests/game/main/way_shortcuts.h"

namespace echo::game {
namespace {

namespace fs = std::filesystem;

const std::string kRuns = ECHO_SOURCE_DIR "/tests/runs/";

/// The listed levels that have a checkpoint script.
std::vector<std::string> LevelsWithCheckpointRuns() {
    std::vector<std::string> levels;
    for (const std::string& scene : ReadCommittedLevelList().sceneNames)
        if (fs::exists(kRuns + scene + "_checkpoint.input")) levels.push_back(scene);
    return levels;
}

/// The listed levels that have a bypass script: a try at the finish by a way the level shuts.
std::vector<std::string> LevelsWithBypassRuns() {
    std::vector<std::string> levels;
    for (const std::string& scene : ReadCommittedLevelList().sceneNames)
        if (fs::exists(kRuns + scene + "_bypass.input")) levels.push_back(scene);
    return levels;
}

/// A scene loaded from the committed resources (and the folders given) with the game's player, and
/// its reach graph.
struct LoadedReach : test::GameResourcesWorld {
    explicit LoadedReach(const std::string& scene, const std::vector<std::string>& dirs = {}) {
        for (const std::string& dir : dirs) world->AddSceneDirectory(dir);
        auto loaded = world->LoadScene(scene);
        if (!loaded) {
            reach.fault = loaded.error().message;
            return;
        }
        for (int frame = 0; frame < 3; ++frame) world->Frame();
        reach = BuildLevelReach(*world, **loaded);
        reach.objects.clear();  // they go with this world
    }
    LevelReach reach;
};

/// Every frame's position of the player, for the way it takes.
const std::vector<std::string> kTraceEveryFrame = {"--trace-player", "0.016"};

/// The shortcuts a run's traced way leaves open on its scene (or why they could not be found).
std::vector<std::string> ShortcutsOnTheWay(const CourseRun& run, const std::string& scene,
                                           const std::vector<std::string>& dirs = {}) {
    LoadedReach loaded(scene, dirs);
    if (!loaded.reach.graph || !loaded.reach.fault.empty()) return {"no reach graph: " + loaded.reach.fault};
    const ReachGraph& graph = *loaded.reach.graph;
    const std::vector<WayStep> way = WayFromTrace(run.Trace(0), graph);
    if (!SpineOf(way, graph.Pieces().size()).OnSpine(loaded.reach.finish))
        return {"the way does not end on the finish's piece"};
    return UnmarkedShortcuts(graph, loaded.reach.limits, way);
}

class LevelRun : public ::testing::TestWithParam<std::string> {
protected:
    CourseRun Play(const std::string& kind, const std::vector<std::string>& extra = {}) {
        return PlayCourse(GetParam(), GetParam() + "_" + kind, dir.File(kind), extra);
    }
    /// The records a finish leaves: a best time, the star count, the next level unlocked.
    void ExpectFinishRecords(const CourseRun& run, int stars) {
        EXPECT_EQ(run.Count("Oyuncu Level Sonu Trigger'ına girdi!"), 1) << run.log;
        ASSERT_TRUE(run.prefs->HasKey("Best_" + GetParam())) << run.prefsText;
        EXPECT_GT(run.prefs->GetFloat("Best_" + GetParam()), 5.0f);
        EXPECT_EQ(run.prefs->GetInt("Star_" + GetParam()), stars) << run.log;
        EXPECT_EQ(run.prefs->GetInt("gamewin"), 1);
        if (auto next = ReadCommittedLevelList().GetNextLevel(GetParam())) {
            EXPECT_EQ(run.prefs->GetString("Map_" + *next), *next);
        }
    }

    /// The run's record checks out as an upload would: the game's level version is the facts' one.
    void ExpectRecordVerifies(const CourseRun& run, const std::string& kind) {
        static const auto levels = ghostd::LoadLevelCatalog(ECHO_LEVEL_FACTS);
        ASSERT_TRUE(levels.ok()) << levels.error().message;
        const ghostd::LevelFacts* facts = levels.value()->Find(GetParam());
        ASSERT_NE(facts, nullptr);
        const std::string mark = "GhostRecorder: level " + GetParam() + " version ";
        const size_t at = run.Find(mark);
        ASSERT_NE(at, std::string::npos) << run.log;
        const std::string version = run.log.substr(at + mark.size(), facts->version.size());
        EXPECT_EQ(version, facts->version);
        const std::string text = ReadWholeFile(dir.File(kind) + "/ghost_records/" + GetParam() + ".json");
        ghostd::UploadVerdict upload = ghostd::ValidateRecordFile(text, "test");
        ASSERT_TRUE(upload.ok) << upload.rejection.message;
        upload.ghost.levelVersion = version;
        const ghostd::RunVerdict verdict = ghostd::CheckRun(upload.ghost, *levels.value());
        EXPECT_TRUE(verdict.verified) << verdict.reason << ": " << verdict.detail;
        EXPECT_EQ(upload.ghost.type, "success");
    }

    /// The gates the scene file places (each is a copy of the gate template).
    int GatesInScene() const {
        const std::string text = ReadWholeFile(ECHO_SOURCE_DIR "/assets/levels/" + GetParam() + ".json");
        int gates = 0;
        for (size_t at = text.find("templates/gate.json"); at != std::string::npos;
             at = text.find("templates/gate.json", at + 1))
            ++gates;
        return gates - (text.find("\"gateTemplate\"") != std::string::npos ? 1 : 0);
    }

    /// The camera shows the player in 99 % of the run's frames and the way ahead in 95 %.
    static void ExpectCameraGoal(const CourseRun& run) {
        const size_t at = run.Find("camera: player visible ");
        ASSERT_NE(at, std::string::npos) << run.log;
        double player = 0.0, ahead = 0.0;
        ASSERT_EQ(std::sscanf(run.log.c_str() + at, "camera: player visible %lf%% of frames, ahead visible %lf%%",
                              &player, &ahead),
                  2);
        EXPECT_GE(player, 99.0) << "the camera hides the player; echorun --camera-report tells how often";
        EXPECT_GE(ahead, 95.0) << "the camera hides the way ahead; echorun --camera-report tells how often";
    }

    test::TempDir dir;
};

using LevelFinishRun = LevelRun;
using LevelCheckpointRun = LevelRun;
using LevelBypassRun = LevelRun;

TEST_P(LevelFinishRun, FinishesWithEveryStarInsideTheTargetTime) {
    ASSERT_TRUE(fs::exists(kRuns + GetParam() + "_finish.input")) << "no finish script";
    std::vector<std::string> options = kTraceEveryFrame;
    options.push_back("--camera-report");
    CourseRun run = Play("finish", options);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    ExpectCameraGoal(run);
    // The run is the level's way: no jump the walker can make skips ahead along it unless the
    // level marks the landing as a shortcut it means.
    for (const std::string& shortcut : ShortcutsOnTheWay(run, GetParam())) ADD_FAILURE() << shortcut;
    // A clean run: no death, no heart spent, both stars found and the target time kept.
    for (const char* line :
         {"zemin ray hit", "levelSettings.ypos_die hit", "1 can yandi player isinlandi", "Hedef süre geçti!"})
        EXPECT_EQ(run.Count(line), 0) << line << "\n" << run.log;
    EXPECT_EQ(run.Count("Yıldız Toplandı!"), 2) << run.log;
    EXPECT_EQ(run.Count("TimeManager First Input"), 1);
    // Every gate of the level was opened on the way: its key can be reached before it.
    EXPECT_EQ(run.Count("kapi acildiii!!!"), GatesInScene()) << run.log;
    ExpectFinishRecords(run, 3);
    ExpectRecordVerifies(run, "finish");
}

TEST_P(LevelCheckpointRun, DiesContinuesFromTheCheckpointAndFinishes) {
    CourseRun run = Play("checkpoint");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    size_t saved = run.Find("Checkpoint [checkpointPosition: ");
    ASSERT_NE(saved, std::string::npos) << run.log;
    size_t died = std::min(run.Find("levelSettings.ypos_die hit", saved), run.Find("zemin ray hit", saved));
    ASSERT_NE(died, std::string::npos) << run.log;
    size_t continued = run.Find("OnCheckpointClicked", died);
    ASSERT_NE(continued, std::string::npos) << run.log;
    EXPECT_EQ(run.Count("OnCheckpointClicked"), 1);
    // The continue keeps the run: one first input, the stars picked up before the fall count.
    EXPECT_EQ(run.Count("TimeManager First Input"), 1);
    EXPECT_NE(run.Find("Oyuncu Level Sonu Trigger'ına girdi!", continued), std::string::npos);
    EXPECT_EQ(run.Count("Yıldız Toplandı!"), 2) << run.log;
    // The fall cost time: the time star may be gone, the two found stars stay.
    ExpectFinishRecords(run, run.Count("Hedef süre geçti!") ? 2 : 3);
    ExpectRecordVerifies(run, "checkpoint");
}

TEST_P(LevelBypassRun, NeverReachesTheFinish) {
    CourseRun run = Play("bypass");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.Count("TimeManager First Input"), 1) << run.log;  // it did set off
    EXPECT_EQ(run.Count("Oyuncu Level Sonu Trigger'ına girdi!"), 0) << run.log;
    EXPECT_EQ(run.Count("kapi acildiii!!!"), 0) << run.log;
    EXPECT_FALSE(run.prefs->HasKey("Best_" + GetParam())) << run.prefsText;
}

// A way out along one leg, across, and back along a second leg one jump beside the first: the jump
// across from the start skips the turn, unless the course names the second leg as a shortcut.
TEST(ShortcutCheck, FindsAJumpAcrossAUTurnUnlessTheLandingIsMarked) {
    const std::string fixtures = ECHO_SOURCE_DIR "/tests/game/main/fixtures";
    test::TempDir dir;
    for (const char* scene : {"UTurnCourse", "MarkedUTurnCourse"}) {
        CourseRun run = PlayCourse(scene, "../game/main/fixtures/UTurnCourse", dir.File(scene),
                                   {"--scene-dir", fixtures, "--trace-player", "0.016"});
        ASSERT_EQ(run.exitCode, 0) << run.log;
        ASSERT_EQ(run.Count("Oyuncu Level Sonu Trigger'ına girdi!"), 1) << run.log;
        std::vector<std::string> found = ShortcutsOnTheWay(run, scene, {fixtures});
        if (std::string(scene) == "UTurnCourse") {
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].rfind("Out -> Back skips ", 0), 0u) << found[0];
        } else {
            EXPECT_TRUE(found.empty()) << found[0];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(LevelList, LevelFinishRun, ::testing::ValuesIn(ListedScenes()), CaseNameOf);
INSTANTIATE_TEST_SUITE_P(LevelList, LevelCheckpointRun, ::testing::ValuesIn(LevelsWithCheckpointRuns()), CaseNameOf);
INSTANTIATE_TEST_SUITE_P(LevelList, LevelBypassRun, ::testing::ValuesIn(LevelsWithBypassRuns()), CaseNameOf);

}  // namespace
}  // namespace echo::game
