/*
 * Changes the collected star count and compares the icons under the HUD panel, in order, with the
 * row expected for it. The manager draws once in the first frame; later rows come from StarGUI,
 * which a direct write to collectedStars needs, or from CollectStar, which redraws by itself.
 * Replaced icons remain children of the panel until the frame ends, so names can be read at once
 * but the child count only after another frame.
 */
#include "game/level/star_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/game/level/level_items_world.h"

namespace echo::game {
namespace {

using test::LevelItemsWorld;

class StarRow : public LevelItemsWorld {
protected:
    StarRow() {
        Object* hud = scene->CreateObject("HUD");
        panel = scene->CreateObject("StarPanel", hud);
        Object* managers = scene->CreateObject("Managers");
        stars = managers->AddComponent<StarManager>();
        stars->goldStarTemplate = IconTemplate("Gold");
        stars->silverStarTemplate = IconTemplate("Silver");
        stars->starPanel = panel;
    }
    Object* panel = nullptr;
    StarManager* stars = nullptr;
};

TEST_F(StarRow, ALevelStartsWithOneGoldAndTwoSilverStars) {
    Frames(1);
    EXPECT_EQ(IconNames(*panel), "Gold Silver Silver");
    EXPECT_EQ(panel->ChildCount(), 3);  // the first draw leaves nothing behind
}

TEST_F(StarRow, DrawsThreeIconsForCountsZeroToThreeAndNoneOtherwise) {
    struct Case {
        int count;
        const char* icons;
    };
    const Case cases[] = {{0, "Silver Silver Silver"},
                          {1, "Gold Silver Silver"},
                          {2, "Gold Gold Silver"},
                          {3, "Gold Gold Gold"},
                          {4, ""},
                          {-1, ""}};
    Frames(1);
    for (const Case& c : cases) {
        stars->collectedStars = c.count;
        stars->StarGUI();
        EXPECT_EQ(IconNames(*panel), c.icons) << "count " << c.count;
        Frames(1);
        // The old icons are gone at the end of the frame.
        EXPECT_EQ(panel->ChildCount(), LiveIconCount(*panel)) << "count " << c.count;
    }
}

TEST_F(StarRow, CollectingCountsLogsAndRedraws) {
    Frames(1);
    // The count starts at 1, so two stars fill the row and the logged numbers are 2 and 3.
    stars->CollectStar();
    stars->CollectStar();
    EXPECT_EQ(stars->collectedStars, 3);
    EXPECT_TRUE(log.Has("Toplanan Yıldız Sayısı: 2"));
    EXPECT_TRUE(log.Has("Toplanan Yıldız Sayısı: 3"));
    EXPECT_EQ(IconNames(*panel), "Gold Gold Gold");
    // The level timer takes the time star away afterwards.
    --stars->collectedStars;
    stars->StarGUI();
    EXPECT_EQ(IconNames(*panel), "Gold Gold Silver");
    stars->CollectStar();
    stars->CollectStar();
    EXPECT_EQ(IconNames(*panel), "");  // a count of 4 leaves the row empty
}

TEST_F(StarRow, MissingTemplatesOrPanelDrawNothingAndDoNotFail) {
    // Only the gold icon drops out: a count of 1 still draws its two silver ones.
    stars->goldStarTemplate.Reset();
    Frames(1);
    EXPECT_EQ(IconNames(*panel), "Silver Silver");
    stars->starPanel.Reset();
    stars->StarGUI();
    // The first frame's draw and the call above; a refresh counts even when there is no panel to
    // draw on.
    EXPECT_EQ(stars->StarGuiRefreshes(), 2);
}

}  // namespace
}  // namespace echo::game
