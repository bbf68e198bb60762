/*
 * Moves a player in and out of an item's trigger and checks the counts, log lines, sounds and
 * animation that follow. ItemWorld puts the star, heart and key managers on one object and parks
 * the player out of reach; Item() builds an item, while Touch() and Leave() each move the player
 * and run one step. A touch sets animStart, and later steps advance elapsedTime until the item is
 * destroyed. The frame counts rest on a step of 0.02 s, so 25 steps make half a second.
 */
#include "game/level/collect_item.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/game/level/level_items_world.h"

namespace echo::game {
namespace {

using test::LevelItemsWorld;

class ItemWorld : public LevelItemsWorld {
protected:
    ItemWorld() {
        Object* managers = scene->CreateObject("Managers");
        stars = managers->AddComponent<StarManager>();
        hearts = managers->AddComponent<HeartManager>();
        keys = managers->AddComponent<KeyManager>();
        player = Character({-10.0f, 0.0f, 0.0f});
        Frames(1);
    }

    /// An item of tag at centre with a trigger sphere of radius 0.5.
    Object* Item(std::string tag, glm::vec3 centre, float duration = 1.0f, float scale = 1.0f) {
        // The name is built first because the next line moves tag away.
        Object* item = scene->CreateObject("Item-" + tag);
        item->SetTag(std::move(tag));
        // Position and scale are set before CollectItem is added, since a test reads its
        // initialPosition and initialScale straight after Item(), with no frame in between.
        Place(item, centre);
        item->GetTransform().SetLocalScale(glm::vec3(scale));
        item->AddComponent<SphereCollider>()->isTrigger = true;
        item->AddComponent<CollectItem>()->animationDuration = duration;
        return item;
    }
    /// Moves the player so its capsule overlaps the item at centre (or clears it) and steps.
    void Touch(glm::vec3 centre) {
        // The player's origin goes half a unit below the centre: for an item at y = 1 it stands at
        // y = 0.5.
        Place(player, centre - glm::vec3(0.0f, 0.5f, 0.0f));
        Frames(1);
    }
    void Leave() {
        Place(player, {-10.0f, 0.0f, 0.0f});
        Frames(1);
    }

    StarManager* stars = nullptr;
    HeartManager* hearts = nullptr;
    KeyManager* keys = nullptr;
    Object* player = nullptr;
};

struct ItemCase {
    const char* tag;
    const char* collected;  // "" = counts nothing
    const char* counted;
    int star, heart, key;  // counts afterwards
};

// WithParamInterface is used instead of TestWithParam because ItemWorld already brings in the
// gtest fixture base.
class ItemKinds : public ItemWorld, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(ItemKinds, ThePlayersTouchCountsOnceSoundsAndRises) {
    const ItemCase& c = GetParam();
    Object* item = Item(c.tag, {0.0f, 1.0f, 0.0f});
    Touch({0.0f, 1.0f, 0.0f});
    CollectItem* collect = item->GetComponent<CollectItem>();
    EXPECT_TRUE(collect->animStart);
    EXPECT_EQ(stars->collectedStars, c.star);
    EXPECT_EQ(hearts->collectedHearts, c.heart);
    EXPECT_EQ(keys->collectedKeys, c.key);
    if (c.collected[0]) {
        EXPECT_EQ(log.Count(c.collected), 1);
        EXPECT_EQ(log.Count(c.counted), 1);
        EXPECT_TRUE(collect->thisItemCollected);
    } else {
        EXPECT_FALSE(collect->thisItemCollected);
        // "Toplan" occurs in both log lines of each counted tag, so this one check rules out the
        // whole set.
        EXPECT_FALSE(log.HasSubstring("Toplan"));
    }
    EXPECT_EQ(Plays("collect"), 1);

    // Out and in again while it rises: a counted item counts nothing and stays silent; an item of
    // another tag sounds again.
    Leave();
    // The item has already begun to rise, so the second touch aims at its current position, not at
    // where it was placed.
    Touch(item->GetTransform().WorldPosition());
    EXPECT_EQ(stars->collectedStars, c.star);
    EXPECT_EQ(hearts->collectedHearts, c.heart);
    EXPECT_EQ(keys->collectedKeys, c.key);
    EXPECT_EQ(Plays("collect"), c.collected[0] ? 1 : 2);
}

// The star count starts at 1, not 0, so "yildiz" ends at 2 and the other tags leave it at 1.
INSTANTIATE_TEST_SUITE_P(Tags, ItemKinds,
                         ::testing::Values(ItemCase{"yildiz", "Yıldız Toplandı!", "Toplanan Yıldız Sayısı: 2", 2, 0, 0},
                                           ItemCase{"kalp", "Kalp Toplandı!", "Toplanan Kalp Sayısı: 1", 1, 1, 0},
                                           ItemCase{"anahtar", "Anahtar Toplandı!", "Toplanan Anahtar Sayısı: 1", 1, 0,
                                                    1},
                                           ItemCase{"misc", "", "", 1, 0, 0}),
                         [](const ::testing::TestParamInfo<ItemCase>& p) { return std::string(p.param.tag); });

TEST_F(ItemWorld, OnlyThePlayerCollects) {
    Object* item = Item("yildiz", {0.0f, 1.0f, 0.0f});
    Object* ghost = Character({-20.0f, 0.0f, 0.0f}, "", "Ghost");
    // This is the offset Touch() uses for an item at y = 1, so the ghost overlaps the trigger just
    // as the player would.
    Place(ghost, {0.0f, 0.5f, 0.0f});
    Frames(3);
    EXPECT_FALSE(item->GetComponent<CollectItem>()->animStart);
    EXPECT_EQ(stars->collectedStars, 1);
    EXPECT_EQ(Plays("collect"), 0);
}

TEST_F(ItemWorld, RisesFiveUnitsAndDoublesItsScaleOverTheDurationThenVanishes) {
    Object* item = Item("kalp", {2.0f, 1.0f, 3.0f}, 1.0f, 0.5f);
    CollectItem* collect = item->GetComponent<CollectItem>();
    EXPECT_EQ(collect->initialPosition, glm::vec3(2.0f, 1.0f, 3.0f));
    EXPECT_EQ(collect->targetPosition, glm::vec3(2.0f, 6.0f, 3.0f));
    EXPECT_EQ(collect->initialScale, glm::vec3(0.5f));
    EXPECT_EQ(collect->targetScale, glm::vec3(1.0f));
    Touch({2.0f, 1.0f, 3.0f});
    Leave();
    // The touch came after the touching step's item update: the step of Leave() and 24 more make
    // t = 0.5.
    Frames(24);
    EXPECT_NEAR(collect->elapsedTime, 0.5f, 1e-4f);
    EXPECT_NEAR(item->GetTransform().WorldPosition().y, 3.5f, 1e-3f);
    EXPECT_NEAR(item->GetTransform().LocalScale().x, 0.75f, 1e-3f);
    EXPECT_NEAR(item->GetTransform().LocalScale().z, 0.75f, 1e-3f);
    Ref<Object> handle(item);
    // 0.5 s plus 30 steps of 0.02 s gives 1.1 s, past the duration of 1 s, so the item is gone and
    // the handle reads empty.
    Frames(30);
    EXPECT_FALSE(handle);
    EXPECT_EQ(hearts->collectedHearts, 1);
}

TEST_F(ItemWorld, AZeroDurationItemVanishesInTheFirstStepAfterTheTouch) {
    Object* item = Item("anahtar", {0.0f, 1.0f, 0.0f}, 0.0f);
    Ref<Object> handle(item);
    Touch({0.0f, 1.0f, 0.0f});
    // The item outlives the touching step even with no duration; this must hold before the raw
    // pointer is used below.
    ASSERT_TRUE(handle);
    EXPECT_TRUE(item->GetComponent<CollectItem>()->animStart);
    Frames(1);
    EXPECT_FALSE(handle);
    EXPECT_EQ(keys->collectedKeys, 1);
}

}  // namespace
}  // namespace echo::game
