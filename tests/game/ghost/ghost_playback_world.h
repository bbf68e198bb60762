#pragma once
// A headless level for the ghost playback tests: a World on a ManualClock (0.016 s frames, no
// physics), one active scene "DevCourse", captured log lines, a seeded shared random source, and
// a builder for a ghost laid out like the ghost template (nickname, flag, probe, two bodies).

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "game/game_components.h"
#include "game/ghost/ghost_player.h"
#include "game/level/raycast_check.h"
#include "game/record/ghost_data.h"
#include "game/shared/gen_avatar.h"
#include "platform/anim/animator.h"
#include "platform/base/log.h"
#include "platform/core/clock.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/json/record.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text_mesh.h"

namespace echo::game::test {

/// The parts of a ghost that tests reach for.
struct GhostRig {
    Object* root = nullptr;
    GhostPlayer* ghost = nullptr;
    TextMesh* nick = nullptr;
    SpriteRenderer* flag = nullptr;
    Animator* anim = nullptr;
    RaycastCheck* probe = nullptr;  ///< disabled: tests set its water flag by hand
    Object* maleBody = nullptr;
    Object* maleHead = nullptr;
    Object* femaleBody = nullptr;
    Object* femaleHead = nullptr;
};

/// A record read from tests/fixtures/ghosts/name; fails the test when it does not parse.
inline GhostData FixtureRecord(const std::string& name) {
    std::ifstream in(std::string(ECHO_FIXTURES_DIR) + "/ghosts/" + name, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Result<GhostData> record = json::FromJson<GhostData>(text);
    EXPECT_TRUE(record.ok()) << name << ": " << (record.ok() ? "" : record.error().message);
    return record.ok() ? record.value() : GhostData{};
}

/// A record of the given samples (positions in world units, heading identity) and type.
inline GhostData PathRecord(const std::vector<glm::vec3>& path, const std::string& type = "success") {
    GhostData record;
    record.nick = "Path";
    record.mapname = record.mapid = "DevCourse";
    record.type = type;
    for (const glm::vec3& p : path) {
        GhostPos sample;
        sample.SetData(p.x, p.y, p.z, 0.0f, 1.0f);
        record.moves.push_back(sample);
    }
    record.len = static_cast<std::int32_t>(record.moves.size());
    return record;
}

class GhostWorld : public ::testing::Test {
protected:
    GhostWorld() {
        RegisterGameComponents();
        SeedSharedRandom(20261225);
        scene = &world.CreateScene("DevCourse");
    }

    /// A ghost created inactive at position, given record and start index, then activated.
    GhostRig MakeGhost(GhostData record, std::int32_t start = 0, glm::vec3 position = {0.0f, 0.0f, 0.0f}) {
        GhostRig rig;
        rig.root = scene->CreateObject("Ghost");
        rig.root->SetActive(false);
        rig.root->GetTransform().SetWorldPosition(position);
        auto child = [&](const char* name, Object* parent) { return scene->CreateObject(name, parent); };
        Object* probe = child("Probe", rig.root);
        rig.probe = probe->AddComponent<RaycastCheck>();
        rig.probe->SetEnabled(false);
        Object* model = child("Character", rig.root);
        rig.anim = model->AddComponent<Animator>();
        rig.maleBody = child("MaleSkin", model);
        rig.maleHead = child("MaleHead", rig.maleBody);
        rig.femaleBody = child("FemaleSkin", model);
        rig.femaleHead = child("FemaleHead", rig.femaleBody);
        rig.nick = child("Nick", rig.root)->AddComponent<TextMesh>();
        rig.flag = child("Flag", rig.root)->AddComponent<SpriteRenderer>();
        rig.ghost = rig.root->AddComponent<GhostPlayer>();
        rig.ghost->anim = Ref<Animator>(rig.anim);
        rig.ghost->txtNick = Ref<TextMesh>(rig.nick);
        rig.ghost->ghostFlag = Ref<SpriteRenderer>(rig.flag);
        rig.ghost->rayCheck = Ref<RaycastCheck>(rig.probe);
        rig.ghost->maleBody = Ref<Object>(rig.maleBody);
        rig.ghost->maleHead = Ref<Object>(rig.maleHead);
        rig.ghost->femaleBody = Ref<Object>(rig.femaleBody);
        rig.ghost->femaleHead = Ref<Object>(rig.femaleHead);
        rig.ghost->PlayGhost(std::move(record), start);
        rig.root->SetActive(true);
        return rig;
    }

    /// A generator on "Managers" holding exactly these nicknames and flags (no files read).
    GenAvatar* Generator(std::vector<std::string> nicks, std::vector<std::string> flagNames) {
        Object* managers = scene->CreateObject("Managers");
        auto* generator = managers->AddComponent<GenAvatar>();
        generator->nicknames.clear();
        for (std::string& n : nicks) generator->nicknames.push_back(NicknameData{std::move(n)});
        generator->flags = std::move(flagNames);
        return generator;
    }

    void Frames(int count) {
        for (int k = 0; k < count; ++k) world.Frame();
    }
    /// Runs frames until the ghost's tick has read one more sample (or it finished); false when
    /// none came within a second.
    bool NextTick(const GhostRig& rig) {
        const Ref<GhostPlayer> ghost(rig.ghost);
        const std::int32_t before = rig.ghost->idxGhost;
        for (int k = 0; k < 70; ++k) {
            world.Frame();
            // A ghost that read its last sample is gone by the end of that frame.
            if (!ghost || ghost->idxGhost != before || !ghost->playing) return true;
        }
        return false;
    }

    LogCapture log;
    ManualClock clock{0.016};
    World world{&clock};
    Scene* scene = nullptr;
};

}  // namespace echo::game::test
