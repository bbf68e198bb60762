// The test course and the shared in-level scene as loaded by the game, and the headless runner's
// handling of levels that are missing pieces: each logs and the run goes on.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "game/game_components.h"
#include "game/level/level_settings.h"
#include "game/level/level_sonu.h"
#include "game/level/portal_cube.h"
#include "game/main/headless_runner.h"
#include "platform/audio/audio_device.h"
#include "platform/base/log.h"
#include "platform/core/clock.h"
#include "platform/core/layers.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/storage/app_folders.h"
#include "platform/ui/button.h"
#include "tests/game/game_resources_world.h"

namespace echo::game {
namespace {

const std::string kAssets = test::kGameAssets;
const std::string kFixtures = ECHO_SOURCE_DIR "/tests/game/main/fixtures";

/// The world the runner builds, with a way to run frames.
class CourseWorld : public ::testing::Test, protected test::GameResourcesWorld {
protected:
    void Frames(int count) {
        for (int k = 0; k < count; ++k) world->Frame();
    }
};

TEST_F(CourseWorld, DevCourseHoldsEveryElementAndAddsTheSharedScene) {
    auto loaded = world->LoadScene("DevCourse");
    ASSERT_TRUE(loaded) << loaded.error().message;
    Frames(3);

    // The level stays the active scene; "Game" was added once on top.
    ASSERT_NE(world->ActiveScene(), nullptr);
    EXPECT_EQ(world->ActiveScene()->Name(), "DevCourse");
    EXPECT_NE(world->FindScene("Game"), nullptr);
    EXPECT_EQ(world->LoadedScenes().size(), 2u);

    struct Count {
        const char* tag;
        size_t count;
    } counts[] = {{"yildiz", 2}, {"kalp", 1},  {"anahtar", 1}, {"kapi", 1},  {"checkpoint", 2},
                  {"portal", 2}, {"water", 1}, {"zemin", 2},   {"Player", 1}};
    for (const Count& c : counts) EXPECT_EQ(world->FindAllWithTag(c.tag).size(), c.count) << c.tag;

    // Lethal ground by layer: an untagged object on the layer "zemin".
    Object* layerLava = world->FindObject("LavaLayer");
    ASSERT_NE(layerLava, nullptr);
    EXPECT_EQ(layerLava->Tag(), "");
    EXPECT_EQ(LayerName(layerLava->Layer()), "zemin");

    // Every portal leads somewhere.
    for (Object* portal : world->FindAllWithTag("portal")) {
        auto* cube = portal->GetComponent<PortalCube>();
        ASSERT_NE(cube, nullptr) << portal->Name();
        EXPECT_NE(cube->portalExit.Get(), nullptr) << portal->Name();
    }

    // Collectibles are trigger volumes; the gate has a solid door and a trigger.
    for (const char* tag : {"yildiz", "kalp", "anahtar"}) {
        for (Object* item : world->FindAllWithTag(tag)) {
            auto* sphere = item->GetComponent<SphereCollider>();
            ASSERT_NE(sphere, nullptr) << item->Name();
            EXPECT_TRUE(sphere->isTrigger) << item->Name();
        }
    }
    Object* gate = world->FindWithTag("kapi");
    ASSERT_NE(gate, nullptr);
    ASSERT_NE(gate->FindChild("Door"), nullptr);
    EXPECT_FALSE(gate->FindChild("Door")->GetComponent<BoxCollider>()->isTrigger);
    EXPECT_TRUE(gate->FindChild("Trigger")->GetComponent<BoxCollider>()->isTrigger);

    // The finish, the start and the level's settings.
    Object* finish = world->FindObject("LevelSonu");
    ASSERT_NE(finish, nullptr);
    EXPECT_TRUE(finish->GetComponent<BoxCollider>()->isTrigger);
    auto* sonu = finish->GetComponent<LevelSonu>();
    ASSERT_NE(sonu, nullptr);
    EXPECT_NE(sonu->confetti.Get(), nullptr);
    EXPECT_NE(sonu->confettiSpawn.Get(), nullptr);
    auto* settings = world->Find<LevelSettings>();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->targetTime, "00:40.000");
    EXPECT_FLOAT_EQ(settings->ypos_die, -10.0f);
    ASSERT_NE(settings->playerStart.Get(), nullptr);
    EXPECT_EQ(settings->stars.size(), 2u);
    EXPECT_EQ(settings->gates.size(), 1u);

    // The player stands at the start with its rig; the camera looks along the start's forward.
    Object* player = world->FindWithTag("Player");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->Layer(), kIgnoreRaycastLayer);
    ASSERT_NE(player->GetComponent<Rigidbody>(), nullptr);
    EXPECT_TRUE(player->GetComponent<Rigidbody>()->freezeRotation);
    EXPECT_NEAR(player->GetTransform().WorldPosition().z, 0.0f, 0.05f);
    for (const char* path : {"Probe", "ModelRoot", "CameraControls/CameraRoot/Camera"})
        EXPECT_NE(player->FindByPath(path), nullptr) << path;
    glm::vec3 facing = player->FindByPath("CameraControls")->GetTransform().Forward();
    EXPECT_NEAR(facing.z, 1.0f, 1e-3f);

    // The HUD's buttons the scripts press exist and carry Buttons.
    Scene* game = world->FindScene("Game");
    for (const char* path :
         {"Canvas/DeathPanel/RetryButton", "Canvas/DeathPanel/CheckpointButton", "Canvas/DeathPanel/SkipButton",
          "Canvas/DeathPanel/MainMenuButton", "Controls/Forward", "Controls/Jump"}) {
        Object* button = game->FindByPath(path);
        ASSERT_NE(button, nullptr) << path;
        EXPECT_NE(button->GetComponent<Button>(), nullptr) << path;
    }
}

TEST_F(CourseWorld, TheCourseStandsStillWithoutInput) {
    ASSERT_TRUE(world->LoadScene("DevCourse"));
    Frames(120);
    Object* player = world->FindWithTag("Player");
    ASSERT_NE(player, nullptr);
    glm::vec3 at = player->GetTransform().WorldPosition();
    EXPECT_NEAR(at.x, 0.0f, 0.05f);
    EXPECT_NEAR(at.y, 0.0f, 0.1f);  // standing on the start platform, not falling through
    EXPECT_NEAR(at.z, 0.0f, 0.05f);
}

TEST(PlayerPositionLine, ExactPartReadsBackToTheSameBits) {
    const glm::vec3 positions[] = {{0.1f, -3.25f, 85.123456f}, {0.0f, -0.0f, 1e-30f}, {-7.5f, 1e6f, 3.0f}};
    for (const glm::vec3& p : positions) {
        std::string line = PlayerPositionLine(p);
        size_t exact = line.find(" exact (");
        ASSERT_NE(exact, std::string::npos) << line;
        float x = 1, y = 1, z = 1;
        ASSERT_EQ(std::sscanf(line.c_str() + exact, " exact (%a, %a, %a)", &x, &y, &z), 3) << line;
        EXPECT_EQ(std::memcmp(&x, &p.x, sizeof x), 0) << line;
        EXPECT_EQ(std::memcmp(&y, &p.y, sizeof y), 0) << line;
        EXPECT_EQ(std::memcmp(&z, &p.z, sizeof z), 0) << line;
    }
    EXPECT_NE(PlayerPositionLine({0.1f, -3.25f, 85.123456f}).find("(0.100, -3.250, 85.123)"), std::string::npos);
}

// The headless runner in this process: the HUD controls, and levels with a missing piece.
class RunnerInProcess : public ::testing::Test {
protected:
    int Run(const std::string& scene, double seconds) {
        RunnerOptions options;
        options.headless = true;
        options.scene = scene;
        options.seconds = seconds;
        options.dataDir = dir.File("data");
        options.sceneDirs = {kFixtures, kAssets + "/scenes", kAssets};
        return RunHeadless(options);
    }
    void TearDown() override {
        AppFolders::Current().SetResourcesPath("");
        AppFolders::Current().SetPersistentDataPath("");
    }
    /// Plays script text on DevCourse for seconds (its own data folder by name); the exit code.
    int PlayOnCourse(const std::string& name, const std::string& scriptText, double seconds, double trace = 0.0) {
        const std::string script = dir.File(name + ".input");
        std::ofstream(script) << scriptText;
        RunnerOptions options;
        options.headless = true;
        options.scene = "DevCourse";
        options.seconds = seconds;
        options.dataDir = dir.File("data_" + name);
        options.inputFile = script;
        if (trace > 0.0) options.tracePlayer = trace;
        return RunHeadless(options);
    }
    /// The player's end position from the last run's log line, or nothing.
    std::optional<glm::vec3> FinalPosition() const {
        std::string last;
        for (const LogLine& line : log.Lines())
            if (line.text.find("echorun: player final position") != std::string::npos) last = line.text;
        float x = 0, y = 0, z = 0;
        if (std::sscanf(last.c_str(), "echorun: player final position (%f, %f, %f)", &x, &y, &z) != 3)
            return std::nullopt;
        return glm::vec3(x, y, z);
    }

    test::TempDir dir;
    LogCapture log;
};

TEST_F(RunnerInProcess, OnScreenControlsDriveThePlayer) {
    // The HUD's forward button held for one second walks the player about 7 m along the course;
    // the jump button lifts it.
    EXPECT_EQ(PlayOnCourse("controls",
                           "0.50 pointer down Controls/Forward\n"
                           "1.50 pointer up Controls/Forward\n"
                           "2.00 pointer down Controls/Jump\n"
                           "2.10 pointer up Controls/Jump\n",
                           2.3, 0.1),
              kExitOk);
    EXPECT_EQ(log.Count("TimeManager First Input"), 1);
    const auto at = FinalPosition();
    ASSERT_TRUE(at);
    EXPECT_NEAR(at->z, 7.0f, 1.0f);
    EXPECT_NEAR(at->x, 0.0f, 0.05f);
    EXPECT_GT(at->y, 0.5f);  // in the air after the jump
}

TEST_F(RunnerInProcess, TheMouseAndTheGamepadTurnTheWayThePlayerWalks) {
    // The camera turned to the right first, the player then walks off to the right of the course's
    // line (movement follows the camera's heading), never backwards.
    struct Case {
        const char* name;
        const char* script;
    };
    const Case cases[] = {
        {"mouse",
         "0.10 mouse motion 120 0\n0.116 mouse motion 120 0\n0.132 mouse motion 120 0\n"
         "0.50 key down W\n1.30 key up W\n"},
        {"gamepad",
         "0.00 pad connect\n0.10 pad stick Right 1 0\n0.30 pad stick Right 0 0\n"
         "0.50 pad stick Left 0 1\n1.30 pad stick Left 0 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        EXPECT_EQ(PlayOnCourse(c.name, c.script, 1.5), kExitOk);
        EXPECT_EQ(log.Count("TimeManager First Input"), 1);
        const auto at = FinalPosition();
        ASSERT_TRUE(at);
        EXPECT_GT(at->x, 1.0f);
        EXPECT_GT(at->z, 0.5f);
    }
}

TEST_F(RunnerInProcess, LevelWithoutStartLogsAndRunsOn) {
    EXPECT_EQ(Run("NoStartCourse", 1.0), kExitOk);
    EXPECT_TRUE(log.Has("PlayerStart object not found!"));
    EXPECT_TRUE(log.HasSubstring("echorun: player final position"));
}

TEST_F(RunnerInProcess, PortalWithoutExitLeavesThePlayerWhereItStands) {
    EXPECT_EQ(Run("PortalNoExitCourse", 1.5), kExitOk);
    EXPECT_TRUE(log.HasSubstring("portal check: "));
    EXPECT_TRUE(log.HasSubstring("player final position (0.000, 0.000, 0.000)") ||
                log.HasSubstring("player final position (0.000, -0.000, 0.000)") ||
                log.HasSubstring("player final position (-0.000, 0.000, 0.000)"))
        << "the player should stay on the portal";
}

TEST_F(RunnerInProcess, LevelListShorterThanItsNamesFinishesWithoutUnlock) {
    AppFolders::Current().SetResourcesPath(kFixtures + "/resources");
    EXPECT_EQ(Run("ShortListCourse", 1.0), kExitOk);
    EXPECT_TRUE(log.Has("Oyuncu Level Sonu Trigger'ına girdi!"));
    PreferencesStore stored(dir.File("data/") + PreferencesStore::kFileName);
    EXPECT_EQ(stored.GetInt("gamewin"), 1);
    EXPECT_TRUE(stored.HasKey("Best_ShortListCourse"));
    // The course is the list's last scene: nothing to unlock.
    for (const char* key : {"Map_Level1", "Map_Level3", "Map_ShortListCourse", "Map_"})
        EXPECT_FALSE(stored.HasKey(key)) << key;
}

TEST_F(RunnerInProcess, SceneNamingAMissingObjectFailsCleanlyWithWhere) {
    EXPECT_EQ(Run("MissingObjectCourse", 1.0), kExitBadUsage);
    EXPECT_TRUE(log.HasSubstring("MissingObjectCourse"));
    EXPECT_TRUE(log.HasSubstring("portalExit"));
}

}  // namespace
}  // namespace echo::game
