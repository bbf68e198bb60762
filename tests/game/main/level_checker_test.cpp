// The level checker: every scene the level list names and every template holds what play relies
// on. The cases come from the committed level list and templates folder, so a level or template
// added later is checked without touching this file.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "game/level/level_list.h"
#include "game/level/level_settings.h"
#include "game/level/level_sonu.h"
#include "game/level/load_game_scene.h"
#include "game/level/portal_cube.h"
#include "game/level/time_text.h"
#include "platform/core/layers.h"
#include "platform/core/scene.h"
#include "platform/core/scene_file.h"
#include "platform/physics/collider.h"
#include "tests/game/game_resources_world.h"
#include "tests/game/main/listed_levels.h"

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
