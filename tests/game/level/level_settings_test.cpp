// The level layout: stars, hearts, keys and gates recorded at the start and put back as fresh
// template copies on retry; the player placed at "PlayerStart" or spawned.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/level/load_game_scene.h"
#include "game/level/player_manager.h"
#include "tests/game/level/level_test_world.h"

namespace echo::game::test {
namespace {

// Exercises how a level is recorded and put back, and how a player is placed at its start, in
// small scenes built object by object. A test builds the scene through the fixture first and then
// advances frames, because the recording, the player placement and the shared scene loading show
// their results only once frames run. Templates live in the world's template scene and placed
// objects in the level scene, so tag lookups tell copies from their source. Respawn calls act on
// what LevelSettings has recorded, so a frame must pass between placing objects and asking for a
// retry.
class LayoutTest : public LevelTestWorld {
protected:
    /// A template tagged tag, turned by yawDegrees.
    Ref<Object> Template(const char* name, const char* tag, float yawDegrees) {
        // Tag searches do not return objects in the template scene; the counts of three below, and
        // the null "Player" lookups, rely on that.
        Object* templ = world.TemplateScene().CreateObject(name);
        templ->SetTag(tag);
        templ->GetTransform().SetLocalEulerAngles({0.0f, yawDegrees, 0.0f});
        return Ref<Object>(templ);
    }
    Object* Placed(const char* name, const char* tag, glm::vec3 at) {
        Object* object = LevelScene().CreateObject(name);
        object->SetTag(tag);
        object->GetTransform().SetLocalPosition(at);
        // The yaw of 10 differs from the 45 given to the templates in the retry test, so a copy
        // that kept the placed object's rotation would be noticed.
        object->GetTransform().SetLocalEulerAngles({0.0f, 10.0f, 0.0f});
        return object;
    }
    std::vector<glm::vec3> PositionsTagged(const char* tag) const {
        std::vector<glm::vec3> out;
        for (Object* o : world.FindAllWithTag(tag)) out.push_back(o->GetTransform().WorldPosition());
        // Ordering by x makes the result independent of the search order, so index i can be
        // compared with the object placed at x = 2i.
        std::sort(out.begin(), out.end(), [](const glm::vec3& a, const glm::vec3& b) { return a.x < b.x; });
        return out;
    }
};

// One row per collectable kind, holding member pointers into LevelSettings so that the same checks
// run over four parallel sets of fields.
struct Kind {
    const char* tag;
    std::vector<Ref<Object>> LevelSettings::*objects;
    std::vector<glm::vec3> LevelSettings::*positions;
    Ref<Object> LevelSettings::*templ;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*respawn)(LevelSettings&);
};

TEST_F(LayoutTest, RetryPutsEveryKindBackAtItsRecordedPositionsWithTheTemplateRotation) {
    const Kind kinds[] = {
        {"yildiz", &LevelSettings::stars, &LevelSettings::starPositions, &LevelSettings::starTemplate,
         [](LevelSettings& s) { s.RespawnStars(); }},
        {"kalp", &LevelSettings::hearts, &LevelSettings::heartPositions, &LevelSettings::heartTemplate,
         [](LevelSettings& s) { s.RespawnHearts(); }},
        {"anahtar", &LevelSettings::keys, &LevelSettings::keyPositions, &LevelSettings::keyTemplate,
         [](LevelSettings& s) { s.RespawnKeys(); }},
        {"kapi", &LevelSettings::gates, &LevelSettings::gatePositions, &LevelSettings::gateTemplate,
         [](LevelSettings& s) { s.RespawnGates(); }},
    };
    Level();
    std::vector<Object*> first;
    for (const Kind& k : kinds) {
        m.settings->*(k.templ) = Template(k.tag, k.tag, 45.0f);
        // Objects are appended kind by kind, three at a time, so first[0] to first[2] are stars,
        // first[3] to first[5] hearts, and so on.
        for (int i = 0; i < 3; ++i) first.push_back(Placed(k.tag, k.tag, {float(i) * 2.0f, 1.0f, 0.0f}));
    }
    Object* hidden = Placed("Hidden", "yildiz", {9.0f, 1.0f, 0.0f});
    hidden->SetActive(false);  // not recorded, never respawned
    Frames(1);
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.tag);
        // The star row also expects 3 although four objects carry its tag, since the inactive one
        // is left out. The outer parentheses are needed because the call to size() binds tighter
        // than the member-pointer operator.
        EXPECT_EQ((m.settings->*(k.objects)).size(), 3u);
        EXPECT_EQ((m.settings->*(k.positions)).size(), 3u);
    }
    std::uint64_t newestBefore = 0;
    // The highest index among the originals is the threshold: an object with a larger one must
    // have been created after them.
    for (Object* old : first) newestBefore = std::max(newestBefore, old->CreationIndex());
    // One of each picked up or opened (gone or moved) before the retry.
    world.Destroy(first[0]);
    // This is the first heart, lifted from y = 1 to y = 6. The check after the retry expects y = 1
    // again, so the copy must come from the recorded position, not the current one.
    first[3]->GetTransform().SetLocalPosition({0.0f, 6.0f, 0.0f});
    Frames(1);

    for (const Kind& k : kinds) k.respawn(*m.settings);
    for (const Kind& k : kinds) {
        // Both lists are emptied inside the respawn call itself, before another frame runs.
        EXPECT_TRUE((m.settings->*(k.objects)).empty());
        EXPECT_TRUE((m.settings->*(k.positions)).empty());
    }
    Frames(1);
    const glm::quat templateRotation = QuatFromEuler({0.0f, 45.0f, 0.0f});
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.tag);
        const auto positions = PositionsTagged(k.tag);
        ASSERT_EQ(positions.size(), 3u);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(positions[i], glm::vec3(float(i) * 2.0f, 1.0f, 0.0f));
        for (Object* o : world.FindAllWithTag(k.tag)) {
            // A quaternion and its negative describe the same rotation, hence the absolute value.
            // A copy left at yaw 10 would be 35 degrees off and give cos(17.5°), about 0.954, far
            // outside the tolerance.
            EXPECT_NEAR(std::abs(glm::dot(o->GetTransform().WorldRotation(), templateRotation)), 1.0f, 1e-5);
            EXPECT_GT(o->CreationIndex(), newestBefore);  // fresh copies
        }
    }
    EXPECT_FALSE(hidden->ActiveSelf());
    // At 0.016 s a frame this runs 16 frames, 0.256 s in all.
    RunSeconds(0.25);  // the delayed finds record the copies
    for (const Kind& k : kinds) EXPECT_EQ((m.settings->*(k.positions)).size(), 3u) << k.tag;
}

TEST_F(LayoutTest, TwoRetriesWithinTwoTenthsOfASecond) {
    Level();
    m.settings->starTemplate = Template("Star", "yildiz", 0.0f);
    Placed("Star", "yildiz", {1.0f, 0.0f, 0.0f});
    Placed("Star", "yildiz", {2.0f, 0.0f, 0.0f});
    Frames(1);
    m.settings->RespawnStars();
    // Two frames are only 0.032 s, too short for the copies to have been recorded again.
    Frames(2);
    m.settings->RespawnStars();  // its arrays are still empty: nothing destroyed, nothing spawned
    Frames(1);
    EXPECT_EQ(PositionsTagged("yildiz").size(), 2u);
    RunSeconds(0.25);
    // Two entries, not four: asking twice in quick succession must not record the copies twice.
    EXPECT_EQ(m.settings->starPositions.size(), 2u);
    // With the lists filled again this retry does replace the stars, and the count must still be
    // two.
    m.settings->RespawnStars();
    Frames(1);
    EXPECT_EQ(PositionsTagged("yildiz").size(), 2u);
}

TEST_F(LayoutTest, WithoutATemplateTheStandingObjectsStay) {
    Level();
    Object* star = Placed("Star", "yildiz", {1.0f, 0.0f, 0.0f});
    Frames(1);
    m.settings->RespawnStars();
    Frames(1);
    EXPECT_FALSE(star->IsDestroyed());
    EXPECT_TRUE(log.HasSubstring("no star template"));
}

TEST_F(LayoutTest, PlayerStartIsFoundWhenFirstActive) {
    Level({1.0f, 2.0f, 3.0f});
    Frames(1);
    EXPECT_EQ(m.settings->playerStart.Get(), m.start);
}

TEST_F(LayoutTest, PlayerManagerMovesTheExistingPlayerKeepingItsIdentity) {
    Level({4.0f, 1.0f, -2.0f});
    m.start->GetTransform().SetLocalEulerAngles({0.0f, 30.0f, 0.0f});
    PlayerRig rig = Player({0.0f, 0.0f, 0.0f});
    // A kinematic body is not pulled down by gravity, so the exact position comparison below is
    // not disturbed by a physics step.
    rig.body->isKinematic = true;
    Object* manager = LevelScene().CreateObject("PlayerManager");
    auto* spawner = manager->AddComponent<PlayerManager>();
    // Assigning the template after AddComponent is early enough, because the spawner does its work
    // during the frame that follows.
    spawner->playerTemplate = Template("PlayerTemplate", "Player", 0.0f);
    const std::size_t before = world.FindAllWithTag("Player").size();
    Frames(1);
    EXPECT_EQ(world.FindAllWithTag("Player").size(), before);
    // An unchanged count alone would also fit a destroy and respawn; comparing the pointer shows
    // it is the same object.
    EXPECT_EQ(world.FindWithTag("Player"), rig.root);
    EXPECT_EQ(rig.root->GetTransform().WorldPosition(), glm::vec3(4.0f, 1.0f, -2.0f));
    EXPECT_NEAR(std::abs(glm::dot(rig.root->GetTransform().WorldRotation(), m.start->GetTransform().WorldRotation())),
                1.0f, 1e-5);
    EXPECT_TRUE(rig.root->ActiveSelf());
}

TEST_F(LayoutTest, PlayerManagerSpawnsAPlayerWhenNoneExists) {
    Level({4.0f, 1.0f, -2.0f});
    Object* manager = LevelScene().CreateObject("PlayerManager");
    auto* spawner = manager->AddComponent<PlayerManager>();
    spawner->playerTemplate = Template("PlayerTemplate", "Player", 0.0f);
    Frames(1);
    // No player was built here and the template is not found by tag, so a match can only be the
    // spawned copy.
    Object* spawned = world.FindWithTag("Player");
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->GetTransform().WorldPosition(), glm::vec3(4.0f, 1.0f, -2.0f));
}

TEST_F(LayoutTest, PlayerManagerWithoutPlayerStartDoesNothing) {
    Object* manager = LevelScene().CreateObject("PlayerManager");
    auto* spawner = manager->AddComponent<PlayerManager>();
    spawner->playerTemplate = Template("PlayerTemplate", "Player", 0.0f);
    Frames(1);
    EXPECT_TRUE(log.Has("PlayerStart object not found!"));
    EXPECT_EQ(world.FindWithTag("Player"), nullptr);
}

TEST_F(LayoutTest, PlayerManagerWithoutLevelSettingsSpawnsNoPlayer) {
    // A scene opened without its level settings: the run controller switches the character off
    // and the spawner must not add a second one beside it.
    LevelScene().CreateObject("PlayerStart");
    Object* manager = LevelScene().CreateObject("PlayerManager");
    auto* spawner = manager->AddComponent<PlayerManager>();
    spawner->playerTemplate = Template("PlayerTemplate", "Player", 0.0f);
    Frames(2);
    EXPECT_TRUE(log.Has("PlayerManager: no LevelSettings in the scene; no player is placed or spawned"));
    EXPECT_EQ(world.FindWithTag("Player"), nullptr);
}

TEST_F(LayoutTest, LoadGameSceneAddsTheSharedSceneOnce) {
    int builds = 0;
    world.RegisterSceneBuilder("Game", [&](Scene& shared) {
        ++builds;
        shared.CreateObject("Hud");
    });
    // The name matters only on this first call, which creates the scene; later calls to LevelScene
    // return the same one whatever name they pass.
    Object* loaderA = LevelScene("Level1").CreateObject("LoaderA");
    loaderA->AddComponent<LoadGameScene>();
    Object* loaderB = LevelScene().CreateObject("LoaderB");
    loaderB->AddComponent<LoadGameScene>();
    Frames(2);
    // Both loaders start in the same frames, so the second must notice that the scene is already
    // there or on its way.
    EXPECT_EQ(builds, 1);
    ASSERT_NE(world.FindScene("Game"), nullptr);
    // The shared scene is added beside the level, which has to remain the active scene.
    EXPECT_EQ(world.ActiveScene()->Name(), "Level1");

    auto* missing = LevelScene().CreateObject("LoaderC")->AddComponent<LoadGameScene>();
    // No builder is registered under this name, so the request has nothing to build.
    missing->sceneName = "NoSuchScene";
    Frames(1);  // logged, nothing else
    EXPECT_EQ(world.FindScene("NoSuchScene"), nullptr);
}

}  // namespace
}  // namespace echo::game::test
