/*
 * Builds the flag picker and carries a choice from a tapped button to the stored preference and on
 * to the menu and settings pictures. A flag has one string for everything: its entry in
 * flagSprites is the sprite, the button object's name and the stored value. The preference is the
 * only record of the choice, so the pictures are always set by reading it back. Peers are looked
 * up lazily because other components may call in before this one is created.
 */
#include "game/menu/flag_canvas.h"

#include "game/menu/menu_canvas.h"
#include "game/menu/menu_sound.h"
#include "game/menu/settings_canvas.h"
#include "game/shared/preference_keys.h"
#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"

namespace echo::game {

ECHO_REFLECT(FlagCanvas, ECHO_FIELD(flagSprites), ECHO_FIELD(emptyFlag), ECHO_FIELD(flagsCanvas),
             ECHO_FIELD(flagsContent), ECHO_FIELD(goFlag), ECHO_FIELD(settingsCanvas), ECHO_FIELD(menuCanvas),
             ECHO_METHOD(On_FlagClicked), ECHO_METHOD(LoadFlagSprites), ECHO_METHOD(On_Open), ECHO_METHOD(On_Close))

namespace {

// Changes ASCII letters only; other bytes, such as those of UTF-8 sequences, pass through
// untouched.
std::string UpperCase(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

std::string FlagCanvas::selectedFlag() {
    return ReadTextOrStoreDefault(kSelectedFlagKey, "goFlag");
}

void FlagCanvas::selectedFlag(std::string_view value) {
    StoreTextAndSave(kSelectedFlagKey, value);
}

void FlagCanvas::OnCreate() {
    FindPeers();
}

void FlagCanvas::FindPeers() {
    // Without an owning object there is no world to search, so the references stay as they are.
    if (!Attached()) return;
    World& world = GetWorld();
    // A reference that is already set is kept; the search only fills gaps, which makes repeated
    // calls harmless.
    if (!menuCanvas) menuCanvas = Ref<MenuCanvas>(world.Find<MenuCanvas>());
    if (!settingsCanvas) settingsCanvas = Ref<SettingsCanvas>(world.Find<SettingsCanvas>());
}

void FlagCanvas::OnStart() {
    // Both the template and the parent are needed to build the buttons.
    if (!goFlag || !flagsContent) return;
    for (const std::string& sprite : flagSprites) {
        Object* button = GetWorld().Instantiate(*goFlag, flagsContent.Get());
        if (!button) continue;
        // On_FlagClicked stores this name as the choice, so it must stay exactly the sprite's
        // name.
        button->SetName(sprite);
        if (Image* picture = button->GetComponent<Image>()) picture->sprite = sprite;
        // A small code label on the button, when the template has one, names the flag.
        if (TextLabel* code = button->GetComponentInChildren<TextLabel>(true)) code->text = UpperCase(sprite);
        // A template cannot name the picker, so each copy is bound here and passes itself.
        if (Button* control = button->GetComponent<Button>())
            control->onClick.AddListener([this, copy = Ref<Object>(button)] { On_FlagClicked(copy.Get()); });
    }
}

void FlagCanvas::On_FlagClicked(Object* sender) {
    if (!sender) return;
    PlayMenuEffect();
    LogInfo("FlagsSelectCanvas click " + sender->Name());
    // Stored before LoadFlagSprites runs, since that reads the preference and takes no argument.
    selectedFlag(sender->Name());
    LogInfo("Pref_SelectedFlag " + selectedFlag());
    LoadFlagSprites();
    if (Object* picker = flagsCanvas.Get()) picker->SetActive(false);
}

void FlagCanvas::LoadFlagSprites() {
    // The menu may ask before this component's own creation hook has run.
    FindPeers();
    const std::string sprite = getFlagSpriteFromName(selectedFlag());
    if (SettingsCanvas* settings = settingsCanvas.Get())
        if (Image* flag = settings->settingsFlag.Get()) flag->sprite = sprite;
    if (MenuCanvas* menu = menuCanvas.Get())
        if (Image* flag = menu->menuFlag.Get()) flag->sprite = sprite;
}

// Only names listed in flagSprites are accepted, so a stored value that is no longer offered, or
// the "goFlag" default when it is not listed, shows emptyFlag.
std::string FlagCanvas::getFlagSpriteFromName(std::string_view name) const {
    for (const std::string& sprite : flagSprites)
        if (sprite == name) return sprite;
    return emptyFlag;
}

void FlagCanvas::On_Open() {
    PlayMenuEffect();
    if (Object* picker = flagsCanvas.Get()) picker->SetActive(true);
}

void FlagCanvas::On_Close() {
    PlayMenuEffect();
    if (Object* picker = flagsCanvas.Get()) picker->SetActive(false);
}

}  // namespace echo::game
