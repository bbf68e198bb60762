// Instance grouping and the still-geometry cache: which draws the MeshRenderers of a world make,
// and when the cached groups are rebuilt.

#include "platform/render/draw_batcher.h"

#include <functional>

#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/null_renderer.h"
#include "platform/render/render_registry.h"

namespace echo {
namespace {

// Drives the batcher with hand-made worlds and no graphics, then reads back its groups. Each test
// adds renderers through the fixture, calls Update with the world's registry and looks at two
// lists: dynamic groups for what has just appeared or changed, static groups for what has stayed
// still long enough. The static revision tells whether the cached list was rebuilt. Results are
// those of the latest Update, so a change to an object shows only after another one. The last test
// leaves the batcher aside and runs a world on the renderer that draws nothing.
class DrawBatcherTest : public ::testing::Test {
protected:
    MeshRenderer* Add(const char* name, const char* mesh, Color color = {}, const char* texture = "") {
        Object* o = world.CreateObject(name);
        auto* r = o->AddComponent<MeshRenderer>();
        r->mesh = mesh;
        r->color = color;
        r->texture = texture;
        return r;
    }
    // Runs enough updates for still objects to join the cache.
    void Settle() {
        // The bound is inclusive, so this makes kStillFramesForStatic + 1 updates: one that first
        // meets a new object, then the full count of still ones.
        for (int k = 0; k <= DrawBatcher::kStillFramesForStatic; ++k) batcher.Update(Registry());
    }
    const RenderRegistry& Registry() { return RenderRegistry::Of(world); }
    // Counts instances, not groups: two plain boxes share one group but count as 2, so the tests
    // can tell how many objects sit in a list.
    static std::size_t Count(const std::vector<DrawGroup>& groups) {
        std::size_t n = 0;
        for (const auto& g : groups) n += g.instances.size();
        return n;
    }

    World world;
    DrawBatcher batcher;
};

TEST_F(DrawBatcherTest, GroupsByMeshPatternAndTransparencyWithOpaqueFirst) {
    Add("a", "box");
    Add("b", "box");
    Add("c", "box", {}, "checker");
    Add("d", "sphere");
    Add("ghost", "capsule", {1, 1, 1, 0.4f});
    // No mesh has this name, so of the six objects five become instances. They fall into four
    // groups: two plain boxes together, then the checker box, the sphere and the ghost.
    Add("bad", "teapot");
    batcher.Update(Registry());
    const auto& groups = batcher.DynamicGroups();
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].key.mesh, MeshKind::Box);
    EXPECT_EQ(groups[0].instances.size(), 2u);
    EXPECT_EQ(groups[1].key.pattern, TexturePattern::Checker);
    EXPECT_EQ(groups[2].key.mesh, MeshKind::Sphere);
    EXPECT_TRUE(groups[3].key.transparent);
    EXPECT_FALSE(groups[3].key.castShadows) << "see-through ghosts throw no shadow";
    EXPECT_EQ(batcher.InstanceCount(), 5u) << "an unknown mesh draws nothing";
}

TEST_F(DrawBatcherTest, MostlySelfLitOpaqueSurfacesGroupApartAsGlowing) {
    struct Case {
        float emission;
        float alpha;
        const char* texture;
        bool glowing;
    };
    // The cases pin the limit between 0.35, which stays sunlit, and 0.5, which already glows.
    // Strong emission alone is not enough: 0.8 with alpha 0.5 is transparent and 0.55 with stripes
    // is patterned, and neither glows.
    const Case cases[] = {{0.0f, 1.0f, "", false},        {0.35f, 1.0f, "", false}, {0.5f, 1.0f, "", true},
                          {0.6f, 1.0f, "", true},         {1.0f, 1.0f, "", true},   {0.8f, 0.5f, "", false},
                          {0.55f, 1.0f, "stripes", false}};
    for (const Case& c : cases) {
        World local;
        Object* o = local.CreateObject("piece");
        // The mesh keeps its default name, which has to be a known one for KeyOf to return true
        // below.
        auto* r = o->AddComponent<MeshRenderer>();
        r->emission = c.emission;
        r->color = {1, 0.3f, 0.06f, c.alpha};
        r->texture = c.texture;
        DrawGroupKey key;
        ASSERT_TRUE(DrawBatcher::KeyOf(*r, key));
        EXPECT_EQ(key.glowing, c.glowing) << "emission " << c.emission << " alpha " << c.alpha << " " << c.texture;
    }
    Add("rock", "box");
    // Added before the sign yet expected last at index 2, which shows that the order comes from
    // the key and not from creation.
    Add("lava", "box")->emission = 0.6f;
    Add("sign", "box", {}, "checker");
    batcher.Update(Registry());
    const auto& groups = batcher.DynamicGroups();
    ASSERT_EQ(groups.size(), 3u) << "glowing and sunlit boxes are separate draws";
    EXPECT_TRUE(groups[2].key.glowing) << "glowing draws come after the rest of the opaque";
}

TEST_F(DrawBatcherTest, StillObjectsMoveIntoTheCacheOnceAndStayUntilOneMoves) {
    MeshRenderer* floor = Add("floor", "box");
    floor->GetTransform().SetLocalPosition({0, -1, 0});
    Add("wall", "box");
    Settle();
    EXPECT_EQ(Count(batcher.StaticGroups()), 2u);
    EXPECT_TRUE(batcher.DynamicGroups().empty());
    // Taken once both objects are cached; ten further updates with no change must leave it as it
    // is.
    const auto revision = batcher.StaticRevision();
    for (int k = 0; k < 10; ++k) batcher.Update(Registry());
    EXPECT_EQ(batcher.StaticRevision(), revision) << "nothing changed: no rebuild";

    // One move splits the pair in the very next update: the wall stays cached, and the floor is
    // drawn from the dynamic list until it has been still long enough again.
    floor->GetTransform().SetLocalPosition({0, -2, 0});
    batcher.Update(Registry());
    EXPECT_GT(batcher.StaticRevision(), revision);
    EXPECT_EQ(Count(batcher.StaticGroups()), 1u);
    ASSERT_EQ(Count(batcher.DynamicGroups()), 1u);
    EXPECT_FLOAT_EQ(batcher.DynamicGroups()[0].instances[0].model[3].y, -2.0f) << "drawn where it is now";
    Settle();
    EXPECT_EQ(Count(batcher.StaticGroups()), 2u) << "still again: back in the cache";
}

TEST_F(DrawBatcherTest, ParentMovesComingsGoingsAndMaterialChangesRebuildTheCache) {
    Object* rig = world.CreateObject("rig");
    MeshRenderer* child = Add("child", "sphere");
    // The child's own local transform is never written afterwards, so the first step passes only
    // if the batcher notices movement inherited from the rig.
    child->GetObject().SetParent(rig);
    MeshRenderer* other = Add("other", "box");
    Settle();
    ASSERT_EQ(Count(batcher.StaticGroups()), 2u);

    struct Step {
        const char* what;
        std::function<void()> change;
        std::size_t staticAfter;
    };
    // The steps share one world and build on each other. The cached count goes 2 to 1 for the
    // move, the colour and the deactivation, with the first two back at 2 after settling. The
    // deactivated box does not return, so the last step starts at 1 and stays there, its new
    // object being still dynamic.
    const Step steps[] = {
        {"parent moves",
         [&] {
             rig->GetTransform().SetLocalPosition({3, 0, 0});
         },
         1},
        {"colour changes",
         [&] {
             other->color = {1, 0, 0, 1};
         },
         1},
        {"object deactivated", [&] { other->GetObject().SetActive(false); }, 1},
        {"new object", [&] { Add("late", "box"); }, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        Settle();
        const auto revision = batcher.StaticRevision();
        const std::size_t before = Count(batcher.StaticGroups());
        step.change();
        batcher.Update(Registry());
        // A rebuild is demanded only when something left the cache. The new object starts with 1
        // cached and expects 1, so its step makes no claim about the revision.
        if (step.staticAfter < before) {
            EXPECT_GT(batcher.StaticRevision(), revision);
        }
        EXPECT_EQ(Count(batcher.StaticGroups()), step.staticAfter);
    }
    Settle();
    EXPECT_EQ(Count(batcher.StaticGroups()), 2u) << "child and late; the inactive one left out";
    EXPECT_EQ(batcher.InstanceCount(), 2u);
}

TEST(NullRendererTest, RendersNothingAndLeavesTheWorldAlone) {
    World world;
    NullRenderer renderer;
    world.SetRenderer(&renderer);
    Object* o = world.CreateObject("box");
    o->AddComponent<MeshRenderer>();
    for (int k = 0; k < 3; ++k) world.Frame();
    EXPECT_EQ(renderer.Frames(), 3u);
    // The transform was never set, so a version above 0 would mean that running the frames had
    // written to it.
    EXPECT_EQ(o->GetTransform().Version(), 0u);
}

}  // namespace
}  // namespace echo
