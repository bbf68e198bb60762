// The ghost template in the real course: its references are bound, it touches nothing, it replays
// a recorded DevCourse run to the finish and crowns itself king, fades while the player stands in
// it, and a failed run leaves a line in the HUD's death list.

#include <string>

#include "game/ghost/ghost_player.h"
#include "game/ghost/ghost_vfx.h"
#include "game/record/extension_math.h"
#include "game/shared/death_control_panel_item.h"
#include "platform/core/layers.h"
#include "platform/core/scene_file.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/ui/text_label.h"
#include "tests/game/game_resources_world.h"
#include "tests/game/ghost/ghost_playback_world.h"

namespace echo::game::test {
namespace {

// Runs ghosts inside the loaded course scene rather than a hand-built one, so template bindings,
// HUD paths and frame order are all exercised together. Spawn turns the template file into an
// active ghost with a record, Frames steps the shared world, and Find and BodyAlpha read back what
// the HUD and the body show. The tests depend on frame counts: labels, body choice and fading are
// only checked after the world has stepped. A ghost is removed when its record ends, so anything
// needed from it later is copied out first.
class GhostInCourseTest : public ::testing::Test, protected GameResourcesWorld {
protected:
    GhostInCourseTest() {
        // Seeded before the scene loads, so random draws made while loading repeat from run to run
        // too.
        SeedSharedRandom(11);
        EXPECT_TRUE(world->LoadScene("DevCourse").ok());
        Frames(3);  // the course adds "Game"
    }

    /// A ghost copied from the template, given record from start, and activated.
    GhostPlayer* Spawn(GhostData record, std::int32_t start = 0) {
        Result<Object*> templ = LoadTemplateFile(*world, "templates/ghost.json");
        EXPECT_TRUE(templ.ok());
        // A fatal ASSERT cannot be used in a function that returns a value, so failure comes back
        // as null and each test asserts on the pointer.
        if (!templ.ok()) return nullptr;
        Object* copy = world->Instantiate(*templ.value());
        EXPECT_FALSE(copy->ActiveSelf()) << "copies start inactive";
        auto* ghost = copy->GetComponent<GhostPlayer>();
        // The record goes in while the copy is still inactive, so no frame can run the ghost
        // without one.
        ghost->PlayGhost(std::move(record), start);
        copy->SetActive(true);
        return ghost;
    }
    Object* Find(const char* path) {
        // Searches every loaded scene because the HUD need not be in the same scene as the course;
        // the first match wins.
        for (Scene* scene : world->LoadedScenes())
            if (Object* found = scene->FindByPath(path)) return found;
        return nullptr;
    }
    void Frames(int count) {
        for (int k = 0; k < count; ++k) world->Frame();
    }
    float BodyAlpha(GhostPlayer& ghost) { return ghost.GetObject().GetComponentInChildren<MeshRenderer>()->color.a; }

    LogCapture log;
};

TEST_F(GhostInCourseTest, TemplateIsBoundAndTouchesNothing) {
    GhostPlayer* ghost = Spawn(FixtureRecord("devcourse_run.json"));
    ASSERT_NE(ghost, nullptr);
    EXPECT_NE(ghost->anim.Get(), nullptr);
    EXPECT_NE(ghost->txtNick.Get(), nullptr);
    EXPECT_NE(ghost->ghostFlag.Get(), nullptr);
    EXPECT_NE(ghost->rayCheck.Get(), nullptr);
    // The nickname and the flag are one nameplate: siblings that step aside together for a nearer one.
    EXPECT_TRUE(ghost->txtNick->declutter);
    EXPECT_TRUE(ghost->ghostFlag->declutter);
    EXPECT_EQ(ghost->txtNick->GetObject().Parent(), ghost->ghostFlag->GetObject().Parent());
    EXPECT_NE(ghost->maleHead.Get(), nullptr);
    EXPECT_NE(ghost->femaleHead.Get(), nullptr);
    EXPECT_EQ(ghost->GetObject().Layer(), LayerIndex("Ghost"));
    // A solid collider could push the player off course, whereas a trigger only reports overlap.
    for (Collider* c : ghost->GetObject().GetComponentsInChildren<Collider>(true)) EXPECT_TRUE(c->isTrigger);
    Frames(2);
    // Negating each reference gives a bool, so this passes only when exactly one body is left.
    ASSERT_NE(!ghost->maleBody, !ghost->femaleBody) << "one body";
    Frames(1);
    const AnimRig& rig = ghost->anim->Rig();
    EXPECT_GT(rig.SlotCount(), 10u);
    EXPECT_EQ(rig.BoneCount(), rig.SlotCount()) << "the pose binds the kept body's bones only";
    const std::string nick = ghost->txtNick->text;
    EXPECT_FALSE(nick.empty());
    // rfind with position 0 tests only the start of the string: 0 means the prefix is there.
    EXPECT_NE(nick.rfind("Player", 0), 0u) << nick << ": the build's nickname files are read";
    EXPECT_LT(BodyAlpha(*ghost), 1.0f) << "see-through";
}

TEST_F(GhostInCourseTest, ARecordedRunReplaysToTheFinishAndCrownsItsGhost) {
    const GhostData record = FixtureRecord("devcourse_run.json");
    GhostPlayer* ghost = Spawn(record);
    ASSERT_NE(ghost, nullptr);
    // The ghost is destroyed during this test; the Ref then tests false, where the raw pointer
    // would dangle.
    Ref<GhostPlayer> alive(ghost);
    // Samples hold thousandths of a unit, so a stored 85000 stands for 85.0 and must be converted
    // before comparing with a world position.
    const glm::vec3 halfway{ExtensionMath::ToFloatPow3(record.moves[60].x),
                            ExtensionMath::ToFloatPow3(record.moves[60].y),
                            ExtensionMath::ToFloatPow3(record.moves[60].z)};
    while (alive && alive->idxGhost < 61) world->Frame();
    // The loop above also ends if the ghost vanishes early, so this must hold before it is
    // dereferenced.
    ASSERT_TRUE(alive);
    EXPECT_LT(glm::length(alive->GetTransform().WorldPosition() - halfway), 1.5f) << "close behind its samples";
    EXPECT_TRUE(alive->anim->GetBool("isRunning"));
    const std::string shown = alive->txtNick->text;
    for (int k = 0; k < 2000 && alive; ++k) world->Frame();
    EXPECT_FALSE(alive) << "removed at the end";
    ASSERT_NE(Find("Canvas/KingPanel"), nullptr);
    EXPECT_TRUE(Find("Canvas/KingPanel")->ActiveSelf());
    EXPECT_EQ(Find("Canvas/KingPanel/NickText")->GetComponent<TextLabel>()->text, shown);
    // The log line carries the record's nick, while the panel above shows the label's text.
    EXPECT_TRUE(log.HasSubstring("On_GhostSuccess: DevRunner"));
}

TEST_F(GhostInCourseTest, FadesWhileThePlayerStandsInIt) {
    // The recorded run starts where the player stands; the ghost idles there before it runs off.
    GhostData record = FixtureRecord("devcourse_run.json");
    // Ten extra copies of the first sample hold the ghost in place at the start. Passing an
    // element of the same vector is allowed for this form of insert.
    record.moves.insert(record.moves.begin(), 10, record.moves.front());
    GhostPlayer* ghost = Spawn(record);
    ASSERT_NE(ghost, nullptr);
    // Both alphas are read from the component, so retuning the materials does not break the test.
    const float normal = ghost->GetComponent<GhostVfx>()->pbrMat.alpha;
    const float faded = ghost->GetComponent<GhostVfx>()->ghostMat.alpha;
    Frames(30);
    EXPECT_TRUE(ghost->GetComponent<GhostVfx>()->PlayerInside());
    EXPECT_FLOAT_EQ(BodyAlpha(*ghost), faded);
    Frames(150);
    EXPECT_FALSE(ghost->GetComponent<GhostVfx>()->PlayerInside());
    EXPECT_FLOAT_EQ(BodyAlpha(*ghost), normal);
}

TEST_F(GhostInCourseTest, AFailedRunLeavesADeathLineOnTheHud) {
    GhostData record = FixtureRecord("devcourse_run.json");
    record.type = "fail";
    // Cutting the record to 20 samples makes the ghost end early, well short of the finish.
    record.moves.resize(20);
    GhostPlayer* ghost = Spawn(record);
    ASSERT_NE(ghost, nullptr);
    Frames(2);
    const std::string shown = ghost->txtNick->text;
    // Must outlast the 20 samples yet stop before the death line's three seconds are up, or the
    // list would already be empty.
    Frames(150);
    Object* list = Find("Canvas/DeathList");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Children().size(), 1u);
    EXPECT_EQ(list->Children()[0]->GetComponent<DeathControlPanelItem>()->nickText->text, shown);
    EXPECT_TRUE(log.HasSubstring("On_GhostDeath: DevRunner"));
}

}  // namespace
}  // namespace echo::game::test
