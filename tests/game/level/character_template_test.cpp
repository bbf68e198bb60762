// The player template's character as the game loads it: both bodies under "ModelRoot", wired to
// the animation feed, the sound controller and the model choice, and poses that read at a glance
// (standing, running, tucked in a jump, lying in the water, dancing, fallen over).

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/game_components.h"
#include "game/level/char_changer.h"
#include "game/level/level_settings.h"
#include "game/level/player_anim.h"
#include "game/level/player_sound_controller.h"
#include "game/shared/preference_keys.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_clip_library.h"
#include "platform/base/log.h"
#include "platform/core/clock.h"
#include "platform/core/scene_file.h"
#include "platform/core/world.h"
#include "platform/render/mesh_renderer.h"
#include "platform/storage/preferences_store.h"
#include "tests/game/game_test_support.h"
#include "tests/platform/audio/null_device_probe.h"

namespace echo::game {
namespace {

const std::string kAssets = ECHO_SOURCE_DIR "/assets";
constexpr const char* kHead = "Body/Hips/Spine/Chest/Neck/Head";

class CharacterTemplate : public ::testing::Test {
protected:
    CharacterTemplate() {
        RegisterGameComponents();
        // The sound names the template uses, as short silent clips (the build makes the real ones).
        for (const char* name : {"footstep1", "footstep2", "footstep3", "footstep4", "swim1", "swim2", "swim3",
                                 "jump_male", "jump_female"})
            AudioClipLibrary::Current().Add(name, echo::test::SilentClip(name, 0.1));
        world.AddSceneDirectory(kAssets);  // as the game looks up "templates/..."
        // The run controller wants a level around it.
        world.CreateScene("Game").CreateObject("Level")->AddComponent<LevelSettings>();
    }
    Object* LoadPlayer() {
        auto templ = LoadTemplateFile(world, "templates/player.json");
        EXPECT_TRUE(templ) << (templ ? "" : templ.error().message);
        if (!templ) return nullptr;
        return world.Instantiate(*templ.value());
    }
    void Frames(int count) {
        for (int k = 0; k < count; ++k) world.Frame();
    }
    glm::vec3 At(Object* skin, const std::string& path) {
        Object* o = skin->FindByPath(path);
        EXPECT_NE(o, nullptr) << path;
        return o ? o->GetTransform().WorldPosition() : glm::vec3(0.0f);
    }

    LogCapture log;
    test::TempPreferences prefs;
    ManualClock clock{0.02};
    World world{&clock};
};

TEST_F(CharacterTemplate, BothBodiesAreWiredToTheFeedTheSoundsAndTheChoice) {
    Object* player = LoadPlayer();
    ASSERT_NE(player, nullptr);
    Frames(2);
    Object* character = player->FindByPath("ModelRoot/Character");
    ASSERT_NE(character, nullptr);
    auto* animator = character->GetComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    auto* anim = player->GetComponent<PlayerAnim>();
    EXPECT_EQ(anim->animator.Get(), animator);
    EXPECT_EQ(anim->modelRoot.Get(), player->FindChild("ModelRoot"));
    auto* sound = player->GetComponent<PlayerSoundController>();
    EXPECT_EQ(sound->groundCheck.Get(), player->FindChild("GroundCheck"));
    EXPECT_EQ(sound->footstepClips.size(), 4u);
    EXPECT_EQ(sound->swimmingClips.size(), 3u);
    EXPECT_NE(sound->maleJumpClip, nullptr);
    EXPECT_NE(sound->femaleJumpClip, nullptr);

    auto* changer = player->GetComponent<CharChanger>();
    Object* maleSkin = character->FindChild("MaleSkin");
    Object* femaleSkin = character->FindChild("FemaleSkin");
    EXPECT_EQ(changer->maleSkin.Get(), maleSkin);
    EXPECT_EQ(changer->femaleSkin.Get(), femaleSkin);
    EXPECT_EQ(changer->maleHead.Get(), maleSkin->FindByPath(std::string(kHead) + "/MaleHead"));
    EXPECT_EQ(changer->femaleHead.Get(), femaleSkin->FindByPath(std::string(kHead) + "/FemaleHead"));
    EXPECT_EQ(changer->soundController.Get(), sound);
    // Nothing stored: the male model.
    EXPECT_TRUE(maleSkin->ActiveInHierarchy());
    EXPECT_FALSE(femaleSkin->ActiveSelf());

    // Every animated bone exists in both bodies, and the graph loads without a complaint.
    EXPECT_GE(animator->Rig().SlotCount(), 15u);
    EXPECT_EQ(animator->Rig().BoneCount(), 2 * animator->Rig().SlotCount());
    for (const LogLine& line : log.Lines()) EXPECT_EQ(line.text.find("Animator"), std::string::npos) << line.text;

    // About 1.8 units tall, feet on the player's origin.
    for (Object* skin : {maleSkin, femaleSkin}) {
        SCOPED_TRACE(skin->Name());
        std::vector<MeshRenderer*> meshes = skin->GetComponentsInChildren<MeshRenderer>(true);
        EXPECT_GT(meshes.size(), 18u);
        float top = -1e9f;
        float bottom = 1e9f;
        for (MeshRenderer* mesh : meshes) {
            const Transform& t = mesh->GetTransform();
            const float half =
                0.5f * t.LossyScale().y * (mesh->mesh == "capsule" || mesh->mesh == "cylinder" ? 2.0f : 1.0f);
            top = std::max(top, t.WorldPosition().y + half);
            bottom = std::min(bottom, t.WorldPosition().y - half);
        }
        EXPECT_NEAR(top, 1.8f, 0.08f);
        EXPECT_NEAR(bottom, 0.0f, 0.03f);
    }
}

TEST_F(CharacterTemplate, TheFemaleChoiceShowsTheFemaleBody) {
    PreferencesStore::Current().SetString(kSelectCharKey, "female");
    Object* player = LoadPlayer();
    ASSERT_NE(player, nullptr);
    Frames(1);
    EXPECT_FALSE(player->FindByPath("ModelRoot/Character/MaleSkin")->ActiveSelf());
    EXPECT_TRUE(player->FindByPath("ModelRoot/Character/FemaleSkin")->ActiveInHierarchy());
    EXPECT_FALSE(player->GetComponent<PlayerSoundController>()->maleSound);
}

TEST_F(CharacterTemplate, EveryStateHasAPoseOfItsOwn) {
    Object* player = LoadPlayer();
    ASSERT_NE(player, nullptr);
    player->GetComponent<PlayerAnim>()->SetEnabled(false);  // the test sets the parameters
    auto* animator = player->FindByPath("ModelRoot/Character")->GetComponent<Animator>();
    Object* skin = player->FindByPath("ModelRoot/Character/MaleSkin");
    struct Pose {
        glm::vec3 head, handL, handR, footL, footR;
    };
    std::map<std::string, Pose> poses;
    for (const char* state : {"Idle", "Run", "Jump", "Swim", "Dance", "Die"}) {
        animator->Play(state);
        animator->SetFloat("speed", 10.5f);
        // Mid-play; the dance with its left arm up; the fall at its end.
        const std::string name = state;
        Frames(name == "Die" ? 70 : name == "Dance" ? 25 : 13);
        ASSERT_EQ(animator->CurrentState(), state);
        poses[state] =
            Pose{At(skin, kHead), At(skin, "Body/Hips/Spine/Chest/UpperArmL/LowerArmL/HandL"),
                 At(skin, "Body/Hips/Spine/Chest/UpperArmR/LowerArmR/HandR"),
                 At(skin, "Body/Hips/UpperLegL/LowerLegL/FootL"), At(skin, "Body/Hips/UpperLegR/LowerLegR/FootR")};
    }
    // Standing: the head up high, hands by the hips.
    EXPECT_GT(poses["Idle"].head.y, 1.45f);
    EXPECT_LT(poses["Idle"].handL.y, 1.0f);
    // Running: legs apart front to back.
    EXPECT_GT(std::abs(poses["Run"].footL.z - poses["Run"].footR.z), 0.3f);
    // Jumping: feet tucked up off the ground, hands raised.
    EXPECT_GT(std::min(poses["Jump"].footL.y, poses["Jump"].footR.y), 0.3f);
    EXPECT_GT(std::max(poses["Jump"].handL.y, poses["Jump"].handR.y), 1.3f);
    // Swimming: lying flat near the water line, the head ahead.
    EXPECT_LT(poses["Swim"].head.y, 0.6f);
    EXPECT_GT(poses["Swim"].head.z, 0.4f);
    // Dancing: one hand above the head.
    EXPECT_GT(std::max(poses["Dance"].handL.y, poses["Dance"].handR.y), poses["Dance"].head.y);
    // Fallen over: lying on the ground, head behind the feet.
    EXPECT_LT(poses["Die"].head.y, 0.5f);
    EXPECT_LT(poses["Die"].head.z, -1.0f);
}

TEST_F(CharacterTemplate, TheGraphRunsJumpsAndSwimsFromTheParameters) {
    Object* player = LoadPlayer();
    ASSERT_NE(player, nullptr);
    player->GetComponent<PlayerAnim>()->SetEnabled(false);  // the test sets the parameters
    auto* animator = player->FindByPath("ModelRoot/Character")->GetComponent<Animator>();
    Frames(1);
    EXPECT_EQ(animator->CurrentState(), "Idle");
    animator->SetBool("isRunning", true);
    animator->SetBool("isIdle", false);
    Frames(1);
    EXPECT_EQ(animator->CurrentState(), "Run");
    animator->SetTrigger("jump");
    Frames(1);
    EXPECT_EQ(animator->CurrentState(), "Jump");
    Frames(40);  // the jump plays through and lands running
    EXPECT_EQ(animator->CurrentState(), "Run");
    animator->SetBool("isSwimming", true);
    Frames(1);
    EXPECT_EQ(animator->CurrentState(), "Swim");
    animator->SetBool("isSwimming", false);
    animator->SetBool("isRunning", false);
    animator->SetBool("isIdle", true);
    Frames(70);  // a stroke ends, then it stands
    EXPECT_EQ(animator->CurrentState(), "Idle");
    animator->Play("Die");
    animator->SetBool("isRunning", true);
    Frames(30);
    EXPECT_EQ(animator->CurrentState(), "Die");  // only Run brings it back
    // A jump while lying is dropped: it does not fire once the character runs again.
    animator->SetTrigger("jump");
    Frames(1);
    EXPECT_FALSE(animator->GetTrigger("jump"));
    animator->Play("Run");
    Frames(2);
    EXPECT_EQ(animator->CurrentState(), "Run");
}

}  // namespace
}  // namespace echo::game
