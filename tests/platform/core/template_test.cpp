/*
 * Loads the "templates" fixture scene and checks what template copies hold: references inside a
 * copy must point at the copy's own objects, while references to objects outside stay as they
 * were. The tests look objects up by path, then read fields of the reflected test components to
 * see what was copied, overridden or remapped. The templates themselves live in a separate store
 * scene of the World, and the tests compare against it to show that overrides and reloads leave it
 * alone. A failed template load has to be reported and must leave that store empty.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/base/log.h"
#include "platform/core/clock.h"
#include "platform/core/scene_file.h"
#include "platform/core/template_copy.h"
#include "platform/core/world.h"
#include "tests/platform/core/reflect_test_types.h"

namespace echo::test {
namespace {

const std::string kScenes = std::string(ECHO_FIXTURES_DIR) + "/scenes";

// Roots already marked destroyed are skipped, so the result can be smaller than the size of
// RootObjects().
std::size_t LiveRoots(const Scene& scene) {
    std::size_t n = 0;
    for (const Object* root : scene.RootObjects()) n += root->IsDestroyed() ? 0 : 1;
    return n;
}

class TemplateTest : public ::testing::Test {
protected:
    TemplateTest() : world(&clock) { world.AddSceneDirectory(kScenes); }

    // Uses EXPECT_TRUE because ASSERT_TRUE returns without a value, which does not compile in a
    // function returning Scene&. The scene file is loaded anew on each call.
    Scene& Load() {
        auto scene = world.LoadScene("templates");
        EXPECT_TRUE(scene.ok()) << scene.error().message;
        return *scene.value();
    }

    // Must stay declared before world: members are built in this order and destroyed in reverse,
    // so the clock outlives the World that was given its address.
    ManualClock clock;
    World world;
};

TEST_F(TemplateTest, InstancesAreCopiesWithTheirOwnInsideReferences) {
    Scene& scene = Load();
    Object* star1 = scene.FindByPath("Stars/Star1");
    ASSERT_NE(star1, nullptr);
    Object* model1 = star1->FindChild("Model");
    ASSERT_NE(model1, nullptr);
    EXPECT_TRUE(star1->CompareTag("yildiz"));
    EXPECT_EQ(star1->GetTransform().LocalPosition(), glm::vec3(1, 0, 0));
    EXPECT_EQ(model1->GetTransform().LocalPosition(), glm::vec3(0, 0.5f, 0));

    ReflProbe* probe = star1->GetComponent<ReflProbe>();
    ReflCounter* counter = model1->GetComponent<ReflCounter>();
    ASSERT_TRUE(probe && counter);
    EXPECT_EQ(probe->label, "star");
    // The fields below must hold the very pointers found in this copy; a pointer into the template
    // or into Star2 would fail here.
    EXPECT_EQ(probe->target.Get(), model1);
    EXPECT_EQ(probe->counter.Get(), counter);
    EXPECT_EQ(counter->peer.Get(), star1);  // "." is the template's root
    EXPECT_EQ(counter->createCalls, 1);
    // The reference was already in place when the create callback ran, so wiring comes before
    // creation.
    EXPECT_TRUE(counter->peerSetAtCreate);
    // The event's listener is remapped too: one Invoke brings the counter of this same copy to 1.
    probe->onHit.Invoke();
    EXPECT_EQ(counter->count, 1);
}

TEST_F(TemplateTest, InstanceEntriesOverrideTheCopyOnly) {
    Scene& scene = Load();
    Object* star2 = scene.FindByPath("Stars/Star2");
    Object* spawner = scene.FindByPath("Spawner");
    ASSERT_TRUE(star2 && spawner);
    EXPECT_EQ(star2->Tag(), "bonus");
    ReflProbe* probe = star2->GetComponent<ReflProbe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(star2->GetComponents<ReflProbe>().size(), 1u);  // the entry set fields of the copied ReflProbe
    EXPECT_NE(star2->GetComponent<ReflPlain>(), nullptr);     // and this one was added
    EXPECT_EQ(probe->label, "bonus star");
    Object* model2 = star2->FindChild("Model");
    ASSERT_EQ(probe->targets.size(), 2u);
    // One list mixes both kinds of reference: element 0 leaves the star for the Spawner, element 1
    // points at the Model inside this copy.
    EXPECT_EQ(probe->targets[0].Get(), spawner);
    EXPECT_EQ(probe->targets[1].Get(), model2);
    EXPECT_EQ(probe->target.Get(), model2);  // copied from the template and remapped
    EXPECT_FALSE(model2->ActiveSelf());
    // Field overrides reach an inactive object as well: count is already 5 although the create
    // callback has not run.
    EXPECT_EQ(model2->GetComponent<ReflCounter>()->count, 5);
    EXPECT_EQ(model2->GetComponent<ReflCounter>()->createCalls, 0);  // inactive: not created yet
    ASSERT_EQ(star2->ChildCount(), 2);
    EXPECT_EQ(star2->Child(1)->Name(), "Glow");

    // The template itself is untouched by the overrides.
    Object* prefab = spawner->GetComponent<ReflProbe>()->target.Get();
    ASSERT_NE(prefab, nullptr);
    // The Spawner's field refers to the template object itself, not to a copy, which gives the
    // test a way to inspect the stored original.
    EXPECT_TRUE(prefab->GetScene().IsTemplateStore());
    EXPECT_EQ(prefab->Name(), "Star");
    EXPECT_EQ(prefab->GetComponent<ReflProbe>()->label, "star");
    EXPECT_TRUE(prefab->FindChild("Model")->ActiveSelf());
    EXPECT_EQ(prefab->FindChild("Model")->GetComponent<ReflCounter>()->count, 0);
    EXPECT_EQ(prefab->FindChild("Model")->GetComponent<ReflCounter>()->createCalls, 0);
    // Model is active by its own flag, yet the template as a whole does not count as active in its
    // hierarchy, in line with the create count of 0 above.
    EXPECT_FALSE(prefab->ActiveInHierarchy());
}

TEST_F(TemplateTest, NestedTemplatesAndEachFileBuiltOnce) {
    Scene& scene = Load();
    Object* gate = scene.FindByPath("Gate");
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->GetTransform().LocalPosition(), glm::vec3(0, 0, 9));
    Object* inner = scene.FindByPath("Gate/Star");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetTransform().LocalPosition(), glm::vec3(0, 2, 0));
    EXPECT_EQ(gate->GetComponent<ReflProbe>()->target.Get(), inner);
    // The star nested in the gate has its own remapping: its target is the Model beneath it, while
    // the gate's target is this inner star.
    EXPECT_EQ(inner->GetComponent<ReflProbe>()->target.Get(), inner->FindChild("Model"));

    // star.json is used four times and gate.json once: two templates in the store, also after a reload.
    EXPECT_EQ(LiveRoots(world.TemplateScene()), 2u);
    // Objects found in the first load are not used after this call; the Spawner is looked up again
    // through ActiveScene().
    Load();
    EXPECT_EQ(LiveRoots(world.TemplateScene()), 2u);
    auto again = LoadTemplateFile(world, "templates/star.json");
    ASSERT_TRUE(again.ok()) << again.error().message;
    // Pointer equality shows that a direct load hands back the stored template that the scene's
    // field already refers to, instead of building a second one.
    EXPECT_EQ(again.value(), world.ActiveScene()->FindByPath("Spawner")->GetComponent<ReflProbe>()->target.Get());
}

TEST_F(TemplateTest, RuntimeCopiesOfATemplateFieldRemapInsideAndKeepOutsideReferences) {
    Scene& scene = Load();
    Object* spawner = scene.FindByPath("Spawner");
    Object* prefab = spawner->GetComponent<ReflProbe>()->target.Get();
    ASSERT_NE(prefab, nullptr);

    // The source lives in the template store, but the copy lands in the scene of the parent it is
    // given, becomes active there and gets its create callback once.
    Object* copy = world.Instantiate(*prefab, spawner);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(&copy->GetScene(), &scene);
    EXPECT_TRUE(copy->ActiveInHierarchy());
    EXPECT_EQ(copy->GetComponent<ReflProbe>()->target.Get(), copy->FindChild("Model"));
    EXPECT_EQ(copy->FindChild("Model")->GetComponent<ReflCounter>()->createCalls, 1);

    // A copy of a scene object made with our own clone: outside references stay.
    Object* star2 = scene.FindByPath("Stars/Star2");
    Object* clone = CloneHierarchy(*star2, scene);
    ReflProbe* cloned = clone->GetComponent<ReflProbe>();
    ASSERT_EQ(cloned->targets.size(), 2u);
    // The Spawner lies outside the cloned hierarchy, so the clone shares it with star2, while the
    // Model in the next element is the clone's own.
    EXPECT_EQ(cloned->targets[0].Get(), spawner);
    EXPECT_EQ(cloned->targets[1].Get(), clone->FindChild("Model"));
    EXPECT_EQ(clone->Tag(), "bonus");
    EXPECT_FALSE(clone->FindChild("Model")->ActiveSelf());
    EXPECT_NE(clone->GetComponent<ReflPlain>(), nullptr);
    EXPECT_EQ(clone->ChildCount(), 2);
    // With no parent given, the clone becomes a root and is appended after the existing ones,
    // although star2 itself sits under Stars.
    EXPECT_EQ(scene.RootObjects().back(), clone);
}

TEST_F(TemplateTest, MissingTemplateFileIsLoggedAndReturned) {
    // Has to exist before the load so that the message is captured.
    LogCapture log;
    auto missing = LoadTemplateFile(world, "templates/none.json");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().message.find("template file \"templates/none.json\": file not found"), std::string::npos);
    EXPECT_TRUE(log.HasSubstring(missing.error().message));
    // No scene was loaded in this test, so the store starts empty and the failed load must not
    // leave a half-built root in it.
    EXPECT_EQ(LiveRoots(world.TemplateScene()), 0u);
}

}  // namespace
}  // namespace echo::test
