// The menu's screens at every screen shape: on the main screen nothing covers anything else (the
// version never sits on PLAY), every screen's card stays on the screen, every level tile is on
// the screen and the tile's own buttons stay inside it, and every button shown is at least 7 % of the screen's short
// side, big enough for a finger on a phone.

#include <algorithm>
#include <string>
#include <vector>

#include "game/menu/level_item.h"
#include "tests/game/menu/menu_test_world.h"
#include "tests/game/screen_shapes.h"

namespace echo::game::test {
namespace {

class MenuLayout : public MenuWorld, public ::testing::WithParamInterface<ScreenSize> {
protected:
    void SetUp() override {
        // The game's own level list: the map holds as many tiles as the shipped game.
        SettingsStore::Current().Set(kLevelListFileSetting.Name(), kGameAssets + "/level_list.json");
        OpenMenu();
        Lay();
    }
    void Lay() { LayoutUi(*world, GetParam().width, GetParam().height, layout); }
    UiRect Rect(const std::string& path) {
        const UiNode* node = layout.Find(At(path));
        EXPECT_NE(node, nullptr) << path << " is not laid out";
        return node ? node->rect : UiRect{};
    }
    UiRect Screen() const {
        return UiRect{0.0f, 0.0f, static_cast<float>(GetParam().width), static_cast<float>(GetParam().height)};
    }
    /// Every button shown now is at least 7 % of the short side both ways.
    void ExpectFingerSizedButtons(const char* screen) {
        const float minimum = 0.07f * static_cast<float>(std::min(GetParam().width, GetParam().height));
        int seen = 0;
        for (Button* button : world->FindAll<Button>()) {
            const UiNode* node = layout.Find(&button->GetObject());
            if (!node) continue;
            ++seen;
            EXPECT_GE(std::min(node->rect.w, node->rect.h), minimum)
                << button->GetObject().Path() << " on the " << screen << " screen at " << GetParam().name;
        }
        EXPECT_GT(seen, 0) << screen;
    }

    UiLayout layout;
};

TEST_P(MenuLayout, TheMainScreensPartsNeverCoverOneAnother) {
    const std::vector<std::string> parts = {"Canvas/TopBar/Profile",
                                            "Canvas/TopBar/SettingsButton",
                                            "Canvas/Title",
                                            "Canvas/Subtitle",
                                            "Canvas/CharHint",
                                            "Canvas/BottomBar/RoomButton",
                                            "Canvas/BottomBar/PlayButton",
                                            "Canvas/VersionLabel"};
    std::vector<UiRect> rects;
    for (const std::string& part : parts) {
        rects.push_back(Rect(part));
        EXPECT_TRUE(RectInside(rects.back(), Screen())) << part << " leaves the screen at " << GetParam().name;
    }
    for (std::size_t i = 0; i < parts.size(); ++i)
        for (std::size_t j = i + 1; j < parts.size(); ++j)
            EXPECT_FALSE(RectsOverlap(rects[i], rects[j]))
                << parts[i] << " covers " << parts[j] << " at " << GetParam().name;
    ExpectFingerSizedButtons("main");
}

TEST_P(MenuLayout, EveryScreensCardStaysOnTheScreenWithFingerSizedButtons) {
    // In a consent region with a choice made: the settings screen offers "Ad choices" too.
    SettingsStore::Current().Set("region", "DE");
    prefs.Store().SetString("gdpr_consent_status", "Accept");
    OpenMenu();
    struct Panel {
        const char* root;
        const char* card;
    } panels[] = {{"Settings", "Settings/Card"},
                  {"FlagPicker", "FlagPicker/Card"},
                  {"JoinRoom", "JoinRoom/Card"},
                  {"DeleteAccount", "DeleteAccount/Card"},
                  {"MenuServices/GDPR_Canvas", "MenuServices/GDPR_Canvas/PanelGDPRConsent"}};
    for (const Panel& screen : panels) {
        SCOPED_TRACE(screen.root);
        if (std::string(screen.root) == "Settings") {
            Press("Canvas/TopBar/SettingsButton");
            EXPECT_TRUE(Shown("Settings/Card/PrivacyRow/AdChoicesButton"));
        } else if (std::string(screen.root) == "MenuServices/GDPR_Canvas") {
            Press("Settings/Card/PrivacyRow/AdChoicesButton");
        } else {
            At(screen.root)->SetActive(true);
            Frames(1);
        }
        Lay();
        EXPECT_TRUE(RectInside(Rect(screen.card), Screen())) << screen.card << " at " << GetParam().name;
        ExpectFingerSizedButtons(screen.root);
        if (std::string(screen.root) != "Settings") At(screen.root)->SetActive(false);
    }
}

TEST_P(MenuLayout, TheLevelTilesButtonsStayInsideTheTileAndAreFingerSized) {
    OpenMap();
    Press("LevelMap/Content/Level1");
    ASSERT_TRUE(Shown("LevelMap/Content/Level1/ButtonPanel"));
    Lay();
    const UiRect tile = Rect("LevelMap/Content/Level1");
    // Every tile of the map is on the screen, below the header.
    const UiRect header = Rect("LevelMap/Header");
    EXPECT_GE(At("LevelMap/Content")->Children().size(), 15u);
    for (Object* each : At("LevelMap/Content")->Children()) {
        const UiRect r = Rect("LevelMap/Content/" + each->Name());
        EXPECT_TRUE(RectInside(r, Screen())) << each->Name() << " at " << GetParam().name;
        EXPECT_FALSE(RectsOverlap(r, header)) << each->Name() << " at " << GetParam().name;
    }
    std::vector<UiRect> buttons;
    for (const char* name : {"PlayButton", "ParkourButton", "RaceButton"}) {
        buttons.push_back(Rect(std::string("LevelMap/Content/Level1/ButtonPanel/") + name));
        EXPECT_TRUE(RectInside(buttons.back(), tile)) << name;
    }
    for (std::size_t i = 0; i < buttons.size(); ++i)
        for (std::size_t j = i + 1; j < buttons.size(); ++j) EXPECT_FALSE(RectsOverlap(buttons[i], buttons[j]));
    ExpectFingerSizedButtons("level map");

    Press("LevelMap/Content/Level1/ButtonPanel/RaceButton");
    ASSERT_TRUE(Shown("LevelMap/GameModePanel"));
    Lay();
    EXPECT_TRUE(RectInside(Rect("LevelMap/GameModePanel/Card"), Screen()));
    ExpectFingerSizedButtons("game mode");
}

INSTANTIATE_TEST_SUITE_P(Screens, MenuLayout, ::testing::ValuesIn(kScreenShapes), ScreenName);

}  // namespace
}  // namespace echo::game::test
