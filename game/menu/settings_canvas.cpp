/*
 * Runs the settings screen on top of stored values. Activation refreshes the switches and the
 * nickname field, and the toggles write the new state before updating the display. Switch states
 * are the texts "True" and "False"; with other text the status and toggle methods change nothing.
 * The nickname accessors are static, so the menu can use them without a settings screen.
 */
#include "game/menu/settings_canvas.h"

#include "game/menu/flag_canvas.h"
#include "game/menu/menu_canvas.h"
#include "game/menu/menu_sound.h"
#include "game/menu/nick_cut.h"
#include "game/shared/audio_manager.h"
#include "game/shared/preference_keys.h"
#include "platform/browser/system_browser.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/storage/preferences_store.h"

namespace echo::game {

ECHO_REFLECT(SettingsCanvas, ECHO_FIELD(soundOff), ECHO_FIELD(soundOn), ECHO_FIELD(musicOff), ECHO_FIELD(musicOn),
             ECHO_FIELD(nickInput), ECHO_FIELD(menuCanvas), ECHO_FIELD(flagCanvas), ECHO_FIELD(settingsFlag),
             ECHO_FIELD(audioManager), ECHO_METHOD(On_PrivacyURL), ECHO_METHOD(ChangeNick), ECHO_METHOD(SoundsStatus),
             ECHO_METHOD(OnSoundsOnOff), ECHO_METHOD(MusicStatus), ECHO_METHOD(OnMusicOnOff), ECHO_METHOD(On_Close))

namespace {
constexpr const char* kMusicName = "gamemusic";
}  // namespace

std::string SettingsCanvas::GenerateNick() {
    // From the shared generator, so that a run with a fixed seed (--seed) names the player the same
    // way each time. The upper bound is exclusive: 99999 itself is never drawn.
    return "Player" + std::to_string(RandomRange(10000, 99999));
}

std::string SettingsCanvas::playerNick() {
    PreferencesStore& store = PreferencesStore::Current();
    std::string nick = store.GetString(kPlayerNickKey);
    // An empty stored name counts as absent, so a nickname saved as empty is replaced by a
    // generated one at the next read.
    if (!nick.empty()) return nick;
    nick = GenerateNick();
    StoreTextAndSave(kPlayerNickKey, nick);
    return nick;
}

void SettingsCanvas::playerNick(std::string_view value) {
    StoreTextAndSave(kPlayerNickKey, value);
}

void SettingsCanvas::OnCreate() {
    // A menu linked beforehand is kept; the world is searched only when the link is empty.
    if (!menuCanvas) menuCanvas = Ref<MenuCanvas>(GetWorld().Find<MenuCanvas>());
    if (FlagCanvas* flags = flagCanvas.Get()) flags->LoadFlagSprites();
}

void SettingsCanvas::OnActivate() {
    SoundsStatus();
    MusicStatus();
    if (InputField* field = nickInput.Get()) field->SetText(playerNick());
}

// The linked player takes precedence over the shared one. The result can still be null, so callers
// must check it.
AudioManager* SettingsCanvas::Player() const {
    return audioManager ? audioManager.Get() : AudioManager::i.Get();
}

void SettingsCanvas::ShowSwitch(Object* off, Object* on, bool isOn) {
    if (off) off->SetActive(!isOn);
    if (on) on->SetActive(isOn);
}

void SettingsCanvas::SoundsStatus() {
    const std::string value = AudioManager::soundFx();
    if (value == "True" || value == "False") ShowSwitch(soundOff.Get(), soundOn.Get(), value == "True");
}

void SettingsCanvas::MusicStatus() {
    const std::string value = AudioManager::gameMusic();
    if (value == "True" || value == "False") ShowSwitch(musicOff.Get(), musicOn.Get(), value == "True");
}

void SettingsCanvas::OnSoundsOnOff() {
    const std::string value = AudioManager::soundFx();
    if (value != "True" && value != "False") return;
    // Only the two known texts reach this line, so testing for "False" yields the flipped state: a
    // stored "True" makes nowOn false and stores "False".
    const bool nowOn = value == "False";
    AudioManager::soundFx(nowOn ? "True" : "False");
    ShowSwitch(soundOff.Get(), soundOn.Get(), nowOn);
}

void SettingsCanvas::OnMusicOnOff() {
    const std::string value = AudioManager::gameMusic();
    if (value != "True" && value != "False") return;
    const bool nowOn = value == "False";
    AudioManager::gameMusic(nowOn ? "True" : "False");
    ShowSwitch(musicOff.Get(), musicOn.Get(), nowOn);
    AudioManager* player = Player();
    // The switch has already been stored and shown by now; only starting or stopping the music
    // needs a player.
    if (!player) return;
    if (nowOn)
        player->GameMusic(kMusicName);
    else
        player->SoundStop(kMusicName);
}

void SettingsCanvas::ChangeNick() {
    const std::string typed = nickInput ? nickInput->text : std::string();
    // The cut happens here because the accessor stores its text as given: 20 ASCII letters keep
    // their first 16. A missing input field stores an empty name, which ReloadNick then causes to
    // be replaced.
    playerNick(CutToTextUnits(typed));
    if (MenuCanvas* menu = menuCanvas.Get()) menu->ReloadNick();
}

void SettingsCanvas::On_PrivacyURL() {
    (void)OpenInSystemBrowser(kSettingsPrivacyUrlSetting.Get());
}

void SettingsCanvas::On_Close() {
    PlayMenuEffect();
    GetObject().SetActive(false);
}

}  // namespace echo::game
