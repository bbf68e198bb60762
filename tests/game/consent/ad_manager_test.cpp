// The ad cadence: a 90 s countdown that stands still while the controls are hidden and carries
// over to the next scene; a death or finish once it has run out shows an interstitial, which
// takes the pointer from the panels under it but pauses nothing.

#include "game/consent/ad_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "game/input/input_manager.h"
#include "game/level/level_sonu.h"
#include "game/level/player_game.h"
#include "platform/input/cursor.h"
#include "platform/rating/rating_prompt.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "tests/game/consent/consent_test_world.h"

namespace echo::game::test {
namespace {

class AdManagerTest : public ConsentWorld {
protected:
    /// A level scene with the cadence; with ads, the SDK is started and an interstitial loaded.
    AdManager& Level(const char* name = "Level1", bool ads = true) {
        world.RegisterSceneBuilder(
            name, [this](Scene& scene) { manager = scene.CreateObject("Managers")->AddComponent<AdManager>(); });
        Load(name);
        if (ads) {
            AdsHelper::i(world).InitConsent(ConsentChoice::Accept);
            RunSeconds(0.7);
        }
        return *manager;
    }
    void Controls(bool shown) { InputManager::OnInputManagerOnOff().Raise(shown); }
    /// A death and the five frames' grace before the ad.
    void Die() {
        PlayerGame::OnPlayerDied().Raise();
        Frames(6);
    }
    AdManager* manager = nullptr;
};

TEST_F(AdManagerTest, FreshStoreShowsTheFirstAdAtTheFirstDeathAfter90Seconds) {
    AdManager& ads = Level();
    EXPECT_EQ(ads.aralik, 90);
    EXPECT_TRUE(log.Has("AdManager Start 1"));
    EXPECT_TRUE(log.Has("AdManager Start 2"));
    RunSeconds(88.0);
    while (ads.sayac > 1) world.Frame();
    EXPECT_NEAR(world.GameTime(), 89.0, 0.11);  // one tick a second from the first frame
    EXPECT_TRUE(log.Has("sayac: 1"));
    Die();
    EXPECT_FALSE(Sdk().InterstitialShowing());
    EXPECT_TRUE(log.Has("ShowAd fail: _sayac > 0 + _sayac: 1"));
    RunSeconds(1.0);
    EXPECT_EQ(ads.sayac, 0);
    Die();
    EXPECT_TRUE(Sdk().InterstitialShowing());
    EXPECT_EQ(ads.sayac, 90);
}

TEST_F(AdManagerTest, DeathOrFinishShowsAnAdOnlyWhenDueAndLoaded) {
    struct Case {
        const char* name;
        int sayac;
        bool finish;
        bool shown;
        int after;
    };
    const Case cases[] = {
        {"one second left", 1, false, false, 1},
        {"due", 0, false, true, 90},
        {"overdue", -3, false, true, 90},
        {"due at a finish", 0, true, true, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdManager& ads = Level();
        Controls(false);  // the panel is up: the countdown stands still
        ads.sayac = c.sayac;
        if (c.finish) {
            LevelSonu::OnLevelFinished().Raise();
            Frames(6);
        } else {
            Die();
        }
        EXPECT_EQ(Sdk().InterstitialShowing(), c.shown);
        EXPECT_EQ(ads.sayac, c.after);
        if (Sdk().InterstitialShowing()) {
            RunSeconds(HouseAdSdk::kCloseDelaySeconds);
            Sdk().CloseInterstitial();
        }
    }
}

TEST_F(AdManagerTest, AnAdThatIsNotReadyIsSkippedAndTheNextDeathTriesAgain) {
    SettingsStore::Current().Set("ads_load_success_rate", "0");
    AdManager& ads = Level();
    Controls(false);
    ads.sayac = 0;
    Die();
    EXPECT_FALSE(Sdk().InterstitialShowing());
    EXPECT_EQ(ads.sayac, 0);
    SettingsStore::Current().Set("ads_load_success_rate", "1");
    RunSeconds(2.6);  // the helper's first retry fills
    Die();
    EXPECT_TRUE(Sdk().InterstitialShowing());
    EXPECT_EQ(ads.sayac, 90);
}

TEST_F(AdManagerTest, HiddenControlsStopTheCountdown) {
    AdManager& ads = Level();
    const int start = ads.sayac;
    Controls(false);
    RunSeconds(5.0);
    EXPECT_TRUE(ads.paused);
    EXPECT_EQ(ads.sayac, start);
    Controls(true);
    RunSeconds(3.0);
    EXPECT_FALSE(ads.paused);
    EXPECT_EQ(ads.sayac, start - 3);
}

TEST_F(AdManagerTest, CountdownCarriesOverToTheNextScene) {
    AdManager& first = Level("Level1", false);
    first.sayac = 37;
    AdManager& second = Level("Level2", false);
    EXPECT_EQ(prefs.Store().GetInt("sayac", -1), 37);
    EXPECT_FALSE(prefs.ReadFileAsStored()->HasKey("sayac"));  // stored without a save
    EXPECT_EQ(second.sayac, 37);
}

// A panel button under the overlays at the screen's top-left corner.
class OverlayPointerTest : public AdManagerTest {
protected:
    void PanelButton() {
        Object* canvas = world.CreateObject("Hud");
        canvas->AddComponent<Canvas>();
        Object* retry = world.ActiveScene()->CreateObject("Retry", canvas);
        RectTransform* rect = retry->AddComponent<RectTransform>();
        rect->anchorMin = rect->anchorMax = rect->pivot = {0.0f, 0.0f};
        rect->sizeDelta = {200.0f, 100.0f};
        retry->AddComponent<Button>()->onClick.AddListener([this] { ++clicks; });
        world.Frame();
    }
    int clicks = 0;
};

TEST_F(OverlayPointerTest, AnAdTakesThePointerButPausesNothing) {
    AdManager& ads = Level();
    PanelButton();
    CursorOf(world).Lock();  // the player was running with the keyboard
    CursorOf(world).Hide();
    ads.sayac = 0;
    Die();
    ASSERT_TRUE(Sdk().InterstitialShowing());
    EXPECT_FALSE(CursorOf(world).Locked());  // the ad's close button can be reached
    EXPECT_TRUE(CursorOf(world).Visible());
    const double before = world.GameTime();
    Click({100.0f, 50.0f});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(world.TimeScale(), 1.0);
    Controls(true);
    RunSeconds(HouseAdSdk::kCloseDelaySeconds);
    EXPECT_LT(ads.sayac, 90);  // the countdown ran under the ad
    EXPECT_GT(world.GameTime(), before);
    ASSERT_TRUE(Sdk().CloseInterstitial());
    world.Frame();
    Click({100.0f, 50.0f});
    EXPECT_EQ(clicks, 1);
}

TEST_F(OverlayPointerTest, TheRatingDialogTakesThePointer) {
    Level("Level1", false);
    PanelButton();
    int answers = 0;
    CursorOf(world).Lock();
    ShowRatingPrompt(world, [&](RatingOutcome, const std::string&) { ++answers; });
    EXPECT_FALSE(CursorOf(world).Locked());
    world.Frame();
    Click({100.0f, 50.0f});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(answers, 0);
    OpenRatingDialog(world)->Choose(RatingOutcome::NotNow);
    world.Frame();
    Click({100.0f, 50.0f});
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace echo::game::test
