// The show courses of the moving and timed pieces (tests/fixtures/showcase, written by
// tools/levelgen/showcase.py) played headless with their walks by the echorun program, with the
// game's own player, camera rig and HUD: the lift carries the player over the gap, the drop
// platforms hold long enough to run across, a piston knocks the player aside and the bounce pad
// throws it up onto the ledge.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/game/main/course_run.h"

namespace echo::game {
namespace {

CourseRun PlayShowcase(const std::string& scene, const std::string& data) {
    return PlayCourse(
        scene, "../fixtures/showcase/" + scene, data,
        {"--scene-dir", ECHO_SOURCE_DIR "/tests/fixtures/showcase", "--seconds", "5", "--trace-player", "0.1"});
}

class ShowcaseRuns : public ::testing::Test {
protected:
    test::TempDir data;
};

TEST_F(ShowcaseRuns, EveryPieceWorksWithTheGamesOwnPlayer) {
    struct Case {
        const char* scene;
        glm::vec3 end;  // where the walk ends
        float tolerance;
    };
    const Case cases[] = {
        {"ShowcaseLift", {0.0f, 0.0f, 14.88f}, 0.05f},   // stepped on at z 5.9, carried 9 m
        {"ShowcaseDrop", {0.0f, 0.0f, 16.5f}, 0.6f},     // over the three drops onto the far side
        {"ShowcaseBounce", {0.0f, 4.5f, 14.66f}, 0.6f},  // up onto the 4.5 m ledge and into the finish
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        CourseRun run = PlayShowcase(c.scene, data.Path() + "/" + c.scene);
        ASSERT_EQ(run.exitCode, 0) << run.log;
        auto end = run.FinalPosition();
        ASSERT_TRUE(end.has_value()) << run.log;
        EXPECT_NEAR(end->x, c.end.x, c.tolerance);
        EXPECT_NEAR(end->y, c.end.y, 0.01f);
        EXPECT_NEAR(end->z, c.end.z, c.tolerance);
    }
    // The piston shoves the player sideways off the straight walk up the middle.
    CourseRun run = PlayShowcase("ShowcasePush", data.Path() + "/push");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    float farthest = 0.0f;
    for (const glm::vec3& p : run.Trace(0)) farthest = std::max(farthest, p.x);
    EXPECT_GT(farthest, 4.0f);
}

}  // namespace
}  // namespace echo::game
