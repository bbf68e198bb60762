// The course's collectibles catch the eye: a star, a heart and a key spin and float where they
// stand, while the item itself (its trigger and its pick-up rise) stays put until picked up.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "tests/game/game_resources_world.h"

namespace echo::game {
namespace {

class CollectibleLook : public ::testing::Test, protected test::GameResourcesWorld {};

TEST_F(CollectibleLook, StarsHeartsAndKeysSpinAndBobInPlace) {
    auto loaded = world->LoadScene("DevCourse");
    ASSERT_TRUE(loaded) << loaded.error().message;
    world->Frame();
    for (const char* tag : {"yildiz", "kalp", "anahtar"}) {
        SCOPED_TRACE(tag);
        Object* item = world->FindWithTag(tag);
        ASSERT_NE(item, nullptr);
        Object* bob = item->FindChild("Bob");
        ASSERT_NE(bob, nullptr);
        Object* spin = bob->FindChild("Spin");
        ASSERT_NE(spin, nullptr);
        const glm::vec3 itemAt = item->GetTransform().WorldPosition();
        const glm::quat turnBefore = spin->GetTransform().LocalRotation();
        float highest = -1e9f, lowest = 1e9f;
        for (int k = 0; k < 130; ++k) {  // a little over one swing
            world->Frame();
            highest = std::max(highest, bob->GetTransform().LocalPosition().y);
            lowest = std::min(lowest, bob->GetTransform().LocalPosition().y);
            if (k == 20) {
                EXPECT_LT(std::abs(glm::dot(spin->GetTransform().LocalRotation(), turnBefore)), 0.99f);
            }
        }
        EXPECT_EQ(item->GetTransform().WorldPosition(), itemAt);
        EXPECT_GT(highest - lowest, 0.2f);
        EXPECT_GT(spin->GetTransform().LocalScale().x, 1.0f);  // drawn larger than before
    }
}

}  // namespace
}  // namespace echo::game
