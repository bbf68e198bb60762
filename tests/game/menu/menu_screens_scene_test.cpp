// The menu's profile screens in the real menu scene: the first look on a fresh store, the sound
// and music switches, the nickname, the flag picker, the character choice by a tap through the
// camera ray, and the room pad.

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "game/menu/click_char_select.h"
#include "game/menu/flag_canvas.h"
#include "game/menu/join_canvas.h"
#include "game/menu/menu_canvas.h"
#include "game/menu/select_char_canvas.h"
#include "game/menu/settings_canvas.h"
#include "platform/audio/audio_clip_library.h"
#include "platform/audio/audio_source.h"
#include "platform/browser/system_browser.h"
#include "platform/render/camera.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "tests/game/menu/menu_test_world.h"

namespace echo::game::test {
namespace {

// The fixture does not load the menu itself. Each test calls OpenMenu, so a value that has to be
// in place when the menu starts, such as a stored flag or the region, is written before that call.
class MenuScreensTest : public MenuWorld {
protected:
    // The clips go into the library before a test opens the menu, under the names the sounds are
    // looked up by. Each holds 8000 zero samples on one channel at 8000 a second, so it is one
    // second of silence. The tests ask whether a source is playing, never what is heard.
    MenuScreensTest() {
        // Short clips made in code stand in for the generated sounds.
        for (const char* name : {"click2", "gamemusic"})
            AudioClipLibrary::Current().Add(name, AudioClip::FromSamples(name, std::vector<int16_t>(8000), 1, 8000));
    }
    // The clip library is reached through Current() and outlives the fixture, so it is emptied
    // here to keep these silent clips out of later tests.
    ~MenuScreensTest() override { AudioClipLibrary::Current().Clear(); }

    // A missing manager, an unknown sound and a sound without a source all give false, just like a
    // stopped one. An EXPECT_FALSE therefore proves little alone, and the tests that use it also
    // expect true for the same sound.
    bool Playing(const char* sound) {
        AudioManager* player = Get<AudioManager>("Managers");
        Sound* found = player ? player->FindSound(sound) : nullptr;
        return found && found->soundSource && found->soundSource->IsPlaying();
    }
    // Both flag getters dereference the image without a check, so they need an open menu. They
    // read the sprite name even while the settings screen is hidden.
    std::string MenuFlag() { return Get<Image>("Canvas/TopBar/Profile/Flag")->sprite; }
    std::string SettingsFlag() { return Get<Image>("Settings/Card/FlagRow/Flag")->sprite; }
    /// "M" or "m" for the male character shown selected or not, "F"/"f" for the female.
    std::string Characters() {
        // The letters are added in a fixed order, males first, so one comparison checks all four
        // objects. "Mf" means the male is selected and "mF" the female. Two variants of one runner
        // shown together would give "Mm" and fail as well.
        std::string shown;
        if (Shown("Runners/MaleChar")) shown += "M";
        if (Shown("Runners/MaleChar2")) shown += "m";
        if (Shown("Runners/FemaleChar")) shown += "F";
        if (Shown("Runners/FemaleChar2")) shown += "f";
        return shown;
    }
    /// Where the character object at path stands on the 1280×720 screen (1 unit above its feet).
    glm::vec2 CharacterOnScreen(std::string_view path) {
        // The point is projected by hand with the camera's own field of view and clip planes. The
        // 1280 by 720 aspect must match the screen the pointer events are read against, or the
        // clicks land beside the runner.
        const Camera& camera = *Get<Camera>("MenuCamera");
        const glm::mat4 projection = glm::perspectiveLH_NO(glm::radians(camera.fieldOfView), 1280.0f / 720.0f,
                                                           camera.nearClipPlane, camera.farClipPlane);
        const glm::vec4 clip = projection * camera.ViewMatrix() *
                               glm::vec4(At(path)->GetTransform().WorldPosition() + glm::vec3(0, 1, 0), 1.0f);
        // Dividing by w gives coordinates from -1 to 1 on both axes. The next step scales them to
        // pixels and flips y, because screen y grows downwards: (0, 0) becomes (640, 360), and y =
        // 1 becomes row 0.
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        return {(ndc.x * 0.5f + 0.5f) * 1280.0f, (0.5f - ndc.y * 0.5f) * 720.0f};
    }
};

TEST_F(MenuScreensTest, AFreshStoreShowsAGeneratedNickTheEmptyFlagAndTheMaleRunner) {
    OpenMenu();
    const std::string nick = Get<TextLabel>("Canvas/TopBar/Profile/Nick")->text;
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. With the length of 11 below, it leaves five characters after "Player".
    EXPECT_EQ(nick.rfind("Player", 0), 0u) << nick;
    EXPECT_EQ(nick.size(), 11u);
    EXPECT_EQ(MenuFlag(), "flag_empty");
    EXPECT_EQ(SettingsFlag(), "flag_empty");
    EXPECT_EQ(Characters(), "Mf");
    EXPECT_TRUE(Playing("gamemusic"));
    EXPECT_FALSE(CursorOf(*world).Locked());
}

TEST_F(MenuScreensTest, SwitchesFlipOnlyTheWordsTheyKnow) {
    // The rows depend on their order, since all of them run on one open menu. "maybe" expects the
    // On picture because the row before it ended on "True" and the unknown word leaves that
    // display alone.
    struct Case {
        const char* stored;
        const char* after;
        bool onShown, offShown;
    } cases[] = {
        {"True", "False", false, true},
        {"False", "True", true, false},
        {"maybe", "maybe", true, false},  // an unknown word changes nothing, not even the display
    };
    OpenMenu();
    for (const char* row : {"SoundRow", "MusicRow"}) {
        const bool sound = std::string(row) == "SoundRow";
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(row) + " " + c.stored);
            // The word is written straight into the store while the settings screen is closed.
            // Opening the screen and pressing the switch then both start from this word and not
            // from the last case's result.
            prefs.Store().SetString(sound ? "SoundFx" : "GameMusic", c.stored);
            Press("Canvas/TopBar/SettingsButton");
            Press(std::string("Settings/Card/") + row + "/Switch");
            EXPECT_EQ(prefs.Store().GetString(sound ? "SoundFx" : "GameMusic"), c.after);
            EXPECT_EQ(Shown(std::string("Settings/Card/") + row + "/Switch/On"), c.onShown);
            EXPECT_EQ(Shown(std::string("Settings/Card/") + row + "/Switch/Off"), c.offShown);
            Press("Settings/Card/CloseButton");
        }
    }
}

TEST_F(MenuScreensTest, MusicStopsAndStartsAtOnceAndSoundsOffSilencesTheNextTap) {
    OpenMenu();
    Press("Canvas/TopBar/SettingsButton");
    ASSERT_TRUE(Playing("gamemusic"));
    Press("Settings/Card/MusicRow/Switch");
    EXPECT_FALSE(Playing("gamemusic"));
    Press("Settings/Card/MusicRow/Switch");
    EXPECT_TRUE(Playing("gamemusic"));

    Press("Settings/Card/SoundRow/Switch");
    // Pressing the switch may itself have started the click sound, so it is stopped by hand.
    // Whatever plays after the next press then comes from that press alone.
    Get<AudioManager>("Managers")->FindSound("click2")->soundSource->Stop();
    Press("Settings/Card/CloseButton");
    EXPECT_FALSE(Playing("click2"));
    Press("Canvas/TopBar/SettingsButton");
    Press("Settings/Card/SoundRow/Switch");
    Press("Settings/Card/CloseButton");
    EXPECT_TRUE(Playing("click2"));
}

TEST_F(MenuScreensTest, TheNicknameIsCutToSixteenUnitsAndShownAtOnce) {
    const std::string grin = "\xF0\x9F\x98\x80";
    // The first name loses its 17th letter. The second has 15 letters plus a character of two
    // units, 17 in all, and since half a character cannot be kept the result is 15 units long. The
    // third needs 3 + 2 = 5 units and stays whole.
    struct Case {
        std::string typed, stored;
    } cases[] = {
        {"ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOP"},
        {"RunnerRunnerRun" + grin, "RunnerRunnerRun"},
        {"Ada" + grin, "Ada" + grin},
    };
    OpenMenu();
    Press("Canvas/TopBar/Profile");
    InputField& field = *Get<InputField>("Settings/Card/NickRow/NickInput");
    EXPECT_EQ(field.text, Get<TextLabel>("Canvas/TopBar/Profile/Nick")->text);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        field.SetText(c.typed);
        Press("Settings/Card/NickRow/SaveButton");
        // The value is read back from the file and not from the store in memory, which shows that
        // the save button also writes the preferences out.
        EXPECT_EQ(prefs.ReadFileAsStored()->GetString("PlayerNick"), c.stored);
        EXPECT_EQ(Get<TextLabel>("Canvas/TopBar/Profile/Nick")->text, c.stored);
    }
    // An empty nickname is stored as it is, so the menu's next read makes a new one.
    field.SetText("");
    Press("Settings/Card/NickRow/SaveButton");
    const std::string fresh = prefs.ReadFileAsStored()->GetString("PlayerNick");
    EXPECT_EQ(fresh.rfind("Player", 0), 0u) << fresh;
    EXPECT_EQ(Get<TextLabel>("Canvas/TopBar/Profile/Nick")->text, fresh);
}

TEST_F(MenuScreensTest, ThePrivacyButtonOpensTheSettingsPageInTheBrowser) {
    std::vector<std::vector<std::string>> opened;
    // The replacement launcher records the arguments and reports success, so no real browser
    // starts. It holds a reference to the local list above and must not stay installed after this
    // test.
    BrowserLauncher previous = SetBrowserLauncher([&](const std::vector<std::string>& argv) {
        opened.push_back(argv);
        return true;
    });
    SettingsStore::Current().Set(kSettingsPrivacyUrlSetting.Name(), "https://privacy.example.org/menu");
    OpenMenu();
    Press("Canvas/TopBar/SettingsButton");
    Press("Settings/Card/PrivacyRow/PrivacyButton");
    // The previous launcher goes back before the assertions, because a failing ASSERT leaves the
    // test at once and would skip a later restore.
    SetBrowserLauncher(previous);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].back(), "https://privacy.example.org/menu");
}

TEST_F(MenuScreensTest, PickingAFlagStoresItShowsItTwiceAndClosesThePicker) {
    OpenMenu();
    Press("Canvas/TopBar/Profile");
    Press("Settings/Card/FlagRow/ChangeFlag");
    ASSERT_TRUE(Shown("FlagPicker"));
    Object* content = At("FlagPicker/Card/Content");
    // The picker builds one child per entry of flagSprites, in list order. The next two checks pin
    // the first two entries and show that a child's name and its sprite are both flag names.
    ASSERT_EQ(content->ChildCount(), static_cast<int>(Get<FlagCanvas>("Managers")->flagSprites.size()));
    EXPECT_EQ(content->Child(0)->Name(), "tr");
    EXPECT_EQ(content->Child(1)->GetComponent<Image>()->sprite, "de");

    // The centre is worked out while the picker is still open, since a hidden tile would have no
    // place in the layout. Tap then sends a real touch through pointer routing, where Press would
    // call the button directly.
    const glm::vec2 de = ScreenCentre("FlagPicker/Card/Content/de");
    Tap(de);
    EXPECT_EQ(prefs.ReadFileAsStored()->GetString("SelectedFlag"), "de");
    EXPECT_EQ(MenuFlag(), "de");
    EXPECT_EQ(SettingsFlag(), "de");
    EXPECT_FALSE(Shown("FlagPicker"));
    EXPECT_TRUE(log.Has("FlagsSelectCanvas click de"));
    EXPECT_TRUE(log.Has("Pref_SelectedFlag de"));
}

TEST_F(MenuScreensTest, AStoredFlagWithoutAPictureShowsTheEmptyFlag) {
    prefs.Store().SetString("SelectedFlag", "DE");  // names are case-sensitive
    OpenMenu();
    EXPECT_EQ(MenuFlag(), "flag_empty");
    EXPECT_EQ(SettingsFlag(), "flag_empty");
}

TEST_F(MenuScreensTest, TappingARunnerSelectsItThroughTheCameraRay) {
    OpenMenu();
    const glm::vec2 female = CharacterOnScreen("Runners/FemaleChar2");
    Click(female);
    EXPECT_EQ(prefs.ReadFileAsStored()->GetString("SelectChar"), "female");
    EXPECT_EQ(Characters(), "mF");
    // The same point is clicked again now that the female is selected. The choice must stay as it
    // is, so a second click is not a toggle.
    Click(female);
    EXPECT_EQ(Characters(), "mF");
    // This selection uses a finger where the earlier ones used the mouse, so both kinds of pointer
    // are shown to reach the runners.
    Tap(CharacterOnScreen("Runners/MaleChar2"));
    EXPECT_EQ(prefs.ReadFileAsStored()->GetString("SelectChar"), "male");
    EXPECT_EQ(Characters(), "Mf");
    // A tap beside both runners hits the stage, which selects nothing.
    Click({640.0f, 700.0f - 130.0f});
    EXPECT_EQ(Characters(), "Mf");
}

TEST_F(MenuScreensTest, AButtonOverARunnerTakesTheTap) {
    OpenMenu();
    const glm::vec2 female = CharacterOnScreen("Runners/FemaleChar2");
    // A button laid over the female runner on the menu canvas.
    Object* cover = At("Canvas")->GetScene().CreateObject("Cover", At("Canvas"));
    cover->SetLayer(At("Canvas")->Layer());
    auto* rect = cover->AddComponent<RectTransform>();
    // With anchors and pivot at zero, anchoredPosition places the rectangle's own corner. Moving
    // it back by 40 and making it 80 wide centres the cover on the runner: for a point at (700,
    // 400) it spans 660 to 740 and 360 to 440.
    rect->anchorMin = rect->anchorMax = rect->pivot = {0.0f, 0.0f};
    rect->anchoredPosition = female - glm::vec2(40.0f);
    rect->sizeDelta = {80.0f, 80.0f};
    cover->AddComponent<Button>();
    Click(female);
    Tap(female);
    EXPECT_EQ(Characters(), "Mf");
    EXPECT_EQ(prefs.ReadFileAsStored()->GetString("SelectChar"), "male");
}

TEST_F(MenuScreensTest, UnknownCharacterWordsChangeNothingVisible) {
    OpenMenu();
    // The handler is called directly with a word that neither runner stands for. The word is still
    // stored and saved, while the runners on show keep their last valid state.
    Get<SelectCharCanvas>("Managers")->On_SelectChar("robot");
    EXPECT_EQ(prefs.ReadFileAsStored()->GetString("SelectChar"), "robot");
    EXPECT_EQ(Characters(), "Mf");
}

TEST_F(MenuScreensTest, TenTapsOnTheVersionOpenTheAdTestScreen) {
    OpenMenu();
    // Nine presses must leave the menu open, which pins the threshold from below. The tenth press
    // is followed by one extra frame before the active scene is checked.
    for (int tap = 1; tap <= 9; ++tap) Press("Canvas/VersionLabel");
    EXPECT_EQ(world->ActiveScene()->Name(), "Menu");
    Press("Canvas/VersionLabel");
    Frames(1);
    EXPECT_EQ(world->ActiveScene()->Name(), "AdsTestScene");
}

TEST_F(MenuScreensTest, TheRoomPadCollectsDigits) {
    // Delete on an empty pad does nothing, and otherwise it drops the last digit: 4, 2, delete, 9
    // gives "49". The last row shows that twelve digits are all kept.
    struct Case {
        std::vector<const char*> keys;
        const char* id;
    } cases[] = {
        {{"del"}, ""},
        {{"4", "2", "7"}, "427"},
        {{"4", "2", "del", "9"}, "49"},
        {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "1", "2"}, "123456789012"},
    };
    OpenMenu();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Press("Canvas/BottomBar/RoomButton");
        EXPECT_EQ(Get<TextLabel>("JoinRoom/Card/Title")->text, "ENTER ROOM ID");
        // The pad was closed with digits on it in the case before, so this also checks that
        // opening it starts from an empty number.
        EXPECT_EQ(Get<TextLabel>("JoinRoom/Card/RoomId")->text, "");
        for (const char* key : c.keys) {
            const std::string name = std::string(key) == "del"  ? "KeyDel"
                                     : std::string(key) == "ok" ? "KeyOk"
                                                                : std::string("Key") + key;
            Press("JoinRoom/Card/Pad/" + name);
        }
        EXPECT_EQ(Get<TextLabel>("JoinRoom/Card/RoomId")->text, c.id);
        Press("JoinRoom/Card/CloseButton");
    }
}

TEST_F(MenuScreensTest, TheRoomPadsOkClosesThePadAndShowsTheRoom) {
    // The cases share one menu and build on each other. The first leaves the warning title on the
    // pad, and the second expects the normal title again. The third expects "Room 9" where "Room
    // 427" stood.
    struct Case {
        std::vector<const char*> keys;
        bool padOpen;
        const char* title;
        const char* roomButton;
    } cases[] = {
        {{"ok"}, true, "TYPE A ROOM ID FIRST", "Join room"},  // nothing typed: the pad says so
        {{"4", "2", "7", "ok"}, false, "ENTER ROOM ID", "Room 427"},
        {{"9", "ok"}, false, "ENTER ROOM ID", "Room 9"},  // a new room replaces the old one
    };
    OpenMenu();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.roomButton);
        Press("Canvas/BottomBar/RoomButton");
        for (const char* key : c.keys)
            Press(std::string("JoinRoom/Card/Pad/") + (std::string(key) == "ok" ? "KeyOk" : std::string("Key") + key));
        Object* pad = At("JoinRoom");
        EXPECT_EQ(pad->ActiveSelf(), c.padOpen);
        EXPECT_EQ(Get<TextLabel>("JoinRoom/Card/Title")->text, c.title);
        EXPECT_EQ(Get<TextLabel>("Canvas/BottomBar/RoomButton")->text, c.roomButton);
        // The pad is still open only after the empty OK. It is closed here so that the next case
        // opens it afresh.
        if (pad->ActiveSelf()) Press("JoinRoom/Card/CloseButton");
    }
    EXPECT_TRUE(log.Has("RoomId ok: "));
    EXPECT_TRUE(log.Has("RoomId ok: 427"));
}

TEST_F(MenuScreensTest, TheSettingsScreensAdChoicesReopenTheConsentDialogOnlyWhereItIsAsked) {
    const std::string dialog = "MenuServices/GDPR_Canvas";
    struct Case {
        const char* region;
        bool offered;
    } cases[] = {{"DE", true}, {"US", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.region);
        SettingsStore::Current().Set("region", c.region);
        // With an answer already stored, the dialog stays closed when the menu opens, in both
        // regions. If it shows later, the button in the settings screen opened it.
        prefs.Store().SetString("gdpr_consent_status", "Accept");  // personalised ads chosen before
        OpenMenu();
        EXPECT_FALSE(Shown(dialog));
        Press("Canvas/TopBar/SettingsButton");
        EXPECT_EQ(Shown("Settings/Card/PrivacyRow/AdChoicesButton"), c.offered);
        if (!c.offered) continue;

        // From the settings screen the dialog opens again, and random ads now take the opt-out path.
        Press("Settings/Card/PrivacyRow/AdChoicesButton");
        EXPECT_TRUE(Shown(dialog + "/PanelGDPRConsent"));
        Press(dialog + "/PanelGDPRConsent/RandomButton");
        EXPECT_EQ(prefs.Store().GetString("gdpr_consent_status"), "Deny");
        EXPECT_TRUE(Shown(dialog + "/RandomInfoOptOut"));
        EXPECT_TRUE(Shown(dialog + "/CloseGameButton"));
        EXPECT_FALSE(Shown(dialog + "/RandomInfo"));

        // Opened once more, it shows the two choices again, not the last answer.
        Press("Settings/Card/PrivacyRow/AdChoicesButton");
        EXPECT_TRUE(Shown(dialog + "/PanelGDPRConsent"));
        EXPECT_FALSE(Shown(dialog + "/RandomInfoOptOut"));
        EXPECT_FALSE(Shown(dialog + "/CloseGameButton"));
        Press(dialog + "/PanelGDPRConsent/PersonalizedButton");
        EXPECT_EQ(prefs.Store().GetString("gdpr_consent_status"), "Accept");
        EXPECT_FALSE(Shown(dialog));
    }
}

}  // namespace
}  // namespace echo::game::test
