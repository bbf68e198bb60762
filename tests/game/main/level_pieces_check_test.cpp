// The level checker for the moving and timed pieces: every listed level's pieces keep to its
// bounds, carry their riders, return and bounce (see piece_checks.h); a course with one of each
// piece passes, and a course with each fault is told what is wrong with which piece.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/level/level_settings.h"
#include "platform/core/scene.h"
#include "tests/game/game_resources_world.h"
#include "tests/game/main/listed_levels.h"
#include "tests/game/main/piece_checks.h"

namespace echo::game {
namespace {

class PieceChecks : protected test::GameResourcesWorld {
protected:
    /// The faults of the scene called name (from the level folder or the checker's fixtures).
    std::vector<std::string> FaultsOf(const std::string& name) {
        world->AddSceneDirectory(ECHO_SOURCE_DIR "/tests/game/main/fixtures");
        world->AddSceneDirectory(ECHO_SOURCE_DIR "/tests/fixtures/showcase");
        auto loaded = world->LoadScene(name);
        EXPECT_TRUE(loaded) << loaded.error().message;
        if (!loaded) return {"(not loaded)"};
        for (int frame = 0; frame < 3; ++frame) world->Frame();
        const LevelSettings* settings = world->Find<LevelSettings>();
        EXPECT_NE(settings, nullptr);
        return PieceFaults(**loaded, settings ? settings->ypos_die : -30.0f);
    }
};

class ListedLevelPieces : public ::testing::TestWithParam<std::string>, protected PieceChecks {};

TEST_P(ListedLevelPieces, KeepToTheLevelAndComeBack) {
    for (const std::string& fault : FaultsOf(GetParam())) ADD_FAILURE() << fault;
}

INSTANTIATE_TEST_SUITE_P(LevelList, ListedLevelPieces, ::testing::ValuesIn(ListedScenes()), CaseNameOf);

class PieceChecker : public ::testing::Test, protected PieceChecks {};

TEST_F(PieceChecker, PassesACourseWithOneOfEachPiece) {
    EXPECT_EQ(FaultsOf("PiecesCourse"), std::vector<std::string>{});
}

TEST_F(PieceChecker, PassesTheShowCoursesThatLevelgenWrites) {
    // Written by tools/levelgen/showcase.py through the same helpers the levels use.
    for (const char* course : {"ShowcaseLift", "ShowcaseDrop", "ShowcasePush", "ShowcaseBounce", "ShowcaseCrowd"})
        EXPECT_EQ(FaultsOf(course), std::vector<std::string>{}) << course;
}

TEST_F(PieceChecker, NamesEveryFaultyPieceWithItsFault) {
    std::vector<std::string> faults = FaultsOf("PieceFaultsCourse");
    std::sort(faults.begin(), faults.end());
    const std::vector<std::string> expected = {
        "DropForGood: a drop platform with no return",
        "FlatPad: a bounce pad with no bounce height",
        "LiftIntoTheVoid: its path goes below the death height",
        "LiftOffTheEdge: its path leaves the level's bounds",
        "LiftStandingStill: a moving piece that never moves",
        "LooseLift: a moving piece needs a kinematic Rigidbody",
        "SweeperTooLong: its path leaves the level's bounds",
    };
    EXPECT_EQ(faults, expected);
}

}  // namespace
}  // namespace echo::game
