// The level checker: every scene the level list names and every template holds what play relies
// on. The cases come from the committed level list and templates folder, so a level or template
// added later is checked without touching this file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "game/level/gate_door.h"
#include "game/level/level_settings.h"
#include "game/level/level_sonu.h"
#include "game/level/load_game_scene.h"
#include "game/level/portal_cube.h"
#include "game/level/time_text.h"
#include "game/shared/level_list.h"
#include "platform/core/layers.h"
#include "platform/core/scene.h"
#include "platform/core/scene_file.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh_renderer.h"
#include "tests/game/game_resources_world.h"
#include "tests/game/main/level_reach.h"
#include "tests/game/main/listed_levels.h"
#include "tests/game/main/reach_graph.h"

namespace echo::game {
namespace {

namespace fs = std::filesystem;

const std::string kAssets = test::kGameAssets;

/// The tags the game gives meaning to; "" is an ordinary platform.
const std::set<std::string> kKnownTags = {"",      "Player", "yildiz",     "kalp",   "anahtar", "kapi",
                                          "zemin", "water",  "checkpoint", "portal", "moving",  "bounce"};

std::vector<std::string> TemplateFiles() {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(kAssets + "/templates"))
        if (entry.path().extension() == ".json") files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
}

/// Names of objects whose tag or layer the game does not know, with what is wrong.
std::vector<std::string> UnknownTagsAndLayers(const std::vector<Object*>& objects) {
    std::vector<std::string> bad;
    for (const Object* object : objects) {
        if (!kKnownTags.count(object->Tag())) bad.push_back(object->Name() + ": tag \"" + object->Tag() + "\"");
        if (LayerName(object->Layer()).empty())
            bad.push_back(object->Name() + ": layer " + std::to_string(object->Layer()));
    }
    return bad;
}

/// The highest point of a box collider in the world.
float BoxTop(const BoxCollider& box) {
    const Transform& t = box.GetObject().GetTransform();
    const glm::vec3 scale = t.LossyScale();
    const glm::quat rotation = t.WorldRotation();
    float top = -std::numeric_limits<float>::infinity();
    for (int corner = 0; corner < 8; ++corner) {
        glm::vec3 local =
            box.center + 0.5f * box.size * glm::vec3(corner & 1 ? 1 : -1, corner & 2 ? 1 : -1, corner & 4 ? 1 : -1);
        top = std::max(top, (t.WorldPosition() + rotation * (local * scale)).y);
    }
    return top;
}

/// True when a colour belongs to the family that marks what kills: a bright, saturated red to
/// orange (hue 350°..35°).
bool LooksLethal(const Color& c) {
    const float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    if (hi < 0.6f || hi - lo < 0.55f * hi) return false;
    float hue = 0;
    if (hi == c.r)
        hue = 60.0f * std::fmod((c.g - c.b) / (hi - lo) + 6.0f, 6.0f);
    else if (hi == c.g)
        hue = 60.0f * ((c.b - c.r) / (hi - lo) + 2.0f);
    else
        hue = 60.0f * ((c.r - c.g) / (hi - lo) + 4.0f);
    return hue >= 350.0f || hue <= 35.0f;
}

/// True when the object or a parent kills on touch (tagged or layered "zemin").
bool Kills(const Object& object) {
    for (const Object* at = &object; at; at = at->Parent())
        if (at->Tag() == "zemin" || LayerName(at->Layer()) == "zemin") return true;
    return false;
}

/// True when the object or a parent is a pick-up, whose shape and spin say what it is.
bool IsPickUp(const Object& object) {
    for (const Object* at = &object; at; at = at->Parent())
        if (at->Tag() == "yildiz" || at->Tag() == "kalp" || at->Tag() == "anahtar") return true;
    return false;
}

TEST(LevelListAsset, ListsEqualInLengthAndEveryNamedSceneExists) {
    LevelList list = ReadCommittedLevelList();
    ASSERT_FALSE(list.sceneNames.empty());
    EXPECT_EQ(list.sceneNames.front(), "Level1");  // the map keeps the first level unlocked
    EXPECT_EQ(list.levelNames.size(), list.sceneNames.size());
    EXPECT_EQ(list.levelSprites.size(), list.sceneNames.size());
    std::set<std::string> seen;
    for (const std::string& scene : list.sceneNames) {
        EXPECT_TRUE(seen.insert(scene).second) << scene << " is listed twice";
        EXPECT_TRUE(fs::exists(kAssets + "/levels/" + scene + ".json")) << scene;
    }
    // The test course is not a level the player sees.
    EXPECT_FALSE(seen.count("DevCourse"));
}

class ListedLevel : public ::testing::TestWithParam<std::string>, protected test::GameResourcesWorld {
protected:
    std::vector<Object*> LevelObjects() const {
        std::vector<Object*> objects;
        if (Scene* level = world->FindScene(GetParam()))
            for (const auto& object : level->Objects()) objects.push_back(object.get());
        return objects;
    }
    template <typename T>
    std::vector<T*> InLevel() const {
        std::vector<T*> found;
        for (Object* object : LevelObjects())
            for (const auto& component : object->Components())
                if (auto* typed = dynamic_cast<T*>(component.get())) found.push_back(typed);
        return found;
    }
};

TEST_P(ListedLevel, HoldsWhatPlayNeeds) {
    auto loaded = world->LoadScene(GetParam());
    ASSERT_TRUE(loaded) << loaded.error().message;
    for (int frame = 0; frame < 3; ++frame) world->Frame();

    // It stays the active scene and has added "Game" once.
    ASSERT_NE(world->ActiveScene(), nullptr);
    EXPECT_EQ(world->ActiveScene()->Name(), GetParam());
    EXPECT_EQ(InLevel<LoadGameScene>().size(), 1u);
    EXPECT_NE(world->FindScene("Game"), nullptr);

    EXPECT_NE((*loaded)->FindByPath("PlayerStart"), nullptr);
    std::vector<LevelSonu*> finishes = InLevel<LevelSonu>();
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_EQ(finishes[0]->GetObject().Name(), "LevelSonu");
    auto* trigger = finishes[0]->GetObject().GetComponent<BoxCollider>();
    ASSERT_NE(trigger, nullptr);
    EXPECT_TRUE(trigger->isTrigger);

    // A target time in the short form, and a death height below every platform.
    std::vector<LevelSettings*> settings = InLevel<LevelSettings>();
    ASSERT_EQ(settings.size(), 1u);
    auto target = ParseRunTimeText(settings[0]->targetTime);
    ASSERT_TRUE(target) << settings[0]->targetTime;
    EXPECT_GT(target->minutes * 60 + target->seconds, 0.0) << settings[0]->targetTime;
    for (BoxCollider* box : InLevel<BoxCollider>()) {
        if (!box->isTrigger) {
            EXPECT_GT(BoxTop(*box), settings[0]->ypos_die) << box->GetObject().Name();
        }
    }

    for (PortalCube* portal : InLevel<PortalCube>())
        EXPECT_NE(portal->portalExit.Get(), nullptr) << portal->GetObject().Name() << " has no exit";

    // Every gate takes a key for good, so there are at least as many keys as gates (the
    // level's scripted finish shows that they can be reached).
    EXPECT_GE(world->FindAllWithTag("anahtar").size(), world->FindAllWithTag("kapi").size());
    // Two stars to find besides the time star.
    EXPECT_EQ(world->FindAllWithTag("yildiz").size(), 2u);

    for (const std::string& bad : UnknownTagsAndLayers(LevelObjects())) ADD_FAILURE() << bad;
}

TEST_P(ListedLevel, EveryGateHoldsWithItsDoorShut) {
    auto loaded = world->LoadScene(GetParam());
    ASSERT_TRUE(loaded) << loaded.error().message;
    for (int frame = 0; frame < 3; ++frame) world->Frame();
    const LevelReach reach = BuildLevelReach(*world, **loaded);
    ASSERT_TRUE(reach.graph && reach.fault.empty()) << reach.fault;
    const ReachGraph& graph = *reach.graph;
    const std::vector<Piece>& pieces = reach.pieces;
    const JumpLimits* limits = &reach.limits;
    const int start = reach.start, finish = reach.finish;
    // The model is no wall of its own: with every door open the finish can be reached.
    if (std::vector<bool> open = graph.Reachable(start, {}); !open[finish]) {
        std::string beyond;
        for (size_t k = 0; k < pieces.size(); ++k)
            if (!open[k] && beyond.size() < 200) beyond += " " + pieces[k].name;
        ADD_FAILURE() << "the finish is out of reach; not reached:" << beyond;
    }

    for (Object* gate : world->FindAllWithTag("kapi")) {
        if (!gate->GetComponent<GateDoor>()) continue;
        Barrier barrier = BarrierOf(*gate);
        EXPECT_TRUE(barrier.gapless) << gate->Name() << " leaves an opening between its parts";
        EXPECT_GT(barrier.low - barrier.base, limits->Climb()) << gate->Name() << " can be jumped over";
        // Nothing runs under the barrier: the way ends at its line and begins again behind it.
        for (const Piece& piece : pieces) {
            auto [lo, hi] = Along(piece, barrier.origin, barrier.forward);
            auto [left, right] = Along(piece, barrier.origin, barrier.across);
            const float mid = (barrier.f0 + barrier.f1) / 2;
            if (lo < mid - 0.01f && hi > mid + 0.01f && right > barrier.a0 && left < barrier.a1 &&
                piece.top > barrier.base - 3.0f && piece.top < barrier.low)
                ADD_FAILURE() << piece.name << " runs through " << gate->Name();
        }
        glm::vec2 behind = barrier.origin + barrier.forward * (barrier.f1 + 1.0f);
        int past = graph.PieceUnder(behind.x, behind.y, barrier.base + 0.01f);
        ASSERT_GE(past, 0) << "the way does not go on behind " << gate->Name();
        std::vector<bool> reached = graph.Reachable(start, {barrier});
        if (reached[past]) {
            std::string how;
            for (const std::string& leak : graph.Leaks(start, barrier)) how += "\n  " + leak;
            ADD_FAILURE() << pieces[past].name << " behind " << gate->Name()
                          << " is reached with its door shut:" << how;
        }
        EXPECT_FALSE(reached[finish]) << "the finish is reached with " << gate->Name() << "'s door shut";
    }
}

TEST_P(ListedLevel, HazardsAndPortalsRead) {
    auto loaded = world->LoadScene(GetParam());
    ASSERT_TRUE(loaded) << loaded.error().message;
    std::vector<MeshRenderer*> looks = InLevel<MeshRenderer>();
    std::vector<Color> waters;
    for (MeshRenderer* look : looks) {
        const Object& object = look->GetObject();
        // What kills looks lethal, and nothing else uses that colour.
        if (Kills(object)) {
            EXPECT_TRUE(LooksLethal(look->color)) << object.Name() << " kills but does not look it";
        } else if (!IsPickUp(object)) {
            EXPECT_FALSE(LooksLethal(look->color))
                << object.Name() << " is harmless but wears the colour of what kills";
        }
        if (object.Tag() == "water") waters.push_back(look->color);
    }
    // Safe water looks the same in every level.
    for (const Color& water : waters) {
        EXPECT_NEAR(water.r, 0.25f, 0.01f);
        EXPECT_NEAR(water.g, 0.62f, 0.01f);
        EXPECT_NEAR(water.b, 0.95f, 0.01f);
    }
    // A portal's exit wears its pad's colour: a mark within 3.5 m of where it puts the runner.
    for (PortalCube* portal : InLevel<PortalCube>()) {
        auto* pad = portal->GetObject().GetComponent<MeshRenderer>();
        Object* exit = portal->portalExit.Get();
        ASSERT_TRUE(pad && exit) << portal->GetObject().Name();
        int marks = 0;
        for (MeshRenderer* look : looks)
            if (look != pad && look->color == pad->color &&
                glm::distance(look->GetObject().GetTransform().WorldPosition(), exit->GetTransform().WorldPosition()) <
                    3.5f)
                ++marks;
        EXPECT_GE(marks, 2) << portal->GetObject().Name() << "'s exit has no mark and sign of its colour";
        for (PortalCube* other : InLevel<PortalCube>()) {
            auto* otherPad = other->GetObject().GetComponent<MeshRenderer>();
            if (other != portal && otherPad && other->portalExit.Get() != exit) {
                EXPECT_FALSE(otherPad->color == pad->color)
                    << portal->GetObject().Name() << " and " << other->GetObject().Name()
                    << " lead to different places in one colour";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(LevelList, ListedLevel, ::testing::ValuesIn(ListedScenes()), CaseNameOf);

class Template : public ::testing::TestWithParam<std::string>, protected test::GameResourcesWorld {};

TEST_P(Template, LoadsWithKnownTagsAndLayers) {
    auto root = LoadTemplateFile(*world, kAssets + "/templates/" + GetParam());
    ASSERT_TRUE(root) << root.error().message;
    std::vector<Object*> objects{*root};
    for (size_t k = 0; k < objects.size(); ++k)
        for (Object* child : objects[k]->Children()) objects.push_back(child);
    for (const std::string& bad : UnknownTagsAndLayers(objects)) ADD_FAILURE() << bad;
}

INSTANTIATE_TEST_SUITE_P(Templates, Template, ::testing::ValuesIn(TemplateFiles()), CaseNameOf);

}  // namespace
}  // namespace echo::game
