// Every level of the level list is finished headless by its committed script
// (tests/runs/<level>_finish.input), and every level with a checkpoint script
// (<level>_checkpoint.input) dies, continues from the checkpoint and still finishes. The cases
// come from the level list and the runs folder, so a new level is played without editing this file.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/game/main/course_run.h"
#include "tests/game/main/listed_levels.h"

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

TEST_P(LevelFinishRun, FinishesWithEveryStarInsideTheTargetTime) {
    ASSERT_TRUE(fs::exists(kRuns + GetParam() + "_finish.input")) << "no finish script";
    CourseRun run = Play("finish", {"--camera-report"});
    ASSERT_EQ(run.exitCode, 0) << run.log;
    ExpectCameraGoal(run);
    // A clean run: no death, no heart spent, both stars found and the target time kept.
    for (const char* line :
         {"zemin ray hit", "levelSettings.ypos_die hit", "1 can yandi player isinlandi", "Hedef süre geçti!"})
        EXPECT_EQ(run.Count(line), 0) << line << "\n" << run.log;
    EXPECT_EQ(run.Count("Yıldız Toplandı!"), 2) << run.log;
    EXPECT_EQ(run.Count("TimeManager First Input"), 1);
    // Every gate of the level was opened on the way: its key can be reached before it.
    EXPECT_EQ(run.Count("kapi acildiii!!!"), GatesInScene()) << run.log;
    ExpectFinishRecords(run, 3);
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
}

INSTANTIATE_TEST_SUITE_P(LevelList, LevelFinishRun, ::testing::ValuesIn(ListedScenes()), CaseNameOf);
INSTANTIATE_TEST_SUITE_P(LevelList, LevelCheckpointRun, ::testing::ValuesIn(LevelsWithCheckpointRuns()), CaseNameOf);

}  // namespace
}  // namespace echo::game
