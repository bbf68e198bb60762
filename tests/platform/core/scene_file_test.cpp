/*
 * Loads scene files into a World and checks the objects, components, fields and references that
 * come out, or the error and the cleanup when a file is bad. Tests either create a scene and fill
 * it with LoadSceneFile or LoadSceneText, or go through World::LoadScene, which finds the file by
 * name and makes the scene active. ReflProbe and ReflCounter supply the reflected fields, and the
 * counter's create hook tells whether hooks ran, and when. A failed load must leave no objects, no
 * live templates and no hook calls behind.
 */
#include "platform/core/scene_file.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/log.h"
#include "platform/core/clock.h"
#include "platform/core/layers.h"
#include "platform/core/world.h"
#include "tests/platform/core/reflect_test_types.h"

namespace echo::test {
namespace {

const std::string kScenes = std::string(ECHO_FIXTURES_DIR) + "/scenes";

class SceneFileTest : public ::testing::Test {
protected:
    // Layer names are shared state outside the World, so they are reset before and after each
    // test.
    SceneFileTest() : world(&clock) {
        ResetLayers();
        DefineLayer(5, "UI");
    }
    ~SceneFileTest() override { ResetLayers(); }

    // Declared before world, so it is built first and destroyed last; the World is given a pointer
    // to it.
    ManualClock clock;
    World world;
};

TEST_F(SceneFileTest, BuildsObjectsComponentsAndFields) {
    Scene& scene = world.CreateScene("basic");
    auto loaded = LoadSceneFile(world, scene, kScenes + "/basic.json");
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;

    // Canvas and ReflCounter are the roots; TimeText and Panel sit under Canvas.
    ASSERT_EQ(scene.RootObjects().size(), 2u);
    Object* canvas = scene.FindByPath("Canvas");
    Object* timeText = scene.FindByPath("Canvas/TimeText");
    Object* panel = scene.FindByPath("Canvas/Panel");
    Object* counterObject = scene.FindByPath("ReflCounter");
    ASSERT_TRUE(canvas && timeText && panel && counterObject);
    EXPECT_EQ(canvas->Children(), (std::vector<Object*>{timeText, panel}));
    EXPECT_EQ(canvas->Layer(), 5);
    EXPECT_EQ(counterObject->Layer(), 9);
    EXPECT_EQ(canvas->Tag(), "");
    EXPECT_EQ(timeText->Tag(), "hudText");
    EXPECT_TRUE(counterObject->CompareTag("Player"));
    EXPECT_FALSE(timeText->ActiveSelf());
    EXPECT_TRUE(canvas->ActiveInHierarchy());

    const Transform& t = canvas->GetTransform();
    EXPECT_EQ(t.LocalPosition(), glm::vec3(0, 1, 2));
    EXPECT_EQ(t.LocalScale(), glm::vec3(2, 2, 2));
    // q and -q are the same rotation, so the absolute dot product is compared with 1.
    EXPECT_NEAR(std::abs(glm::dot(t.LocalRotation(), QuatFromEuler(glm::vec3(0, 90, 0)))), 1.0f, 1e-5);
    // A quarter turn about z has sin 45° = 0.7071068 as its z part.
    EXPECT_NEAR(panel->GetTransform().LocalRotation().z, 0.7071068f, 1e-5);

    ReflProbe* probe = canvas->GetComponent<ReflProbe>();
    ReflCounter* counter = counterObject->GetComponent<ReflCounter>();
    ASSERT_TRUE(probe && counter);
    EXPECT_EQ(probe->label, "hud");
    // The reference must lead to the very object built in this scene, hence the pointer
    // comparison.
    EXPECT_EQ(probe->target.Get(), timeText);
    EXPECT_EQ(probe->counter.Get(), counter);  // a reference to an object further down the file
    EXPECT_EQ(probe->mode, Mode::Fly);
    ASSERT_EQ(probe->sounds.size(), 1u);
    EXPECT_FLOAT_EQ(probe->sounds[0].soundVolume, 0.25f);
    EXPECT_EQ(counter->count, 3);
    EXPECT_FALSE(panel->GetComponent<ReflPlain>()->Enabled());

    // Hooks waited until every field was set.
    EXPECT_EQ(counter->createCalls, 1);
    // OnCreate stored whether peer was set at that moment; a hook run while fields were still
    // being filled would have stored false.
    EXPECT_TRUE(counter->peerSetAtCreate);

    // The event filled from the file must reach the live counter, taking its count from 3 to 4.
    probe->onHit.Invoke();
    EXPECT_EQ(counter->count, 4);
}

TEST_F(SceneFileTest, AGeneratedFileNamesItsGenerator) {
    Scene& scene = world.CreateScene("generated");
    // The file may carry a "generated" mark without being refused for an unknown key; the bad
    // cases below show that its value must be a text.
    auto loaded = LoadSceneFile(world, scene, kScenes + "/generated_mark.json");
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    EXPECT_NE(scene.FindByPath("Root"), nullptr);
}

TEST_F(SceneFileTest, WorldLoadsSceneFilesByName) {
    world.AddSceneDirectory(kScenes);
    // The name has no folder or extension; the World looks it up in the directories added to it.
    auto scene = world.LoadScene("basic");
    ASSERT_TRUE(scene.ok()) << scene.error().message;
    EXPECT_EQ(world.ActiveScene(), scene.value());
    EXPECT_NE(world.Find<ReflCounter>(), nullptr);
    EXPECT_EQ(world.FindWithTag("Player"), scene.value()->FindByPath("ReflCounter"));
    // Fields of the objects' components are set before the first frame.
    world.Frame();
    EXPECT_EQ(world.Find<ReflCounter>()->count, 3);
}

TEST_F(SceneFileTest, BadFilesFailWithTheirPlaceAndLeaveNothingBehind) {
    struct Case {
        const char* file;
        std::vector<const char*> parts;  // all must appear in the message
    };
    // Messages lead to the place: object path, then component, then field, with list elements by
    // index as in sounds[1].soundVolume. Things without a usable name or type go by position, as
    // in component "#0". An error inside a template names the scene's object first, then the
    // template file, then the place within it.
    const std::vector<Case> cases = {
        {"malformed.json", {"malformed.json\"", "line 2, column"}},
        {"not_object.json", {"expected an object with \"objects\""}},
        {"no_objects.json", {"unknown key \"object\" in the file"}},
        {"generated_not_text.json", {"\"generated\" is a text naming the file's generator"}},
        {"unknown_component.json", {"object \"Root/Child\", component \"Nope\": unknown component type"}},
        {"unknown_field.json",
         {"object \"Hud\", component \"ReflProbe\", field \"lable\": unknown field of ReflProbe"}},
        {"wrong_type.json",
         {"object \"Hud\", component \"ReflProbe\", field \"count\": expected an integer, got a text"}},
        {"wrong_nested_type.json",
         {"object \"Audio\", component \"ReflProbe\", field \"sounds[1].soundVolume\": expected a number, got a text"}},
        {"missing_reference.json",
         {"object \"Canvas\", component \"ReflProbe\", field \"target\": no object at path \"Canvas/Missing\""}},
        {"missing_template.json", {"object \"Stars/Star9\": template file \"templates/nope.json\": file not found"}},
        {"template_cycle.json",
         {"template cycle: templates/cycle_a.json -> templates/cycle_b.json -> templates/cycle_a.json"}},
        {"bad_in_template.json",
         {"scene file",
          "object \"Stars/Star1\": template file \"templates/broken.json\": object \"Star/Model\", "
          "component \"ReflProbe\", field \"speed\": expected a number, got a text"}},
        {"unknown_key.json", {"object \"Root\": unknown key \"chidren\" in an object"}},
        {"unknown_layer.json", {"object \"Root\": unknown layer \"Nowhere\""}},
        {"no_type.json", {"object \"Root\", component \"#0\": a component needs a \"type\""}},
        {"no_name.json", {"object \"#1\": an object needs a \"name\""}},
        {"two_roots_template.json",
         {"template file \"templates/two_roots.json\": a template file holds exactly one root"}},
        {"bad_override.json", {"override: no object at path \"Nope\""}},
        {"does_not_exist.json", {"does_not_exist.json\": file not found"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The total is static and grows across tests, so only the difference over this load means
        // anything.
        const int createsBefore = ReflCounter::totalCreates;
        const std::size_t templatesBefore = world.TemplateScene().RootObjects().size();
        Scene& scene = world.CreateScene(c.file);
        auto loaded = LoadSceneFile(world, scene, kScenes + "/bad/" + c.file);
        ASSERT_FALSE(loaded.ok());
        const std::string& message = loaded.error().message;
        for (const char* part : c.parts) EXPECT_NE(message.find(part), std::string::npos) << message;
        // The scene itself was made by the test and survives the failure, but it must hold no
        // roots.
        EXPECT_TRUE(scene.RootObjects().empty()) << message;
        std::size_t liveTemplates = 0;
        // A root already marked destroyed may still be listed, so it is not counted as left
        // behind.
        for (Object* root : world.TemplateScene().RootObjects()) liveTemplates += root->IsDestroyed() ? 0 : 1;
        EXPECT_EQ(liveTemplates, templatesBefore) << message;
        EXPECT_EQ(ReflCounter::totalCreates, createsBefore) << "no hook runs for a failed load";
        // Each case removes its own scene, so the next one starts without it.
        world.UnloadScene(scene);
    }
}

TEST_F(SceneFileTest, FailedWorldLoadKeepsTheLoadedScenes) {
    world.AddSceneDirectory(kScenes);
    // With both folders added, the good "basic" and the bad "wrong_type" can be loaded by name
    // from one World.
    world.AddSceneDirectory(kScenes + "/bad");
    ASSERT_TRUE(world.LoadScene("basic").ok());
    Scene* before = world.ActiveScene();
    // Started after the good load, so it holds only lines logged from here on.
    LogCapture log;
    auto failed = world.LoadScene("wrong_type");
    ASSERT_FALSE(failed.ok());
    EXPECT_NE(failed.error().message.find("field \"count\""), std::string::npos) << failed.error().message;
    // The error is both returned to the caller and written to the log.
    EXPECT_TRUE(log.HasSubstring(failed.error().message));
    EXPECT_EQ(world.ActiveScene(), before);
    EXPECT_EQ(world.LoadedScenes().size(), 1u);
    // Hud comes from the failed file, so finding it would mean that part of that scene stayed in
    // the World.
    EXPECT_EQ(world.FindObject("Hud"), nullptr);
}

TEST_F(SceneFileTest, TextInMemoryLoadsLikeAFile) {
    Scene& scene = world.CreateScene("inline");
    // A's peer names B, which comes later in the text, so references have to be resolved after the
    // objects exist.
    auto loaded = LoadSceneText(world, scene, R"({"objects": [
        {"name": "A", "components": [{"type": "ReflCounter", "fields": {"peer": "B"}}]},
        {"name": "B", "active": false}
    ]})",
                                "inline.json");
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    ReflCounter* counter = scene.FindByPath("A")->GetComponent<ReflCounter>();
    EXPECT_EQ(counter->peer.Get(), scene.FindByPath("B"));
    // FindByPath returns B although it is inactive, unlike World::FindObject, which passes over
    // inactive objects.
    EXPECT_FALSE(scene.FindByPath("B")->ActiveSelf());
}

}  // namespace
}  // namespace echo::test
