// The HUD stand-in: short messages and their timed hides, the death panel's checkpoint button,
// the skip button's unlock, the level list asset, and bad scenes that must not crash.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/core/asset_resolver.h"
#include "platform/storage/app_folders.h"
#include "platform/ui/button.h"
#include "tests/game/level/level_test_world.h"

namespace echo::game::test {
namespace {

// Each test calls Build itself rather than through SetUp, so a test can wire extra objects before
// the first frame instead.
class HudTest : public LevelTestWorld {
protected:
    // The labels, target time and level list must be in place before the closing Frames(1),
    // because the HUD sets itself up during that first frame.
    void Build() {
        Level();
        Managers();
        UseLevelList({"Level1", "Level2"});
        Object* hud = &m.gui->GetObject();
        auto text = [&](const char* name) {
            return Ref<TextLabel>(LevelScene().CreateObject(name, hud)->AddComponent<TextLabel>());
        };
        m.gui->checkpointSavedText = text("CheckpointText");
        m.gui->lostHeartText = text("HeartText");
        m.gui->needKeyText = text("KeyText");
        m.gui->starTargetText = text("TargetText");
        m.settings->targetTime = "00:45.000";
        rig = Player();
        // Kinematic, so gravity and contacts do not move the player while a test lets seconds
        // pass.
        rig.body->isKinematic = true;
        Frames(1);
    }
    bool Shown(const Ref<TextLabel>& label) const { return label->GetObject().ActiveSelf(); }

    PlayerRig rig;
};

TEST_F(HudTest, StartUpShowsTheTargetAndHidesThePanels) {
    Build();
    EXPECT_EQ(m.gui->starTargetText->text, "00:45.000");
    EXPECT_FALSE(m.gui->dieCanvas->ActiveSelf());
    EXPECT_FALSE(m.gui->finishCanvas->ActiveSelf());
    EXPECT_FALSE(m.gui->kingPanel->ActiveSelf());
    EXPECT_TRUE(m.gui->nextLevelButton->ActiveSelf());
}

TEST_F(HudTest, HeartMessageAfterACheckpointMessage) {
    Build();
    m.gui->ShowCheckpointText();
    // The checkpoint text is due to hide at 2 s; the heart text, shown at 1 s for 3 s, at 4 s. The
    // later checks fall at 2.5 s, between the two hides, and at 4.1 s, just after the second.
    RunSeconds(1.0);
    m.gui->ShowHeartText();
    EXPECT_FALSE(Shown(m.gui->checkpointSavedText));
    EXPECT_TRUE(Shown(m.gui->lostHeartText));
    RunSeconds(1.5);  // the checkpoint's own hide ran meanwhile
    EXPECT_TRUE(Shown(m.gui->lostHeartText));
    RunSeconds(1.6);
    EXPECT_FALSE(Shown(m.gui->lostHeartText));
}

TEST_F(HudTest, KeyMessageStaysUpWhileAskedEveryFrame) {
    Build();
    int hiddenFrames = 0;
    for (int frame = 0; frame < 5 * 63; ++frame) {
        m.gui->ShowNeedKeyText();
        Frames(1);
        if (!Shown(m.gui->needKeyText)) ++hiddenFrames;
        // Counts consecutive hidden frames: one gives 1 and passes, and the next shown frame sets
        // it back to 0; two in a row give 2 and fail. A timed hide may win one frame, but the next
        // request must bring the text back.
        EXPECT_LE(hiddenFrames, 1);
        if (Shown(m.gui->needKeyText)) hiddenFrames = 0;
    }
}

TEST_F(HudTest, DeathPanelShowsTheCheckpointButtonOnlyWithASavedCheckpoint) {
    Build();
    PlayerGame::OnPlayerDied().Raise();
    EXPECT_TRUE(m.gui->dieCanvas->ActiveSelf());
    EXPECT_FALSE(m.gui->checkpointButton->ActiveSelf());
    rig.probe->checkpointActive = true;
    // The panel is still up from the first death, so this shows that the probe's flag is read at
    // each death, not once at start-up.
    PlayerGame::OnPlayerDied().Raise();
    EXPECT_TRUE(m.gui->checkpointButton->ActiveSelf());
    PlayerGame::OnPlayerContinue().Raise();
    EXPECT_FALSE(m.gui->dieCanvas->ActiveSelf());
}

TEST_F(HudTest, SkipUnlocksTheNextLevelWithoutRecordsOfThisOne) {
    Build();
    Object* button = m.gui->skipButton.Get();
    button->SetActive(true);
    // A button wired after start-up: its press goes through the handler bound by name.
    m.gui->OnSkipButtonClick();
    // The check goes to the preferences file, so the skip must have been written out. The unlock's
    // key is Map_ plus the next scene's name, and its value is that name.
    auto stored = prefs.ReadFileAsStored();
    EXPECT_EQ(stored->GetString("Map_Level2"), "Level2");
    EXPECT_FALSE(stored->HasKey("Star_Level1"));
    EXPECT_FALSE(stored->HasKey("Best_Level1"));
    EXPECT_FALSE(stored->HasKey("gamewin"));
}

TEST_F(HudTest, WiredButtonsCallTheRunController) {
    Level();
    Managers();
    Object* retry = LevelScene().CreateObject("Retry", &m.gui->GetObject());
    auto* control = retry->AddComponent<Button>();
    // Start-up connects the click handlers, so the button has to be wired before Frames(1). Build
    // runs that frame itself, which would be too early for this.
    m.gui->dieRetryButton = Ref<Object>(retry);
    rig = Player();
    rig.body->isKinematic = true;
    Frames(1);
    // Moves the player off the origin, so the last check can tell a real retry from a click that
    // only logged.
    rig.root->GetTransform().SetWorldPosition({7.0f, 7.0f, 7.0f});
    control->Click();
    EXPECT_TRUE(log.Has("OnRetryButtonClick"));
    EXPECT_EQ(rig.root->GetTransform().WorldPosition(), glm::vec3(0.0f));
}

class LevelListFileTest : public ::testing::Test {
protected:
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before a test loads it.
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir.File(name)) << text; }
    TempDir dir;
    LogCapture log;
};

TEST_F(LevelListFileTest, LoadsThroughTheAssetLoader) {
    Write("level_list.json",
          R"({"levelNames":["One","Two"],"sceneNames":["Level1","Level2"],"levelSprites":["a","b"],"extra":1})");
    AssetResolver resolver;
    RegisterLevelListLoader(resolver, dir.Path());
    auto loaded = resolver.Load<LevelList>("level_list.json");
    ASSERT_TRUE(loaded) << loaded.error().message;
    EXPECT_EQ(loaded.value()->sceneNames, (std::vector<std::string>{"Level1", "Level2"}));
    EXPECT_EQ(loaded.value()->GetNextLevel("Level1"), std::optional<std::string>("Level2"));
}

TEST_F(LevelListFileTest, BadFilesFailWithAMessage) {
    // Broken in two ways: the closing brace is missing, and the scene names are numbers instead of
    // strings.
    Write("broken.json", "{\"sceneNames\": [1, 2]");
    Write("short.json", R"({"levelNames":["One","Two","Three"],"sceneNames":["Level1","Level2"]})");
    AssetResolver resolver;
    RegisterLevelListLoader(resolver, dir.Path());
    EXPECT_FALSE(resolver.Load<LevelList>("missing.json"));
    EXPECT_FALSE(resolver.Load<LevelList>("broken.json"));
    EXPECT_FALSE(resolver.Load<LevelList>("../level_list.json"));
    EXPECT_FALSE(resolver.Load<LevelList>("/etc/passwd"));
    // A list shorter than its names loads, warns, and answers from the scene names it has.
    auto shorter = resolver.Load<LevelList>("short.json");
    ASSERT_TRUE(shorter);
    EXPECT_TRUE(log.HasSubstring("lists of different lengths"));
    // Level2 is the last of the two scenes, so it has no next level even though a third level name
    // exists.
    EXPECT_EQ(shorter.value()->GetNextLevel("Level2"), std::nullopt);
}

TEST_F(LevelListFileTest, SceneFilesNameTheListByFileAndBadReferencesFailCleanly) {
    Write("level_list.json", R"({"levelNames":["One"],"sceneNames":["Level1"],"levelSprites":["a"]})");
    Write("HudScene.json", R"({"objects":[{"name":"HUD","components":[
        {"type":"GuiManager","fields":{"levelList":"level_list.json"}}]}]})");
    Write("BadRef.json", R"({"objects":[{"name":"HUD","components":[
        {"type":"GuiManager","fields":{"dieCanvas":"No/Such/Object"}}]}]})");
    RegisterGameComponents();
    AppFolders::Current().SetResourcesPath(dir.Path());
    ManualClock clock;
    World world(&clock);
    world.AddSceneDirectory(dir.Path());
    auto good = world.LoadScene("HudScene");
    auto bad = world.LoadScene("BadRef");
    // The resources path is shared state, so it is reset once both loads are done and before an
    // ASSERT can leave the test early.
    AppFolders::Current().SetResourcesPath("");
    if (good) {
        auto* gui = world.Find<GuiManager>();
        ASSERT_NE(gui, nullptr);
        ASSERT_NE(gui->levelList, nullptr);
        EXPECT_EQ(gui->levelList->sceneNames, std::vector<std::string>{"Level1"});
    } else {
        ADD_FAILURE() << good.error().message;
    }
    EXPECT_FALSE(bad);
    world.Frame();  // the loaded HUD has no LevelSettings: it warns and goes on
    EXPECT_TRUE(log.Has("Level settings not found for GuiManager"));
}

}  // namespace
}  // namespace echo::game::test
