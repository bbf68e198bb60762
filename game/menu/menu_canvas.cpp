/*
 * Sets up the main menu in two steps: creation loads the flag sprites and applies the stored
 * character, and start frees the cursor, begins the music and shows the nickname. The panel
 * methods serve buttons that pass in the panel to show or hide. Linked screens, labels, panels and
 * the sound player may be missing, so each is checked before use.
 */
#include "game/menu/menu_canvas.h"

#include "game/level/map_request.h"
#include "game/menu/flag_canvas.h"
#include "game/menu/menu_sound.h"
#include "game/menu/select_char_canvas.h"
#include "game/menu/settings_canvas.h"
#include "game/shared/audio_manager.h"
#include "platform/core/world.h"
#include "platform/input/cursor.h"

namespace echo::game {

ECHO_REFLECT(MenuCanvas, ECHO_FIELD(nickText), ECHO_FIELD(menuFlag), ECHO_FIELD(flagCanvas),
             ECHO_FIELD(selectCharCanvas), ECHO_METHOD(ReloadNick), ECHO_METHOD(On_OpenPanel),
             ECHO_METHOD(On_ClosePanel))

void MenuCanvas::OnCreate() {
    if (FlagCanvas* flags = flagCanvas.Get()) flags->LoadFlagSprites();
    if (SelectCharCanvas* chars = selectCharCanvas.Get()) chars->CharChange();
}

void MenuCanvas::OnStart() {
    Cursor& cursor = CursorOf(GetWorld());
    cursor.Unlock();
    cursor.Show();
    if (AudioManager* player = AudioManager::i.Get()) player->GameMusic("gamemusic");
    ReloadNick();
    // Back from the course-complete panel: straight to the level map.
    if (TakeMapRequest())
        if (Object* map = GetObject().GetScene().FindByPath("LevelMap")) map->SetActive(true);
}

void MenuCanvas::ReloadNick() {
    // The accessor creates and stores a name when none is held, so the label is not left blank on
    // a first run.
    if (TextLabel* label = nickText.Get()) label->text = SettingsCanvas::playerNick();
}

void MenuCanvas::On_OpenPanel(Object* panel) {
    PlayMenuEffect();
    if (panel) panel->SetActive(true);
}

void MenuCanvas::On_ClosePanel(Object* panel) {
    PlayMenuEffect();
    if (panel) panel->SetActive(false);
}

}  // namespace echo::game
