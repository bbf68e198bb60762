#include "game/level/heart_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "game/level/key_manager.h"
#include "tests/game/level/level_items_world.h"

namespace echo::game {
namespace {

using test::LevelItemsWorld;

// The HUD's rows: the heart row, the key row and another element, in the scene's order.
class HudRows : public LevelItemsWorld {
protected:
    HudRows() {
        gui = Hud();
        rows = scene->CreateObject("Rows", &gui->GetObject());
        heartPanel = scene->CreateObject("HeartPanel", rows);
        keyPanel = scene->CreateObject("KeyPanel", rows);
        scene->CreateObject("TimeText", rows);
        Object* managers = scene->CreateObject("Managers");
        hearts = managers->AddComponent<HeartManager>();
        hearts->heartImgTemplate = IconTemplate("Heart");
        hearts->heartPanel = heartPanel;
        keys = managers->AddComponent<KeyManager>();
        keys->keyImgTemplate = IconTemplate("Key");
        keys->keyPanel = keyPanel;
        gui->heartManager = hearts;
        gui->keyManager = keys;
        Frames(1);
    }
    std::string Order() const { return IconNames(*rows); }

    GuiManager* gui = nullptr;
    Object* rows = nullptr;
    Object* heartPanel = nullptr;
    Object* keyPanel = nullptr;
    HeartManager* hearts = nullptr;
    KeyManager* keys = nullptr;
};

TEST_F(HudRows, WithoutHeartsTheKeyRowLeadsAndAHeartMovesTheHeartRowFirst) {
    EXPECT_EQ(keys->guiManager.Get(), gui);
    EXPECT_EQ(Order(), "KeyPanel HeartPanel TimeText");
    EXPECT_EQ(IconNames(*heartPanel), "");
    EXPECT_EQ(IconNames(*keyPanel), "");

    hearts->CollectHeart();
    EXPECT_TRUE(log.Has("Toplanan Kalp Sayısı: 1"));
    EXPECT_EQ(Order(), "HeartPanel KeyPanel TimeText");
    EXPECT_EQ(IconNames(*heartPanel), "Heart");

    // With a heart held, a key leaves the rows where they are.
    keys->CollectKey();
    keys->CollectKey();
    EXPECT_TRUE(log.Has("Toplanan Anahtar Sayısı: 2"));
    EXPECT_EQ(Order(), "HeartPanel KeyPanel TimeText");
    EXPECT_EQ(IconNames(*keyPanel), "Key Key");

    // The run controller spends the heart: the heart row goes back to second place.
    --hearts->collectedHearts;
    hearts->HeartGUI();
    EXPECT_EQ(Order(), "KeyPanel HeartPanel TimeText");
    EXPECT_EQ(IconNames(*heartPanel), "");
}

TEST_F(HudRows, RowsHoldOneIconPerCountAndNoneForZeroOrLess) {
    struct Case {
        int count;
        int icons;
    };
    for (const Case c : {Case{3, 3}, Case{1, 1}, Case{0, 0}, Case{-2, 0}}) {
        hearts->collectedHearts = c.count;
        hearts->HeartGUI();
        keys->collectedKeys = c.count;
        keys->KeyGUI();
        Frames(1);
        EXPECT_EQ(heartPanel->ChildCount(), c.icons) << c.count;
        EXPECT_EQ(keyPanel->ChildCount(), c.icons) << c.count;
    }
}

TEST_F(HudRows, TheKeyRowFindsTheHeartsWithoutTheHudsReference) {
    gui->heartManager.Reset();
    hearts->collectedHearts = 1;
    hearts->HeartGUI();
    keys->KeyGUI();
    EXPECT_EQ(Order(), "HeartPanel KeyPanel TimeText");
    hearts->collectedHearts = 0;
    keys->KeyGUI();  // only the key row is redrawn: it moves first, the heart row follows
    EXPECT_EQ(Order(), "KeyPanel HeartPanel TimeText");
}

}  // namespace
}  // namespace echo::game
