/*
 * Checks that handles to objects and components go null when their target dies, and that component
 * lookups walk the hierarchy down, up and through inactive branches. The fixture gives every test
 * its own world with one scene; a destruction asked for with world.Destroy takes effect only when
 * the test runs world.Frame().
 */
#include "platform/core/ref.h"

#include <gtest/gtest.h>

#include "platform/core/clock.h"
#include "platform/core/world.h"

namespace echo {
namespace {

struct Base : Component {};
struct Derived : Base {};

class Refs : public ::testing::Test {
protected:
    // Declared before the world, which keeps using its address: members are destroyed in reverse
    // order, so the clock outlives the world.
    ManualClock clock;
    World world{&clock};
    Scene& scene = world.CreateScene("S");
};

TEST_F(Refs, NullHandlesAndEquality) {
    Ref<Object> empty;
    Ref<Object> fromNull(nullptr);
    EXPECT_FALSE(empty);
    EXPECT_TRUE(empty == nullptr);
    EXPECT_TRUE(empty == fromNull);
    Object* o = scene.CreateObject("O");
    Ref<Object> a(o);
    Ref<Object> b(o);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a == o);
    EXPECT_FALSE(a == empty);
    EXPECT_EQ(a->Name(), "O");
    a.Reset();
    EXPECT_FALSE(a);
}

TEST_F(Refs, ReadNullOnceTheTargetIsDestroyedOrItsSceneUnloaded) {
    Object* o = scene.CreateObject("O");
    auto* d = o->AddComponent<Derived>();
    Ref<Derived> derived(d);
    Ref<Base> base = derived;  // converts to a base handle
    Ref<Component> any = derived;
    EXPECT_EQ(base.Get(), d);
    world.Destroy(o);
    EXPECT_TRUE(derived);  // destruction waits for the end of the frame
    world.Frame();
    EXPECT_FALSE(derived);
    EXPECT_FALSE(base);
    EXPECT_FALSE(any);
    EXPECT_TRUE(derived == Ref<Derived>());  // a dead handle equals a null one

    Scene& other = world.CreateScene("Other");
    Ref<Object> inOther(other.CreateObject("X"));
    world.UnloadScene(other);
    // Unlike Destroy, unloading needs no frame: the handle is already null here.
    EXPECT_FALSE(inOther);
}

TEST_F(Refs, ComponentLookupsOnTheHierarchy) {
    Object* root = scene.CreateObject("Root");
    Object* mid = scene.CreateObject("Mid", root);
    Object* leaf = scene.CreateObject("Leaf", mid);
    auto* atLeaf = leaf->AddComponent<Derived>();
    auto* atRoot = root->AddComponent<Base>();
    EXPECT_EQ(root->GetComponentInChildren<Derived>(), atLeaf);
    // The search starts at the object itself, so Root's own Base wins over the Derived on Leaf,
    // which is a Base too.
    EXPECT_EQ(root->GetComponentInChildren<Base>(), atRoot);
    EXPECT_EQ(leaf->GetComponentInParent<Base>(), atLeaf);
    EXPECT_EQ(mid->GetComponentInParent<Base>(), atRoot);
    EXPECT_EQ(root->GetComponentsInChildren<Base>().size(), 2u);
    mid->SetActive(false);
    // Leaf's own flag is still on, but its parent Mid is inactive, so the default search skips it;
    // passing true includes it.
    EXPECT_EQ(root->GetComponentInChildren<Derived>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Derived>(true), atLeaf);
    EXPECT_EQ(atLeaf->GetComponent<Derived>(), atLeaf);
    EXPECT_EQ(leaf->GetComponents<Base>(), (std::vector<Base*>{atLeaf}));
}

}  // namespace
}  // namespace echo
