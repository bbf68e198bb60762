// The HUD's panels and messages through a run: what each element shows at start, what shows and
// hides it, the timed hides of the short messages and how they cross, the finish panel's stars,
// best time and level line, and a level without settings.

#include <gtest/gtest.h>

#include <string>

#include "game/level/map_request.h"
#include "platform/storage/preferences_store.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "tests/game/level/level_test_world.h"

namespace echo::game::test {
namespace {

class GuiPanels : public LevelTestWorld {
protected:
    /// The HUD of a level named scene in a list of levels, with every text and picture wired.
    void Build(const char* sceneName = "Level1", std::initializer_list<const char*> levels = {"Level1", "Level2"},
               bool withSettings = true) {
        LevelScene(sceneName);
        if (withSettings) {
            Level();
            m.settings->targetTime = "00:45.000";
        }
        Managers();
        UseLevelList(levels);
        Object* hud = &m.gui->GetObject();
        auto text = [&](const char* name) {
            return Ref<TextLabel>(LevelScene().CreateObject(name, hud)->AddComponent<TextLabel>());
        };
        auto image = [&](const char* name) {
            return Ref<Image>(LevelScene().CreateObject(name, hud)->AddComponent<Image>());
        };
        m.gui->checkpointSavedText = text("CheckpointText");
        m.gui->lostHeartText = text("HeartText");
        m.gui->needKeyText = text("KeyText");
        m.gui->starTargetText = text("TargetText");
        m.gui->currentNextLevelText = text("LevelText");
        m.gui->bestTimeText = text("BestTimeText");
        m.gui->finishTitleText = text("Title");
        m.gui->mapButton = Ref<Object>(LevelScene().CreateObject("MapButton", hud));
        m.gui->kingNickText = text("NickText");
        m.gui->kingFlag = image("Flag");
        m.gui->finishStar1 = image("Star1");
        m.gui->finishStar2 = image("Star2");
        m.gui->finishStar3 = image("Star3");
        m.gui->goldStar = "star_gold";
        m.gui->greyStar = "star_silver";
        for (auto* label : {&m.gui->checkpointSavedText, &m.gui->lostHeartText, &m.gui->needKeyText})
            (*label)->GetObject().SetActive(false);
        m.gui->dieCanvas->SetActive(true);  // the scene's own state, which start-up corrects
        m.gui->finishCanvas->SetActive(true);
        rig = Player();
        rig.body->isKinematic = true;
        Frames(1);
    }
    static bool Shown(const Ref<TextLabel>& label) { return label->GetObject().ActiveSelf(); }
    std::string Stars() const {
        std::string out;
        for (const Ref<Image>* star : {&m.gui->finishStar1, &m.gui->finishStar2, &m.gui->finishStar3})
            out += (*star)->sprite == "star_gold" ? 'G' : (*star)->sprite == "star_silver" ? 's' : '?';
        return out;
    }

    PlayerRig rig;
};

TEST_F(GuiPanels, LifecycleOfThePanelsThroughARun) {
    Build();
    // At scene start: king, death and finish panels hidden, the next-level button shown.
    EXPECT_FALSE(m.gui->kingPanel->ActiveSelf());
    EXPECT_FALSE(m.gui->dieCanvas->ActiveSelf());
    EXPECT_FALSE(m.gui->finishCanvas->ActiveSelf());
    EXPECT_TRUE(m.gui->nextLevelButton->ActiveSelf());
    EXPECT_EQ(m.gui->starTargetText->text, "00:45.000");

    // Death without a checkpoint; with one; after a retry without touching one again.
    PlayerGame::OnPlayerDied().Raise();
    EXPECT_TRUE(m.gui->dieCanvas->ActiveSelf());
    EXPECT_FALSE(m.gui->checkpointButton->ActiveSelf());
    PlayerGame::OnPlayerContinue().Raise();
    EXPECT_FALSE(m.gui->dieCanvas->ActiveSelf());
    rig.probe->checkpointActive = true;
    PlayerGame::OnPlayerDied().Raise();
    EXPECT_TRUE(m.gui->checkpointButton->ActiveSelf());
    rig.game->On_RetryPlayer();
    EXPECT_FALSE(m.gui->dieCanvas->ActiveSelf());
    PlayerGame::OnPlayerDied().Raise();
    EXPECT_FALSE(m.gui->checkpointButton->ActiveSelf());
    PlayerGame::OnPlayerContinue().Raise();

    // The finish: the checkpoint button goes, the finish panel shows and the king waits under it
    // (its card takes the top of the screen); a retry hides the finish panel and puts the king up.
    m.gui->checkpointButton->SetActive(true);
    m.gui->ShowFinishCanvas();
    EXPECT_TRUE(m.gui->finishCanvas->ActiveSelf());
    EXPECT_FALSE(m.gui->checkpointButton->ActiveSelf());
    m.gui->ShowKing("Speedy", "tr");
    EXPECT_FALSE(m.gui->kingPanel->ActiveSelf());
    EXPECT_EQ(m.gui->kingNickText->text, "Speedy");
    EXPECT_EQ(m.gui->kingFlag->sprite, "tr");
    EXPECT_TRUE(m.gui->kingFlag->GetObject().ActiveSelf());
    // A king with no flag picture (a fresh profile) shows the name without a blank flag.
    m.gui->ShowKing("Newcomer", "");
    EXPECT_EQ(m.gui->kingNickText->text, "Newcomer");
    EXPECT_FALSE(m.gui->kingFlag->GetObject().ActiveSelf());
    m.gui->ShowKing("Speedy", "tr");
    EXPECT_TRUE(m.gui->kingFlag->GetObject().ActiveSelf());
    rig.game->On_RetryPlayer();
    EXPECT_FALSE(m.gui->finishCanvas->ActiveSelf());
    EXPECT_TRUE(m.gui->kingPanel->ActiveSelf());
}

TEST_F(GuiPanels, TheLastLevelsFinishIsTheCourseCompletePanel) {
    Build("Level2");
    PreferencesStore& prefs = PreferencesStore::Current();
    prefs.SetInt("Star_Level1", 3);
    prefs.SetInt("Star_Level2", 2);
    prefs.SetFloat("Best_Level1", 20.5f);
    prefs.SetFloat("Best_Level2", 41.25f);
    EXPECT_FALSE(m.gui->nextLevelButton->ActiveSelf());
    EXPECT_TRUE(m.gui->mapButton->ActiveSelf());
    m.gui->ShowFinishCanvas();
    EXPECT_EQ(m.gui->finishTitleText->text, "Course complete!");
    EXPECT_EQ(m.gui->currentNextLevelText->text, "\u2605 5 / 6  \u00b7  all levels in 01:01.750");
    m.gui->OnNextLevelClicked();  // nothing to load
    Frames(1);
    EXPECT_EQ(world.ActiveScene()->Name(), "Level2");
    // The map button goes to the menu and asks it to open on the map.
    ASSERT_FALSE(TakeMapRequest());
    m.gui->OnMapButtonClick();
    EXPECT_TRUE(TakeMapRequest());
    EXPECT_FALSE(TakeMapRequest()) << "taken once";
}

TEST_F(GuiPanels, ALevelBeforeTheLastShowsItsOwnTitleAndNoMapButton) {
    Build("Level1");
    EXPECT_FALSE(m.gui->mapButton->ActiveSelf());
    m.gui->ShowFinishCanvas();
    EXPECT_EQ(m.gui->finishTitleText->text, "Level complete!");
    EXPECT_EQ(m.gui->currentNextLevelText->text, "Level1 > Level2");
}

TEST_F(GuiPanels, FinishPanelStarsBestTimeAndLevelLine) {
    Build();
    PreferencesStore::Current().SetFloat("Best_Level1", 42.5f);
    struct Case {
        int stars;
        const char* shown;
    };
    for (const Case& c :
         {Case{0, "sss"}, Case{1, "Gss"}, Case{2, "GGs"}, Case{3, "GGG"}, Case{4, "sss"}, Case{-1, "sss"}}) {
        SCOPED_TRACE(c.stars);
        m.stars->collectedStars = c.stars;
        m.gui->ShowFinishCanvas();
        EXPECT_EQ(Stars(), c.shown);
    }
    EXPECT_EQ(m.gui->bestTimeText->text, "Best Time: 00:42.500");
    EXPECT_EQ(m.gui->currentNextLevelText->text, "Level1 > Level2");
    PreferencesStore::Current().DeleteAll();  // no record: the time of 0
    m.gui->ShowFinishCanvas();
    EXPECT_EQ(m.gui->bestTimeText->text, "Best Time: 00:00.000");
}

TEST_F(GuiPanels, EachMessageHidesAfterItsTimeAndHidesTheOthers) {
    Build();
    struct Case {
        const char* what;
        void (GuiManager::*show)();
        Ref<TextLabel> GuiManager::*label;
        double seconds;
    };
    const Case cases[] = {
        {"checkpoint", &GuiManager::ShowCheckpointText, &GuiManager::checkpointSavedText, 2.0},
        {"heart", &GuiManager::ShowHeartText, &GuiManager::lostHeartText, 3.0},
        {"key", &GuiManager::ShowNeedKeyText, &GuiManager::needKeyText, 2.0},
    };
    GuiManager& gui = *m.gui;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Case& other : cases) (gui.*other.label)->GetObject().SetActive(true);
        (gui.*c.show)();
        for (const Case& other : cases) EXPECT_EQ(Shown(gui.*other.label), &other == &c) << other.what;
        RunSeconds(c.seconds - 0.05);
        EXPECT_TRUE(Shown(gui.*c.label));
        RunSeconds(0.1);
        EXPECT_FALSE(Shown(gui.*c.label));
    }
    EXPECT_FALSE(gui.needKeyBool);
}

TEST_F(GuiPanels, ALaterShowDoesNotCancelAnEarlierHide) {
    Build();
    m.gui->ShowCheckpointText();
    RunSeconds(1.5);
    m.gui->ShowCheckpointText();  // its own hide is due at 3.5 s
    RunSeconds(0.6);              // the first show's hide ran at 2 s
    EXPECT_FALSE(Shown(m.gui->checkpointSavedText));

    // A heart rescue 1 s after a checkpoint save: the heart message stays its full 3 s even
    // though the checkpoint's hides fall inside them.
    RunSeconds(2.0);
    m.gui->ShowCheckpointText();
    RunSeconds(1.0);
    m.gui->ShowHeartText();
    EXPECT_FALSE(Shown(m.gui->checkpointSavedText));
    RunSeconds(2.9);
    EXPECT_TRUE(Shown(m.gui->lostHeartText));
    RunSeconds(0.2);
    EXPECT_FALSE(Shown(m.gui->lostHeartText));
}

TEST_F(GuiPanels, KeyMessageAtALockedGateIsNeverDownMoreThanAFrame) {
    Build();
    // A heart message first clears the key flag through the key message's hide.
    m.gui->ShowNeedKeyText();
    EXPECT_TRUE(m.gui->needKeyBool);
    m.gui->ShowHeartText();
    EXPECT_FALSE(m.gui->needKeyBool);
    EXPECT_FALSE(Shown(m.gui->needKeyText));
    int hiddenRun = 0, longestHiddenRun = 0;
    for (int frame = 0; frame < 320; ++frame) {  // a little over 5 s
        m.gui->ShowNeedKeyText();
        EXPECT_TRUE(Shown(m.gui->needKeyText));
        Frames(1);
        hiddenRun = Shown(m.gui->needKeyText) ? 0 : hiddenRun + 1;
        longestHiddenRun = std::max(longestHiddenRun, hiddenRun);
    }
    EXPECT_LE(longestHiddenRun, 1);
}

TEST_F(GuiPanels, WithoutLevelSettingsOnlyTheKingPanelAndMusicAreSetUp) {
    Build("Level1", {"Level1", "Level2"}, /*withSettings=*/false);
    EXPECT_TRUE(log.Has("Level settings not found for GuiManager"));
    EXPECT_FALSE(m.gui->kingPanel->ActiveSelf());
    EXPECT_TRUE(m.gui->dieCanvas->ActiveSelf());
    EXPECT_TRUE(m.gui->finishCanvas->ActiveSelf());
    EXPECT_EQ(m.gui->starTargetText->text, "");
}

class FinishButtons : public LevelTestWorld {
protected:
    /// The three finish buttons' x positions after the HUD's start on a level of the list.
    std::vector<float> StartedXs(std::initializer_list<const char*> levels) {
        scene = nullptr;
        LevelScene("Level1");
        Level();
        Managers();
        UseLevelList(levels);
        Object* hud = &m.gui->GetObject();
        auto button = [&](const char* name, float x) {
            Object* o = LevelScene().CreateObject(name, hud);
            o->AddComponent<RectTransform>()->anchoredPosition = {x, 140.0f};
            return Ref<Object>(o);
        };
        m.gui->retryButton = button("RetryButton", -185.0f);
        m.gui->mainMenuButton = button("MainMenuButton", 0.0f);
        m.gui->nextLevelButton->AddComponent<RectTransform>()->anchoredPosition = {185.0f, 140.0f};
        Frames(1);
        std::vector<float> xs;
        for (const Ref<Object>* b : {&m.gui->retryButton, &m.gui->mainMenuButton, &m.gui->nextLevelButton}) {
            const glm::vec2 at = (*b)->GetComponent<RectTransform>()->anchoredPosition;
            EXPECT_FLOAT_EQ(at.y, 140.0f);
            xs.push_back(at.x);
        }
        world.UnloadScene(*scene);
        return xs;
    }
};

TEST_F(FinishButtons, TheShownButtonsStayCentredWhenNextIsHidden) {
    EXPECT_EQ(StartedXs({"Level1", "Level2"}), (std::vector<float>{-185.0f, 0.0f, 185.0f}));
    // The last level: no next, and the other two close up about the middle.
    EXPECT_EQ(StartedXs({"Level1"}), (std::vector<float>{-92.5f, 92.5f, 185.0f}));
}

}  // namespace
}  // namespace echo::game::test
