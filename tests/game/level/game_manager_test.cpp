// The finish: the trigger, the confetti, and the records the finish writes ("gamewin", "Star_",
// "Map_", "Best_") with their edge cases, then the freeze and the finish panel 3 s later.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "game/menu/rate_manager.h"
#include "platform/rating/rating_prompt.h"
#include "tests/game/level/level_test_world.h"

namespace echo::game::test {
namespace {

// Fixture for finish tests: a level with its timer, star, GUI and list managers, a player and a
// finish object. The finish is triggered by a direct call, so a test can check records right after
// it without a physics step.
class FinishTest : public LevelTestWorld {
protected:
    // The scene name matters because the record keys are built from it. Stored preferences a test
    // depends on are written before this runs, so they are in place when the components first
    // become active.
    void Build(std::string_view sceneName = "Level1") {
        LevelScene(sceneName);
        Level();
        Managers();
        UseLevelList({"Level1", "Level2", "Level3"});
        rig = Player();
        // A kinematic body is not moved by gravity, so the player stays put through the frames a
        // test runs.
        rig.body->isKinematic = true;
        finish = LevelScene().CreateObject("LevelSonu");
        sonu = finish->AddComponent<LevelSonu>();
        Frames(2);
    }
    /// A run of ticks, stopped as the last frame left it.
    void RunTime(int64_t ticks) {
        // Only the difference between the two stamps is the run time. Ten million ticks make a
        // second, so 125'000'000 gives 12.5 s, and a negative argument puts the current stamp
        // before the start.
        m.timer->dt_start = 1'000'000;
        m.timer->dt_curr = 1'000'000 + ticks;
        m.timer->stopTimer = true;
    }
    void EnterFinish() { sonu->OnTriggerEnter(*rig.root); }

    PreferencesStore& Prefs() { return prefs.Store(); }

    PlayerRig rig;
    Object* finish = nullptr;
    LevelSonu* sonu = nullptr;
};

// One row: what is stored beforehand, how the run went, and what must be in the file afterwards.
// An empty stored value means the key is not written at all, which differs from storing zero.
struct RecordCase {
    const char* name;
    const char* scene;
    std::optional<int> storedStars;
    std::optional<float> storedBest;
    int runStars;
    int64_t runTicks;
    std::optional<int> expectStars;  // nullopt: key absent
    float expectBest;
    const char* expectMap;  // nullptr: no "Map_" key written
    const char* expectLog;
};

class FinishRecordTest : public FinishTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(FinishRecordTest, WritesTheRecords) {
    const RecordCase& c = GetParam();
    // Earlier records go in before the level is built and the finish entered, so the run is
    // compared with them.
    if (c.storedStars) Prefs().SetInt(std::string("Star_") + c.scene, *c.storedStars);
    if (c.storedBest) Prefs().SetFloat(std::string("Best_") + c.scene, *c.storedBest);
    // Starting from 4 shows that the finish adds to the count; writing a plain 1 would fail the
    // check for 5.
    Prefs().SetInt("gamewin", 4);
    Build(c.scene);
    m.stars->collectedStars = c.runStars;
    RunTime(c.runTicks);
    EnterFinish();

    // Reads the preferences file back instead of the live store, so a value that was set but not
    // saved fails here.
    auto stored = prefs.ReadFileAsStored();  // every record is saved at once
    EXPECT_EQ(stored->GetInt("gamewin"), 5);
    if (c.expectStars) {
        // The default of -1 keeps a missing key from passing as a real star count.
        EXPECT_EQ(stored->GetInt(std::string("Star_") + c.scene, -1), *c.expectStars);
    } else {
        EXPECT_FALSE(stored->HasKey(std::string("Star_") + c.scene));
    }
    EXPECT_EQ(stored->GetFloat(std::string("Best_") + c.scene), c.expectBest);
    for (const char* level : {"Level1", "Level2", "Level3"}) {
        // The null test must come first, since building a std::string from a null pointer is
        // undefined. Looping over the whole list also catches a finish that unlocks its own level
        // or one too many.
        const bool written = c.expectMap && std::string(c.expectMap) == level;
        EXPECT_EQ(stored->HasKey(std::string("Map_") + level), written) << level;
        if (written) {
            EXPECT_EQ(stored->GetString(std::string("Map_") + level), level);
        }
    }
    EXPECT_TRUE(log.Has(c.expectLog)) << c.expectLog;
    EXPECT_TRUE(log.Has("Oyuncu Level Sonu Trigger'ına girdi!"));
}

// Stars and time are judged separately: SlowerKeeps brings 1 star against 3 and 12.5 s against
// 10.25 s, and both old values stay. An equal time is not a new record. Scene names match by case,
// so "level2" is not in the list and unlocks nothing, yet its stars and best time are still
// written. The case names become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, FinishRecordTest,
    ::testing::Values(
        RecordCase{"FirstFinish", "Level1", {}, {}, 2, 125'000'000, 2, 12.5f, "Level2", "yeni rekor kaydedildi: 12.5"},
        RecordCase{"EqualTimeKeeps", "Level1", 2, 12.5f, 2, 125'000'000, 2, 12.5f, "Level2",
                   "eski rekor geçerli: 12.5"},
        RecordCase{"FasterReplaces", "Level1", 2, 20.0f, 3, 125'000'000, 3, 12.5f, "Level2",
                   "yeni rekor kaydedildi: 12.5"},
        RecordCase{"SlowerKeeps", "Level1", 3, 10.25f, 1, 125'000'000, 3, 10.25f, "Level2",
                   "eski rekor geçerli: 10.25"},
        RecordCase{"NoStarWritesNoStarKey",
                   "Level2",
                   {},
                   {},
                   0,
                   650'421'000,
                   {},
                   65.0421f,
                   "Level3",
                   "yeni rekor kaydedildi: 65.0421"},
        RecordCase{
            "LastLevelUnlocksNothing", "Level3", {}, {}, 1, 10'000'000, 1, 1.0f, nullptr, "yeni rekor kaydedildi: 1"},
        RecordCase{"UnlistedScene", "level2", {}, {}, 1, 10'000'000, 1, 1.0f, nullptr, "yeni rekor kaydedildi: 1"},
        // The wall clock set back during the run: no time to keep, the old best stands.
        RecordCase{"NegativeRunKeepsTheBest",
                   "Level1",
                   {},
                   12.5f,
                   2,
                   -30'000'000,
                   2,
                   12.5f,
                   "Level2",
                   "GameManager: the run time is negative (the clock was set back during the run); "
                   "no best time recorded"},
        // A negative best kept by an older build is no record: a real time replaces it.
        RecordCase{"NegativeBestIsReplaced",
                   "Level1",
                   {},
                   -3.0f,
                   2,
                   125'000'000,
                   2,
                   12.5f,
                   "Level2",
                   "yeni rekor kaydedildi: 12.5"}),
    [](const auto& param) { return std::string(param.param.name); });

// The trigger does not latch: three entries count three wins. The first 5 s run sets the record,
// and the other two only equal it, so they log the old record as standing.
TEST_F(FinishTest, RepeatedFinishesCountEveryTime) {
    Build();
    RunTime(50'000'000);
    EnterFinish();
    EnterFinish();
    EnterFinish();
    EXPECT_EQ(Prefs().GetInt("gamewin"), 3);
    EXPECT_EQ(log.Count("yeni rekor kaydedildi: 5"), 1);
    EXPECT_EQ(log.Count("eski rekor geçerli: 5"), 2);
}

TEST_F(FinishTest, RatingPromptAtTheFifthAndTenthFinishSeesTheNewCount) {
    Build();
    LevelScene().CreateObject("RateManager")->AddComponent<RateManager>();
    RunTime(50'000'000);
    for (int finish = 1; finish <= 10; ++finish) {
        EnterFinish();
        const bool due = finish == 5 || finish == 10;
        EXPECT_EQ(OpenRatingDialog(world) != nullptr, due) << finish;
        // The remembered win count stays at 5 for finishes 5 to 9, then moves to 10.
        EXPECT_EQ(RateManager::LastShowWin(), finish >= 10 ? 10 : finish >= 5 ? 5 : 0) << finish;
        // The dialog has to be answered before the next finish; one left open would still be found
        // at finish 6, where none is expected.
        if (RatingDialog* dialog = OpenRatingDialog(world)) dialog->Choose(RatingOutcome::NotNow);
        Frames(1);
    }
}

TEST_F(FinishTest, OtherCollidersAreIgnored) {
    Build();
    Object* rock = LevelScene().CreateObject("Rock");
    int raised = 0;
    // The event is static and outlives this test, while the handler captures a local by reference,
    // so the subscription must end with the scope.
    ScopedSubscription sub(LevelSonu::OnLevelFinished(), [&] { ++raised; });
    sonu->OnTriggerEnter(*rock);
    EXPECT_EQ(raised, 0);
    EXPECT_FALSE(Prefs().HasKey("gamewin"));
    EnterFinish();
    EXPECT_EQ(raised, 1);
}

TEST_F(FinishTest, FreezesDancesShowsTheKingAndOpensThePanelThreeSecondsLater) {
    Prefs().SetString("PlayerNick", "Deniz");
    Prefs().SetString("SelectedFlag", "tr");
    Build();
    m.avatar->flags = {"tr"};
    m.avatar->emptyFlag = "none";
    m.timer->StartTimer();
    Frames(5);
    EnterFinish();
    EXPECT_TRUE(m.timer->stopTimer);
    EXPECT_FLOAT_EQ(rig.camera->fieldOfView, 100.0f);
    EXPECT_EQ(rig.anim->LastPlayedState(), "Dance");
    EXPECT_FALSE(rig.game->isDead);
    EXPECT_TRUE(m.gui->kingPanel->ActiveSelf());
    // 2.9 s and then 0.2 s more bracket the delay: the panel is still hidden just before 3 s and
    // open by 3.1 s.
    RunSeconds(2.9);
    EXPECT_FALSE(m.gui->finishCanvas->ActiveSelf());
    RunSeconds(0.2);
    EXPECT_TRUE(m.gui->finishCanvas->ActiveSelf());
    EXPECT_FALSE(m.gui->checkpointButton->ActiveSelf());

    // Retry after the finish: controls and field of view return, the finish panel goes, the king
    // stays.
    rig.game->On_RetryPlayer();
    EXPECT_FLOAT_EQ(rig.camera->fieldOfView, 75.0f);
    EXPECT_FALSE(m.gui->finishCanvas->ActiveSelf());
    EXPECT_TRUE(m.gui->kingPanel->ActiveSelf());
}

TEST_F(FinishTest, ConfettiSpawnsAtTheSpawnPointAndRetryDestroysTheLastOne) {
    Build();
    // The original sits in the template scene, and each finish places a copy of it in the level.
    Object* confetti = world.TemplateScene().CreateObject("Confetti");
    sonu->confetti = Ref<Object>(confetti);
    Object* spawn = LevelScene().CreateObject("ConfettiSpawn");
    spawn->GetTransform().SetLocalPosition({3.0f, 4.0f, 5.0f});
    spawn->GetTransform().SetLocalEulerAngles({0.0f, 90.0f, 0.0f});
    sonu->confettiSpawn = Ref<Object>(spawn);

    EnterFinish();
    Object* first = sonu->confettiObject.Get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetTransform().WorldPosition(), glm::vec3(3.0f, 4.0f, 5.0f));
    // A quaternion and its negative describe the same rotation, so the absolute dot product is
    // compared with 1.
    EXPECT_NEAR(std::abs(glm::dot(first->GetTransform().WorldRotation(), spawn->GetTransform().WorldRotation())), 1.0f,
                1e-5);
    // A Ref turns empty once its object is destroyed, which a raw pointer cannot show. Only the
    // latest confetti is remembered by the finish, so the first one survives the retry.
    Ref<Object> firstRef(first);
    EnterFinish();
    Ref<Object> second = sonu->confettiObject;
    ASSERT_NE(second.Get(), first);
    rig.game->On_RetryPlayer();
    Frames(1);
    EXPECT_TRUE(firstRef);  // the older one is not destroyed by the newer one, nor by retry
    EXPECT_FALSE(second);
    sonu->DestroyConfetti();  // nothing left: no effect
    Frames(1);
}

TEST_F(FinishTest, FinishPanelShowsTheStarsTheBestTimeAndTheLevelLine) {
    struct Case {
        const char* scene;
        int stars;
        const char* one;
        const char* two;
        const char* three;
        const char* line;
    };
    // Row order matters. Each round stores a best of 65.0421 s for its scene, so by the Level3
    // rows all three levels have one: 3 x 65.0421 = 195.1263 s, or 03:15.126. No finish is
    // entered, so no star record exists and the total is 0 of 9 (three levels, three stars each).
    // A count of 4 matches no star row and leaves all three grey.
    const Case cases[] = {{"Level1", 3, "gold", "gold", "gold", "Level1 > Level2"},
                          {"Level1", 2, "gold", "gold", "grey", "Level1 > Level2"},
                          {"Level2", 1, "gold", "grey", "grey", "Level2 > Level3"},
                          // The list's last level: the course's totals (every level's stars and best times).
                          {"Level3", 0, "grey", "grey", "grey", "\u2605 0 / 9  \u00b7  all levels in 03:15.126"},
                          {"Level3", 4, "grey", "grey", "grey", "\u2605 0 / 9  \u00b7  all levels in 03:15.126"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " " + std::to_string(c.stars));
        // The previous round unloaded its scene, so the pointer is cleared before Build asks for
        // the next one.
        scene = nullptr;
        Build(c.scene);
        // The labels and stars go beside the GUI component's object when it has a parent,
        // otherwise beneath it.
        Object* hud = m.gui->GetObject().Parent() ? m.gui->GetObject().Parent() : &m.gui->GetObject();
        auto image = [&](const char* name) {
            return Ref<Image>(LevelScene().CreateObject(name, hud)->AddComponent<Image>());
        };
        auto text = [&](const char* name) {
            return Ref<TextLabel>(LevelScene().CreateObject(name, hud)->AddComponent<TextLabel>());
        };
        m.gui->finishStar1 = image("Star1");
        m.gui->finishStar2 = image("Star2");
        m.gui->finishStar3 = image("Star3");
        m.gui->goldStar = "gold";
        m.gui->greyStar = "grey";
        m.gui->currentNextLevelText = text("LevelLine");
        m.gui->bestTimeText = text("BestTime");
        Prefs().SetFloat(std::string("Best_") + c.scene, 65.0421f);
        m.stars->collectedStars = c.stars;
        // Opened directly, which skips the finish trigger and its 3 s wait and leaves the records
        // untouched.
        m.gui->ShowFinishCanvas();
        EXPECT_EQ(m.gui->finishStar1->sprite, c.one);
        EXPECT_EQ(m.gui->finishStar2->sprite, c.two);
        EXPECT_EQ(m.gui->finishStar3->sprite, c.three);
        EXPECT_EQ(m.gui->currentNextLevelText->text, c.line);
        EXPECT_EQ(m.gui->bestTimeText->text, "Best Time: 01:05.042");
        world.UnloadScene(*scene);
    }
}

TEST_F(FinishTest, ANegativeRunTimeIsNeverABestNorShownAsOne) {
    Build();
    m.timer->dt_start = 50'000'000;
    // 20'000'000 - 50'000'000 is -30'000'000 ticks, or -3 s, which the timer text shows as zero.
    m.timer->dt_curr = 20'000'000;  // three seconds before the start
    m.timer->stopTimer = false;
    EXPECT_EQ(m.timer->RenderTime(), "00:00.000");
    EnterFinish();
    EXPECT_FALSE(prefs.ReadFileAsStored()->HasKey("Best_Level1"));
    EXPECT_TRUE(
        log.Has("GameManager: the run time is negative (the clock was set back during the run); no "
                "best time recorded"));
    EXPECT_FALSE(log.HasSubstring("yeni rekor kaydedildi"));

    Object* hud = &m.gui->GetObject();
    m.gui->bestTimeText = Ref<TextLabel>(LevelScene().CreateObject("BestTime", hud)->AddComponent<TextLabel>());
    m.gui->ShowFinishCanvas();
    // With no best stored the panel falls back to zero, and the negative best stored next must
    // read the same.
    EXPECT_EQ(m.gui->bestTimeText->text, "Best Time: 00:00.000");
    Prefs().SetFloat("Best_Level1", -3.0f);  // kept by an older build
    m.gui->ShowFinishCanvas();
    EXPECT_EQ(m.gui->bestTimeText->text, "Best Time: 00:00.000");
}

struct NextCase {
    const char* scene;
    std::optional<std::string> next;
};

// The lookup is by exact name; the last level, a different case, an empty name and an unlisted
// scene all give no next level.
TEST(LevelListTest, GetNextLevel) {
    LevelList list;
    list.sceneNames = {"Level1", "Level2", "Level3"};
    const NextCase cases[] = {{"Level1", "Level2"},     {"Level2", "Level3"}, {"Level3", std::nullopt},
                              {"level2", std::nullopt}, {"", std::nullopt},   {"Menu", std::nullopt}};
    for (const NextCase& c : cases) EXPECT_EQ(list.GetNextLevel(c.scene), c.next) << c.scene;

    ManualClock clock;
    World world(&clock);
    // This overload takes the name from the world's active scene, so it has to cope with there
    // being none.
    EXPECT_EQ(list.GetNextLevel(world), std::nullopt);  // no active scene
    world.CreateScene("Level1");
    world.CreateScene("Game");  // added on top: the level stays active
    EXPECT_EQ(list.GetNextLevel(world), std::optional<std::string>("Level2"));

    LevelList repeated;
    // "A" stands at positions 0 and 2; the first gives "B", while a search from the end would give
    // "C".
    repeated.sceneNames = {"A", "B", "A", "C"};
    EXPECT_EQ(repeated.GetNextLevel("A"), std::optional<std::string>("B"));  // first match counts
}

}  // namespace
}  // namespace echo::game::test
