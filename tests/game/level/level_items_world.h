#pragma once
// A headless world with physics for the level's items: fixed 0.02 s frames (one physics step
// each), keyboard input set by the test, a silent sound player whose plays are counted, a minimal
// HUD, and builders for platforms, the player with its probe, items and gates.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "game/game_components.h"
#include "game/level/collect_item.h"
#include "game/level/gate_door.h"
#include "game/level/gate_trigger.h"
#include "game/level/gui_manager.h"
#include "game/level/heart_manager.h"
#include "game/level/icon_row.h"
#include "game/level/key_manager.h"
#include "game/level/raycast_check.h"
#include "game/level/star_manager.h"
#include "game/shared/audio_manager.h"
#include "game/shared/game_layers.h"
#include "platform/audio/audio_clip_library.h"
#include "platform/audio/null_audio_device.h"
#include "platform/base/log.h"
#include "platform/core/clock.h"
#include "platform/core/layers.h"
#include "platform/core/scene_file.h"
#include "platform/core/world.h"
#include "platform/input/input_source.h"
#include "platform/input/input_system.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/text_label.h"
#include "tests/game/game_test_support.h"

namespace echo::game::test {

/// The sounds the items play, in the sound player's order.
inline constexpr const char* kItemSounds[] = {"collect", "checkpoint", "portal", "opendoor", "doorlocked", "lockdoor"};

/// Presses the keys queued by the test in the next frame's poll (after the frame's start, so they
/// count as having gone down in that frame).
class KeyTaps final : public InputSource {
public:
    void Queue(Key key, bool down) { queued_.push_back({key, down}); }
    void Poll(double, InputState& state) override {
        for (const auto& [key, down] : queued_) state.SetKey(key, down);
        queued_.clear();
    }

private:
    std::vector<std::pair<Key, bool>> queued_;
};

class LevelItemsWorld : public ::testing::Test {
protected:
    LevelItemsWorld() {
        RegisterGameComponents();
        DefineGameLayers();
        SetCurrentAudioDevice(device);
        std::string sounds;
        for (const char* name : kItemSounds) {
            AudioClipLibrary::Current().Add(std::string("items-") + name,
                                            AudioClip::FromSamples(name, std::vector<int16_t>(100), 1, 100));
            sounds += std::string(sounds.empty() ? "" : ",") + R"({"soundName": ")" + name +
                      R"(", "soundClip": "items-)" + name + R"("})";
        }
        scene = &world.CreateScene("ItemLevel");
        const std::string text =
            R"({"objects": [{"name": "Audio", "components": [{"type": "AudioManager", "fields": {"listSounds": [)" +
            sounds + "]}}]}]}";
        auto loaded = LoadSceneText(world, *scene, text, "ItemLevel.json");
        EXPECT_TRUE(loaded) << loaded.error().message;
        audio = scene->FindByPath("Audio")->GetComponent<AudioManager>();
        physics.Attach(world);
        input.SetSource(&taps);
        input.Attach(world);
    }
    ~LevelItemsWorld() override {
        input.Detach();
        physics.Detach();
        SetCurrentAudioDevice(nullptr);
    }

    /// Times the sound named name started playing.
    int Plays(std::string_view name) {
        Sound* sound = audio->FindSound(name);
        if (!sound || !sound->soundSource) return -1;
        const NullAudioDevice::SourceState* state = device->State(sound->soundSource->Channel().Id());
        return state ? state->plays : -1;
    }

    void Frames(int count = 1) {
        for (int k = 0; k < count; ++k) world.Frame();
    }
    /// Holds key down for one frame, then lets it go in the next.
    void Press(Key key) {
        taps.Queue(key, true);
        Frames(1);
        taps.Queue(key, false);
        Frames(1);
    }

    /// A solid box of the given size centred at centre (a platform when untagged).
    Object* Box(std::string name, glm::vec3 centre, std::string tag = "", int layer = kDefaultLayer,
                glm::vec3 size = glm::vec3(1.0f)) {
        Object* box = scene->CreateObject(std::move(name));
        box->SetTag(std::move(tag));
        box->SetLayer(layer);
        box->GetTransform().SetWorldPosition(centre);
        box->GetTransform().SetLocalScale(size);
        box->AddComponent<BoxCollider>();
        return box;
    }
    /// A box whose top face is at the height of top (centre 0.5 below it).
    Object* Pad(std::string name, glm::vec3 top, std::string tag = "", int layer = kDefaultLayer) {
        return Box(std::move(name), top - glm::vec3(0.0f, 0.5f, 0.0f), std::move(tag), layer);
    }

    /// A character root at feet position feet, tagged tag, with a kinematic body and capsule on the
    /// ignore-raycast layer and a probe child at (0, 0.1, 0).
    Object* Character(glm::vec3 feet, std::string tag = "Player", std::string name = "Player") {
        Object* root = scene->CreateObject(std::move(name));
        root->SetTag(std::move(tag));
        root->SetLayer(kIgnoreRaycastLayer);
        root->GetTransform().SetWorldPosition(feet);
        auto* body = root->AddComponent<Rigidbody>();
        body->isKinematic = true;
        body->useGravity = false;
        auto* capsule = root->AddComponent<CapsuleCollider>();
        capsule->center = glm::vec3(0.0f, 1.0f, 0.0f);
        capsule->height = 2.0f;
        capsule->radius = 0.35f;
        Object* probe = scene->CreateObject("Probe", root);
        probe->GetTransform().SetLocalPosition(glm::vec3(0.0f, 0.1f, 0.0f));
        probe->AddComponent<RaycastCheck>();
        return root;
    }
    static RaycastCheck* ProbeOf(Object* character) { return character->GetComponentInChildren<RaycastCheck>(); }
    static void Place(Object* object, glm::vec3 position) { object->GetTransform().SetWorldPosition(position); }

    /// A HUD with a GuiManager, its checkpoint marker (inactive) and the three message texts.
    GuiManager* Hud() {
        Object* hud = scene->CreateObject("HUD");
        Object* marker = scene->CreateObject("CheckpointImg", hud);
        marker->SetActive(false);
        auto text = [&](const char* name) {
            Object* o = scene->CreateObject(name, hud);
            o->SetActive(false);
            return o->AddComponent<TextLabel>();
        };
        TextLabel* saved = text("CheckpointSavedText");
        TextLabel* lost = text("LostHeartText");
        TextLabel* needKey = text("NeedKeyText");
        auto* gui = hud->AddComponent<GuiManager>();
        gui->checkpointImg = marker;
        gui->checkpointSavedText = saved;
        gui->lostHeartText = lost;
        gui->needKeyText = needKey;
        return gui;
    }

    /// An icon template in the world's template store.
    Object* IconTemplate(std::string name) { return world.TemplateScene().CreateObject(std::move(name)); }

    /// The names of row's live icons, first to last, joined by spaces.
    static std::string IconNames(const Object& row) {
        std::string out;
        for (const Object* icon : row.Children()) {
            if (icon->IsDestroyed()) continue;
            out += (out.empty() ? "" : " ") + icon->Name();
        }
        return out;
    }

    TempPreferences prefs;
    std::shared_ptr<NullAudioDevice> device = std::make_shared<NullAudioDevice>();
    LogCapture log;
    ManualClock clock{World::kFixedDeltaTime};
    World world{&clock};
    PhysicsWorld physics;
    KeyTaps taps;
    InputSystem input;
    Scene* scene = nullptr;
    AudioManager* audio = nullptr;
};

}  // namespace echo::game::test
