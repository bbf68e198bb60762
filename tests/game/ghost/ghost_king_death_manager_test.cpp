// The king panel and the ghosts' death lines: who is shown, for how long, and when nothing is.

#include <string>
#include <vector>

#include "game/ghost/ghost_king_death_manager.h"
#include "game/shared/death_control_panel_item.h"
#include "game/shared/death_panel.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"
#include "tests/game/ghost/ghost_playback_world.h"

namespace echo::game::test {
namespace {

class GhostKingDeathManagerTest : public GhostWorld {
protected:
    GhostKingDeathManagerTest() {
        Object* hud = scene->CreateObject("HUD");
        king = scene->CreateObject("KingPanel", hud);
        king->SetActive(false);
        kingNick = scene->CreateObject("NickText", king)->AddComponent<TextLabel>();
        kingFlag = scene->CreateObject("Flag", king)->AddComponent<Image>();
        deaths = scene->CreateObject("DeathList", hud);
        deaths->SetActive(false);
        // The line template: the item on the root, its label and flag on children.
        Object* line = world.TemplateScene().CreateObject("DeathLine");
        auto* item = line->AddComponent<DeathControlPanelItem>();
        item->nickText = Ref<TextLabel>(world.TemplateScene().CreateObject("Nick", line)->AddComponent<TextLabel>());
        item->playerFlag = Ref<Image>(world.TemplateScene().CreateObject("Flag", line)->AddComponent<Image>());
        managerObject = scene->CreateObject("GhostKingDeathManager");
        manager = managerObject->AddComponent<GhostKingDeathManager>();
        manager->panelKingKose = Ref<Object>(king);
        manager->kingKoseTxt = Ref<TextLabel>(kingNick);
        manager->kingFlag = Ref<Image>(kingFlag);
        manager->panelDeathPanel = Ref<Object>(deaths);
        manager->panelDeathItem = Ref<Object>(line);
    }

    /// A one-sample ghost of type whose label shows nick and whose flag shows flag; it ends at its
    /// first tick.
    void GhostEnding(const std::string& type, const std::string& nick, const std::string& flag) {
        GhostRig rig = MakeGhost(PathRecord({{1.0f, 0.0f, 0.0f}}, type));
        world.Frame();  // start: the generator, if any, would label it here
        rig.nick->text = nick;
        rig.flag->picture = flag;
    }

    /// The nicknames on the death lines, in order.
    std::vector<std::string> Lines() const {
        std::vector<std::string> names;
        for (Object* child : deaths->Children())
            if (!child->IsDestroyed()) names.push_back(child->GetComponent<DeathControlPanelItem>()->nickText->text);
        return names;
    }

    void RunSeconds(double seconds) {
        const double until = world.GameTime() + seconds - 1e-9;
        while (world.GameTime() < until) world.Frame();
    }

    Object* king = nullptr;
    TextLabel* kingNick = nullptr;
    Image* kingFlag = nullptr;
    Object* deaths = nullptr;
    Object* managerObject = nullptr;
    GhostKingDeathManager* manager = nullptr;
};

TEST_F(GhostKingDeathManagerTest, TheLatestSuccessfulGhostIsTheKing) {
    GhostEnding("success", "First", "tr");
    RunSeconds(0.2);
    EXPECT_TRUE(king->ActiveSelf());
    EXPECT_EQ(kingNick->text, "First");
    EXPECT_EQ(kingFlag->sprite, "tr");
    EXPECT_TRUE(log.Has("On_GhostSuccess: Path tr"));
    GhostEnding("success", "Second", "");
    RunSeconds(0.2);
    EXPECT_EQ(kingNick->text, "Second");
    EXPECT_EQ(kingFlag->sprite, "");
    EXPECT_FALSE(kingFlag->GetObject().ActiveSelf()) << "no flag picture, no blank box";
    EXPECT_TRUE(log.Has("On_GhostSuccess: Path ")) << "an empty flag part";
    EXPECT_TRUE(Lines().empty());
}

TEST_F(GhostKingDeathManagerTest, EachGhostDeathShowsALineForThreeSeconds) {
    GhostEnding("fail", "A", "de");
    RunSeconds(0.4);
    GhostEnding("fail", "B", "");
    RunSeconds(0.4);
    GhostEnding("fail", "C", "fr");
    RunSeconds(0.2);
    EXPECT_TRUE(deaths->ActiveSelf());
    EXPECT_EQ(Lines(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_TRUE(log.Has("On_GhostDeath: Path de"));
    EXPECT_EQ(deaths->Children().front()->GetComponent<DeathControlPanelItem>()->playerFlag->sprite, "de");
    // A was added about 0.8 s before C: they leave one by one, 3 s after each was added.
    RunSeconds(2.3);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"B", "C"}));
    RunSeconds(0.5);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"C"}));
    RunSeconds(0.5);
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(deaths->ActiveSelf()) << "the container stays when empty";
    EXPECT_FALSE(king->ActiveSelf());
}

TEST_F(GhostKingDeathManagerTest, UnderTheFinishPanelADeathGetsItsLineButTheListStaysHidden) {
    Object* finish = scene->CreateObject("FinishPanel");
    manager->finishPanel = Ref<Object>(finish);
    GhostEnding("fail", "A", "de");
    RunSeconds(0.2);
    EXPECT_FALSE(deaths->ActiveSelf());
    EXPECT_EQ(Lines(), (std::vector<std::string>{"A"}));
    // Back in play (a retry from the panel), the next death shows the list again.
    finish->SetActive(false);
    GhostEnding("fail", "B", "");
    RunSeconds(0.2);
    EXPECT_TRUE(deaths->ActiveSelf());
}

TEST_F(GhostKingDeathManagerTest, OtherOutcomesAndADeactivatedManagerShowNothing) {
    GhostEnding("-", "Unfinished", "tr");
    RunSeconds(0.2);
    managerObject->SetActive(false);
    GhostEnding("fail", "Missed", "");
    GhostEnding("success", "MissedKing", "");
    RunSeconds(0.2);
    EXPECT_FALSE(king->ActiveSelf());
    EXPECT_TRUE(Lines().empty());
    managerObject->SetActive(true);
    GhostEnding("fail", "Seen", "");
    RunSeconds(0.2);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Seen"}));
}

TEST_F(GhostKingDeathManagerTest, PlayerAndGhostDeathsAtOnceEachGetTheirOwnLine) {
    // The player's death list shares the container, as on the HUD.
    deaths->SetActive(true);
    auto* panel = deaths->AddComponent<DeathPanel>();
    panel->panelItem = manager->panelDeathItem;
    world.Frame();
    GhostEnding("fail", "Ghost", "");
    RunSeconds(0.1);
    panel->AddDeath("Me", "");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Ghost", "Me"}));
    RunSeconds(3.05);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(GhostKingDeathManagerTest, TheDeathListStaysBoundedHoweverManyDie) {
    deaths->SetActive(true);
    auto* panel = deaths->AddComponent<DeathPanel>();
    panel->panelItem = manager->panelDeathItem;
    world.Frame();
    const std::size_t many = DeathPanel::kMaxKeptDeaths + 10;
    for (std::size_t k = 0; k < many; ++k) panel->AddDeath("D" + std::to_string(k), "");
    world.Frame();  // the lines pushed out go at the end of the frame
    // The newest are kept, in order; the oldest went first.
    ASSERT_EQ(panel->Deaths().size(), DeathPanel::kMaxKeptDeaths);
    EXPECT_EQ(panel->Deaths().front().name, "D10");
    EXPECT_EQ(panel->Deaths().back().name, "D" + std::to_string(many - 1));
    const std::vector<std::string> shown = Lines();
    ASSERT_EQ(shown.size(), DeathPanel::kMaxShownLines);
    EXPECT_EQ(shown.back(), "D" + std::to_string(many - 1));
    RunSeconds(3.05);
    EXPECT_TRUE(Lines().empty());
}

}  // namespace
}  // namespace echo::game::test
